# The engine and FTP suites for the Windows build. The FTP servers of the tests are pyftpdlib
# under the Linux interpreter, which FtpTestServer starts through Wine and hands Linux paths.
# FtpTlsTest stays the Linux build's: the system's FTP client has no TLS, which
# Win32FtpClientTest shows by the refusal before anything is sent.
target_sources(PortableTestSupport PRIVATE ${support}/FtpTestServer.cpp ${support}/ScriptedMessageBox.cpp
  ${support}/ReportRecorder.cpp ${support}/UnderWine.cpp ${support}/FileSizeLimit.cpp)
target_link_libraries(PortableTestSupport PUBLIC ws2_32)

foreach(source engine/ProblemReportTest engine/WindowDirectoryTest engine/CollectionRunTest engine/FileSystemHelpersTest
               engine/LibraryInterfaceTest ftp/FtpClientTest ftp/FtpTransferTest)
  get_filename_component(name ${source} NAME)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/${source}.cpp)
  target_link_libraries(${name} PRIVATE PortableTestSupport gtest gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120
    ENVIRONMENT "MORVANE_SOURCE_DIR=Z:${PROJECT_SOURCE_DIR};MORVANE_RUNTIME_DIR=Z:${MORVANE_RUNTIME_DIR};MORVANE_TEST_PYTHON=Z:${MORVANE_TEST_PYTHON}")
endforeach()
add_dependencies(LibraryInterfaceTest MorvaneLib)

# The run-safety suite reads its archives back with unzip through the zip suites' helper, which
# starts Linux programs from Windows; it is built where that helper is, looked for once this
# folder has been read whole.
function(add_run_safety_suite)
  if(TARGET WindowsZipTestSupport)
    add_executable(RunSafetyTest ${PROJECT_SOURCE_DIR}/tests/engine/RunSafetyTest.cpp)
    target_link_libraries(RunSafetyTest PRIVATE PortableTestSupport WindowsZipTestSupport gtest gtest_main)
    add_test(NAME RunSafetyTest COMMAND RunSafetyTest)
    set_tests_properties(RunSafetyTest PROPERTIES TIMEOUT 120
      ENVIRONMENT "MORVANE_SOURCE_DIR=Z:${PROJECT_SOURCE_DIR};MORVANE_RUNTIME_DIR=Z:${MORVANE_RUNTIME_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL add_run_safety_suite)
