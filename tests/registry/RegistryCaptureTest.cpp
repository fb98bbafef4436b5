/*
 * Tests how CollectionEngine turns a registry rule into a .reg file in the current package folder
 * by starting an export program. CaptureFixture sets up a working folder, a test registry made
 * from sampleHive, and engine state that names the run's work folder and the package Core. Each
 * test then sets the export program, calls exportRegistryRule, and reads the package folder and
 * the log file MorvaneLog.txt. The export can still be running when exportRegistryRule returns, so
 * tests either poll for the file or call awaitRegistryExports first. A failed start must appear as
 * a log line marked *** and, only when attended, as an error box.
 */
#include "EngineState.h"
#include "HiveTestSupport.h"
#include "ScriptedMessageBox.h"
#include "TestRegistry.h"
#include "WorkingFolder.h"

#include "engine/CollectionEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

using registry::Hive;
using registrytest::keyAt;

namespace {

// Besides ordinary keys, the hive holds one key name with a slash and one with embedded quotes and
// a double blank, to test file naming and argument passing.
const char* const sampleHive =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor]\r\n"
    "\"Language\"=\"en\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor\\Recent]\r\n"
    "\"0\"=\"C:\\\\var\\\\log\\\\syslog\"\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]\r\n"
    "\"Build\"=dword:00000011\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A/B Tools]\r\n"
    "\"Slash\"=\"1\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\Odd \"quoted\"  name]\r\n"
    "\"Odd\"=\"1\"\r\n";

// A working folder with the hive as the registry, a package folder Core under the run's working
// folder and an engine pointed at it.
struct CaptureFixture {
    // Members are built in declaration order: the folder before the registry, and the engine
    // before the state that is built from it.
    testsupport::WorkingFolder folder;
    testsupport::TestRegistry registry{sampleHive};
    CollectionEngine engine;
    EngineState state{engine};

    // unattended is stored as given: with 1 no message box appears, with 0 an error box is shown,
    // as the failed-start test checks.
    explicit CaptureFixture(int unattended)
    {
        // The package folder must exist before an export. The work folder is given relative and
        // with backslashes, as the engine takes it.
        std::filesystem::create_directories(folder.path() / "Reports" / "PC042_2006_11_16_08_35" / "Core");
        state.workFolder() = ".\\Reports\\PC042_2006_11_16_08_35";
        state.currentPackage() = "Core";
        state.unattended() = unattended;
    }

    std::filesystem::path packageFolder() const { return folder.path() / "Reports" / "PC042_2006_11_16_08_35" / "Core"; }

    std::vector<std::string> packageFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(packageFolder()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Polls every 10 ms for up to 30 seconds because the export may still be running, and returns
    // false on timeout so the caller's ASSERT ends the case.
    bool waitForExport(const std::string& name) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(packageFolder() / name)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The log is read anew at each call, so it shows every line written so far.
    std::string log() const { return folder.read("MorvaneLog.txt"); }
};

} // namespace

TEST(RegistryCapture, ExportsEachRuleIntoThePackageFolderUnderItsAbbreviatedName)
{
    struct Case {
        const char* keyPath;
        const char* fileName;
        const char* exportedKey;
    };
    // The system's registry editor sees the machine's registry, not the test's: on Windows the
    // export program, which reads the same hive, takes its place.
#ifdef _WIN32
    const std::string exporter = (testsupport::runtimeFolder() / "MorvaneRegExport.exe").string();
#else
    // Left empty, the engine uses its own default export program.
    const std::string exporter; // the one the library finds
#endif
    // File names shorten a long root written in capitals to its short form, turn separators into
    // "_", and drop a trailing backslash; a root in any other case stays as written. Exporting
    // Vendor also brings out its Recent sub-key.
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Vendor", "HKCU_Software_Vendor.reg", "HKEY_CURRENT_USER\\Software\\Vendor\\Recent"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\", "HKLM_SOFTWARE_Vendor_App.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App"},
        {"hkey_local_machine\\SOFTWARE\\Vendor", "hkey_local_machine_SOFTWARE_Vendor.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App"},
        {"HKLM\\SOFTWARE\\Vendor\\App", "HKLM_SOFTWARE_Vendor_App.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App"},
        // A "/" in a key name must not lead the file into another folder.
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\A/B Tools", "HKLM_SOFTWARE_A_B Tools.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\A/B Tools"},
        // Quotes and blanks reach the export program as they are; a Windows file name cannot hold
        // the quotes.
#ifdef _WIN32
        {"HKEY_CURRENT_USER\\Software\\Odd \"quoted\"  name", "HKCU_Software_Odd _quoted_  name.reg",
         "HKEY_CURRENT_USER\\Software\\Odd \"quoted\"  name"},
#else
        {"HKEY_CURRENT_USER\\Software\\Odd \"quoted\"  name", "HKCU_Software_Odd \"quoted\"  name.reg",
         "HKEY_CURRENT_USER\\Software\\Odd \"quoted\"  name"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyPath);
        // A fresh fixture for each case, so packageFiles sees only this case's file.
        CaptureFixture fixture(1);
        fixture.state.exportProgram() = exporter;
        // Records message boxes instead of showing them; none may appear in these cases.
        testsupport::ScriptedMessageBox boxes;
        fixture.engine.exportRegistryRule(c.keyPath);
        ASSERT_TRUE(fixture.waitForExport(c.fileName));
        EXPECT_EQ(fixture.packageFiles(), std::vector<std::string>{c.fileName});

        const Hive exported = Hive::parse(fixture.folder.read(fixture.packageFolder() / c.fileName));
        EXPECT_NE(keyAt(exported, c.exportedKey), Hive::noKey);
        // The log quotes the rule exactly as given, trailing backslash and case included.
        EXPECT_NE(fixture.log().find(std::string("|  Registry '") + c.keyPath + "' added to package 'Core'\r\n"),
                  std::string::npos)
            << fixture.log();
        EXPECT_EQ(fixture.log().find("***"), std::string::npos);
        EXPECT_TRUE(boxes.shown().empty());
    }
}

#ifdef _WIN32
// The system's registry editor itself, over a key made for the test in the machine's registry
// (below the current user, which needs no rights); it takes long root names only.
TEST(RegistryCapture, OnWindowsTheSystemsEditorExportsARuleGivenWithAShortRootName)
{
    // The process id keeps concurrent runs apart, and the key is volatile, so it is not kept
    // across a restart.
    const std::string keyName = "Software\\Morvane capture test " + std::to_string(::GetCurrentProcessId());
    const std::wstring wideKeyName(keyName.begin(), keyName.end());
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, wideKeyName.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, L"Probe", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 2 * sizeof(wchar_t));
    ::RegCloseKey(key);

    testsupport::WorkingFolder folder;
    const std::filesystem::path packageFolder = folder.path() / "Reports" / "Core";
    std::filesystem::create_directories(packageFolder);
    CollectionEngine engine;
    EngineState state{engine};
    state.workFolder() = ".\\Reports";
    state.currentPackage() = "Core";
    state.unattended() = 1;
    // The rule uses the short root. The editor takes only long names, so the engine must expand
    // HKCU for the call while the file name keeps HKCU.
    engine.exportRegistryRule("HKCU\\" + keyName);
    // Waits for the export to end before the key is deleted; deleting it first would leave nothing
    // to export.
    engine.awaitRegistryExports();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, wideKeyName.c_str());

    const std::string log = folder.read("MorvaneLog.txt");
    EXPECT_EQ(log.find("***"), std::string::npos) << log;
    // substr(0, 8) is "Software" and substr(9) skips the backslash, so "Software\\Morvane capture
    // test 1234" yields "HKCU_Software_Morvane capture test 1234.reg".
    const std::string exported = folder.read(packageFolder / ("HKCU_" + keyName.substr(0, 8) + "_" + keyName.substr(9) + ".reg"));
    EXPECT_NE(keyAt(Hive::parse(exported), "HKEY_CURRENT_USER\\" + keyName), Hive::noKey) << log;
}
#endif

TEST(RegistryCapture, ReportsAFailedStartAsAMarkedLineAndABoxOnlyWhenAttended)
{
    struct Case {
        const char* name;
        std::string program;
        const char* message;  // nullptr: a failure with no message of its own
    };
    testsupport::WorkingFolder programs;
#ifdef _WIN32
    // A program file that another process is writing cannot be started.
    const HANDLE beingWritten = ::CreateFileW((programs.path() / "not-executable").c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(beingWritten, INVALID_HANDLE_VALUE);
#else
    // The script is written without being made executable, so starting it is refused.
    programs.write("not-executable", "#!/bin/sh\n");
#endif
    programs.write("not-a-program", "garbage");
    // Executable rights, but content that cannot be run as a program.
    std::filesystem::permissions(programs.path() / "not-a-program", std::filesystem::perms::owner_all);
    const std::string here = programs.path().string();
    const Case cases[] = {
        {"program missing", here + "/MorvaneRegExport", "ERROR FILE NOT FOUND"},
        {"folder missing", here + "/gone/MorvaneRegExport", "ERROR PATH NOT FOUND"},
        {"not permitted", here + "/not-executable", "ERROR ACCESS DENIED"},
        {"not a program", here + "/not-a-program", nullptr},
    };
    for (const Case& c : cases) {
        // Each case runs unattended (1) and then attended (0). The log must match in both runs;
        // only the box differs.
        for (int unattended : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (unattended ? ", unattended" : ", attended"));
            CaptureFixture fixture(unattended);
            fixture.state.exportProgram() = c.program;
            testsupport::ScriptedMessageBox boxes;
            fixture.engine.exportRegistryRule("HKEY_CURRENT_USER\\Software\\Vendor");

            const std::string log = fixture.log();
            // The rule is logged as added even when its export cannot start.
            EXPECT_NE(log.find("|  Registry 'HKEY_CURRENT_USER\\Software\\Vendor' added to package 'Core'\r\n"), std::string::npos);
            const auto shown = boxes.shown();
            if (!c.message) {
                // No message of its own: the only marked line is the rule's outcome.
                const std::string outcome = "|  ***  Registry rule 'HKEY_CURRENT_USER\\Software\\Vendor' gathered nothing: "
                                            "the export program could not be started (code 11)\r\n";
                // "|  " is three characters, so the first *** must sit 3 past the start of the
                // outcome line. Searching on from outcome + 6, past "|  ***", must find no other
                // marker.
                EXPECT_EQ(log.find("***"), log.find(outcome) + 3) << log;
                EXPECT_EQ(log.find("***", log.find(outcome) + 6), std::string::npos) << log;
                EXPECT_TRUE(shown.empty());
                continue;
            }
            EXPECT_NE(log.find(std::string("|  ***  ") + c.message + "\r\n"), std::string::npos) << log;
            if (unattended) {
                EXPECT_TRUE(shown.empty());
            } else {
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].text, c.message);
                EXPECT_EQ(shown[0].caption, "Error");
                // A single error box with an OK button, showing the logged message.
                EXPECT_EQ(shown[0].style, box::Ok | box::IconError);
            }
            // A failed start leaves the package folder empty.
            EXPECT_TRUE(fixture.packageFiles().empty());
        }
    }
#ifdef _WIN32
    ::CloseHandle(beingWritten);
#endif
}

TEST(RegistryCapture, ExportsStillRunningAreWaitedForAndMissingFilesLogged)
{
    struct Case {
        const char* name;
        const char* script; // the export program's body; argv[3] is the export file's path text
        bool written;
    };
    const Case cases[] = {
        {"an export that takes longer than its pause",
         "time.sleep(0.5); open(sys.argv[3].replace(chr(92), '/'), 'w').write('exported')", true},
        {"an export that writes nothing", "sys.exit(1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture fixture(1);
#ifdef _WIN32
        // A program of the build in place of the script, told by its environment what to do.
        ::SetEnvironmentVariableW(L"MORVANE_EXPORT_WRITES", c.written ? L"1" : L"0");
        const std::filesystem::path program = testsupport::runtimeFolder() / "SlowExport.exe";
#else
        const std::filesystem::path program = fixture.folder.path() / "slow-export";
        // MORVANE_TEST_PYTHON picks the interpreter for the script's first line; /usr/bin/python3
        // is used otherwise.
        const char* python = std::getenv("MORVANE_TEST_PYTHON");
        fixture.folder.write("slow-export", std::string("#!") + (python ? python : "/usr/bin/python3")
                                                + "\nimport sys, time\n" + c.script + "\n");
        // owner_all lets the owner run the script.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
#endif
        fixture.state.exportProgram() = program.string();

        fixture.engine.exportRegistryRule("HKEY_CURRENT_USER\\Software\\Vendor");
        // awaitRegistryExports blocks until started exports end, which covers the first case's
        // half-second pause, so the checks below need no polling.
        fixture.engine.awaitRegistryExports();

        // The missing-file line quotes the path as the engine builds it: relative and with
        // backslashes.
        const std::string file = ".\\Reports\\PC042_2006_11_16_08_35\\Core\\HKCU_Software_Vendor.reg";
        EXPECT_EQ(std::filesystem::exists(fixture.packageFolder() / "HKCU_Software_Vendor.reg"), c.written);
        // The missing line must appear exactly when no file was written.
        EXPECT_EQ(fixture.log().find("***  Registry 'HKEY_CURRENT_USER\\Software\\Vendor' export file '" + file
                                     + "' is missing")
                      != std::string::npos,
                  !c.written)
            << fixture.log();
    }
}
