# What the platform keeps from other users (the archive, lock files, the working folder) is its
# owner's alone, read back from the access lists the system keeps: made by the platform's calls,
# and by a whole run of the engine.
add_executable(Win32OwnerOnlyTest Win32OwnerOnlyTest.cpp)
target_link_libraries(Win32OwnerOnlyTest PRIVATE PortableTestSupport gtest gtest_main)
add_test(NAME Win32OwnerOnlyTest COMMAND Win32OwnerOnlyTest)
set_tests_properties(Win32OwnerOnlyTest PROPERTIES TIMEOUT 120)

morvane_add_portable_test(RunSafetyWindowsTest SOURCES engine/RunSafetyWindowsTest.cpp)
target_include_directories(RunSafetyWindowsTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# Prints an access list for the silent run's check of its archive.
add_executable(AccessOf AccessOf.cpp)
target_link_options(AccessOf PRIVATE -municode)
