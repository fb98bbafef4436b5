# The engine and FTP suites for the Windows build. The FTP servers of the tests are pyftpdlib
# under the Linux interpreter, which FtpTestServer starts through Wine and hands Linux paths.
# FtpTlsTest stays the Linux build's: the system's FTP client has no TLS, which
# Win32FtpClientTest shows by the refusal before anything is sent.
target_sources(PortableTestSupport PRIVATE ${support}/FtpTestServer.cpp ${support}/ScriptedMessageBox.cpp
  ${support}/ReportRecorder.cpp ${support}/UnderWine.cpp ${support}/FileSizeLimit.cpp)
target_link_libraries(PortableTestSupport PUBLIC ws2_32)

# The FTP test server is started through Wine, which takes Python by its path on its drive.
foreach(source engine/ProblemReportTest engine/WindowDirectoryTest engine/CollectionRunTest engine/FileSystemHelpersTest
               engine/LibraryInterfaceTest ftp/FtpClientTest ftp/FtpTransferTest)
  get_filename_component(name ${source} NAME)
  morvane_add_portable_test(${name} SOURCES ${source}.cpp ENVIRONMENT MORVANE_TEST_PYTHON=Z:${MORVANE_TEST_PYTHON})
endforeach()
add_dependencies(LibraryInterfaceTest MorvaneLib)

# The run-safety suite reads its archives back with unzip through the zip suites' helper, which
# starts Linux programs from Windows.
morvane_add_portable_test(RunSafetyTest SOURCES engine/RunSafetyTest.cpp LIBS WindowsZipTestSupport)
