# The zip and platform suites built for Windows. The archive writer's tests read their archives
# back with Linux programs (unzip, zipinfo, Python's zipfile, 7z, bsdtar), which Wine starts by
# their path on its drive of the Linux root; Python is named to them as a Linux path.
find_package(ZLIB REQUIRED)
target_sources(PortableTestSupport PRIVATE ${support}/PipeWithoutWriter.cpp)
set(zip_tests ${PROJECT_SOURCE_DIR}/tests/zip)
add_library(WindowsZipTestSupport STATIC ${zip_tests}/ZipTestSupport.cpp ${zip_tests}/ZipLayout.cpp)
target_include_directories(WindowsZipTestSupport PUBLIC ${zip_tests})
target_link_libraries(WindowsZipTestSupport PUBLIC PortableTestSupport PRIVATE ZLIB::ZLIB)

# (name, sources below tests/, libraries)
set(zip_and_platform_suites
  "ZipArchiveWriterTest|zip/ZipHeadersTest zip/ZipReadersTest zip/ZipResultsTest zip/ZipChunksTest|WindowsZipTestSupport ZLIB::ZLIB"
  "BinaryFileTest|zip/BinaryFileTest|WindowsZipTestSupport"
  "ZipAesTest|zip/ZipAesTest|WindowsZipTestSupport"
  "PauseTest|platform/PauseTest|"
  "CounterKeyStreamTest|platform/CounterKeyStreamTest|"
  "PathTest|platform/PathTest|"
  "FileSystemTest|platform/FileSystemTest|"
  "ProfileTest|platform/ProfileTest|"
  "ProcessTest|platform/ProcessTest|"
  "ProcessorsTest|platform/ProcessorsTest|")
foreach(suite ${zip_and_platform_suites})
  string(REPLACE "|" ";" parts "${suite}")
  list(GET parts 0 name)
  list(GET parts 1 sources)
  list(GET parts 2 libraries)
  string(REPLACE " " ";" sources "${sources}")
  string(REPLACE " " ";" libraries "${libraries}")
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/tests/)
  list(TRANSFORM sources APPEND .cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE PortableTestSupport ${libraries} gtest gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "MORVANE_SOURCE_DIR=Z:${PROJECT_SOURCE_DIR};MORVANE_RUNTIME_DIR=Z:${MORVANE_RUNTIME_DIR};MORVANE_TEST_PYTHON=${MORVANE_TEST_PYTHON}")
endforeach()
# The start tests run the echo built beside them.
add_dependencies(ProcessTest ArgumentEcho)

# Wine takes the system's time zone from TZ: one away from UTC makes a local conversion of file
# times by the system's functions show, as the writer's tests make one by the C runtime's show.
set_property(TEST ZipArchiveWriterTest APPEND PROPERTY ENVIRONMENT "TZ=IST-5:30")
