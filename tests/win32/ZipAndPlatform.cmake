# The zip and platform suites built for Windows. The archive writer's tests read their archives
# back with Linux programs (unzip, zipinfo, Python's zipfile, 7z, bsdtar), which Wine starts by
# their path on its drive of the Linux root; Python is named to them as a Linux path.
find_package(ZLIB REQUIRED)
target_sources(PortableTestSupport PRIVATE ${support}/PipeWithoutWriter.cpp)
set(zip_tests ${PROJECT_SOURCE_DIR}/tests/zip)
add_library(WindowsZipTestSupport STATIC ${zip_tests}/ZipTestSupport.cpp ${zip_tests}/ZipLayout.cpp)
target_include_directories(WindowsZipTestSupport PUBLIC ${zip_tests})
target_link_libraries(WindowsZipTestSupport PUBLIC PortableTestSupport PRIVATE ZLIB::ZLIB)

# The readers are started as Linux programs, which take Python by its Linux path.
set(linux_python MORVANE_TEST_PYTHON=${MORVANE_TEST_PYTHON})
# Wine takes the system's time zone from TZ: one away from UTC makes a local conversion of file
# times by the system's functions show, as the writer's tests make one by the C runtime's show.
morvane_add_portable_test(ZipArchiveWriterTest
  SOURCES zip/ZipHeadersTest.cpp zip/ZipReadersTest.cpp zip/ZipResultsTest.cpp zip/ZipChunksTest.cpp
  LIBS WindowsZipTestSupport ZLIB::ZLIB ENVIRONMENT ${linux_python} TZ=IST-5:30)
morvane_add_portable_test(BinaryFileTest SOURCES zip/BinaryFileTest.cpp LIBS WindowsZipTestSupport
  ENVIRONMENT ${linux_python})
morvane_add_portable_test(ZipAesTest SOURCES zip/ZipAesTest.cpp LIBS WindowsZipTestSupport ENVIRONMENT ${linux_python})
foreach(name PauseTest CounterKeyStreamTest PathTest FileSystemTest ProfileTest ProcessTest ProcessorsTest)
  morvane_add_portable_test(${name} SOURCES platform/${name}.cpp ENVIRONMENT ${linux_python})
endforeach()
# The start tests run the echo built beside them.
add_dependencies(ProcessTest ArgumentEcho)

