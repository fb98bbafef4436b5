# The store, registry and gathering suites of the Windows build. The registry suites read the
# system's registry here, with their hives loaded into keys of the test's own (TestRegistry);
# the export program's suites run the Windows export program over the same hive files as Linux.
target_sources(PortableTestSupport PRIVATE ${support}/ChildProgram.cpp ${support}/ScriptedMessageBox.cpp
  ${support}/TestRegistry.cpp)
foreach(source store/PackageStoreTest store/StoreUtilitiesTest store/DefaultStoreTest store/MachineIdentityTest
               registry/HiveReaderTest registry/HiveExportTest registry/ExportProgramTest registry/RegistryPathTest
               registry/RegistryKeyTest registry/SampleHiveTest registry/RegistryCaptureTest
               gathering/CandidateOrderTest gathering/FileGatheringTest)
  get_filename_component(name ${source} NAME)
  morvane_add_portable_test(${name} SOURCES ${source}.cpp)
endforeach()
foreach(name ExportProgramTest SampleHiveTest RegistryCaptureTest)
  add_dependencies(${name} MorvaneRegExport)
endforeach()
# The registry capture's stand-in for an export program that takes its time.
add_executable(SlowExport SlowExport.cpp)
add_dependencies(RegistryCaptureTest SlowExport)
