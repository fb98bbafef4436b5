// Runs that callers start close together, in threads or in processes, and hostile things in the
// folders a run writes to and reads from: every run gets its own ID and its own turn, its
// archive is whole or absent, and no run writes through a link or copies what a link leads to.
#include "Morvane/MorvaneLib.h"

#include "engine/CollectionEngine.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Library.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"

#include "platform/Process.h"

#include "EngineState.h"
#include "RunSafetyStore.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using enginetest::Archive;
using enginetest::ProblemTime;
using enginetest::RunSafety;
using enginetest::StoreFiles;
using enginetest::WorkFolder;
using enginetest::writeStore;

namespace {

// The archive passes unzip's test with the password and holds the report and every file.
void expectWholeArchive(const std::string& archive)
{
    std::string output;
    EXPECT_EQ(ziptest::run("unzip -P s3cret -t " + ziptest::quoted(archive), output), 0) << output;
    int files = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("testing: Logs/Logs/file") != std::string::npos && line.find(" OK") != std::string::npos)
            ++files;
    }
    EXPECT_EQ(files, StoreFiles);
    EXPECT_NE(output.find("PC042_2006_11_16_08_35.txt"), std::string::npos);
}

// The log's "package", "Zip Files" and "Completed." lines come in whole rounds, one run after
// another; the number of rounds.
int roundsOneAfterAnother(const std::string& log)
{
    std::vector<std::string> steps;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        for (const char* step : {"package - Logs ", "Zip Files", "Completed."}) {
            if (line.find(std::string("|  ") + step + "\r") != std::string::npos)
                steps.emplace_back(step);
        }
    }
    if (steps.size() % 3 != 0)
        return -1;
    for (std::size_t at = 0; at < steps.size(); at += 3) {
        if (steps[at] != "package - Logs " || steps[at + 1] != "Zip Files" || steps[at + 2] != "Completed.")
            return -1;
    }
    return static_cast<int>(steps.size() / 3);
}

bool waitForCompletion(std::uint32_t runId)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::string description;
    while (std::chrono::steady_clock::now() < deadline) {
        if (morvane::getFileCollectionStatus(runId, description) == 1)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

std::vector<std::uint32_t> runsStartedAtOnce(int threads)
{
    std::vector<std::uint32_t> ids(static_cast<std::size_t>(threads));
    std::vector<std::thread> callers;
    for (int i = 0; i < threads; ++i)
        callers.emplace_back([&ids, i] { ids[static_cast<std::size_t>(i)] = morvane::runFileCollection("It broke."); });
    for (std::thread& caller : callers)
        caller.join();
    return ids;
}

// The environment variable that tells a copy of this program which part it plays.
constexpr char ChildRole[] = "MORVANE_RUN_SAFETY_CHILD";

// Starts this program again in the working folder, running only the disabled case of
// RunSafetyChild named, with the role in the environment.
bool startThisProgram(const std::string& childCase, const std::string& role, platform::StartedProgram& started)
{
#ifdef _WIN32
    const std::string program = platform::libraryFolder() + "\\RunSafetyTest.exe";
    ::_putenv_s(ChildRole, role.c_str());
#else
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    ::setenv(ChildRole, role.c_str(), 1);
#endif
    return platform::startProgram(program,
                                  {"--gtest_also_run_disabled_tests", "--gtest_filter=RunSafetyChild.DISABLED_" + childCase},
                                  &started)
        == 0;
}

// Waits for a copy of this program started by startThisProgram; true when it exited with 0.
bool endedWell(platform::StartedProgram& started)
{
    return started.waitUntilEnded(std::chrono::steady_clock::now() + 60s) && started.end().known
        && !started.end().signalled && started.end().code == 0;
}

TEST_F(RunSafety, CallersAtOnceGetTheirOwnIdsAndRunsOneAfterAnother)
{
    writeStore(folder);
    // While another process holds the turn, the six calls all find the working folder free, and
    // their runs wait, WORKING.
    std::vector<std::uint32_t> ids;
    {
        platform::FileLock otherProcess;
        ASSERT_TRUE(otherProcess.lock(RunLockPath));
        ids = runsStartedAtOnce(6);
        std::this_thread::sleep_for(50ms);
        for (const std::uint32_t id : ids) {
            std::string description = "?";
            EXPECT_EQ(morvane::getFileCollectionStatus(id, description), 0);
            EXPECT_EQ(description, "");
        }
        EXPECT_FALSE(folder.exists(WorkFolder));
    }
    // Two calls back to back, in the same second as the six.
    for (int i = 0; i < 2; ++i) {
        for (const std::uint32_t id : ids)
            ASSERT_TRUE(waitForCompletion(id)) << id;
        ids.push_back(morvane::runFileCollection("It broke."));
    }

    const std::set<std::uint32_t> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_EQ(distinct.count(0), 0u);
    for (const std::uint32_t id : ids)
        EXPECT_TRUE(waitForCompletion(id)) << id;

    EXPECT_EQ(roundsOneAfterAnother(folder.read("MorvaneLog.txt")), 8);
    expectWholeArchive(Archive);
    EXPECT_FALSE(folder.exists(WorkFolder));
}

TEST_F(RunSafety, ProcessesSharingAStoreTakeTurnsAndNeverShareAnId)
{
    writeStore(folder);
    // Each process starts three runs at once, while this one holds the turn, and waits for them;
    // the clock of both is the same. They are started before the turn is taken, since what
    // waits for them on Linux is a copy of this process, which would hold the turn as long.
    platform::StartedProgram children[2];
    for (int process = 0; process < 2; ++process)
        ASSERT_TRUE(startThisProgram("StartsThreeRunsAtOnceAndWaitsForThem", std::to_string(process), children[process]));
    auto turn = std::make_unique<platform::FileLock>();
    ASSERT_TRUE(turn->lock(RunLockPath));
    std::ofstream("go") << "go";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!(folder.exists("called-0") && folder.exists("called-1")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    turn.reset();
    for (platform::StartedProgram& child : children)
        EXPECT_TRUE(endedWell(child));

    EXPECT_EQ(roundsOneAfterAnother(folder.read("MorvaneLog.txt")), 6);
    const std::string status = folder.read("Morvane Package/morvaneStatus.ini");
    std::set<std::string> ids;
    for (int slot = 0; slot < 6; ++slot) {
        const std::string key = std::to_string(slot) + ")ID=";
        const auto at = status.find(key);
        ASSERT_NE(at, std::string::npos) << status;
        ids.insert(status.substr(at + key.size(), 6));
    }
    EXPECT_EQ(ids.size(), 6u) << status;
    expectWholeArchive(Archive);
}

TEST_F(RunSafety, NothingIsWrittenThroughWhatIsPlantedAtTheWorkingFolder)
{
    // Links to folders need a right of their own on Windows, and Wine makes none.
    const auto link = [](const char* target) {
        std::error_code error;
        fs::create_directory_symlink(target, WorkFolder, error);
        return error;
    };
    struct Case {
        const char* name;
        std::function<std::error_code()> plant;
    };
    const std::vector<Case> cases = {
        {"a link to a folder", [&] { return link("../Target"); }},
        {"a dangling link", [&] { return link("../Missing"); }},
        {"a file", [] {
             std::ofstream(WorkFolder) << "x";
             return std::error_code();
         }},
    };
    std::string notPlanted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder caseFolder;
        writeStore(caseFolder);
        caseFolder.write("Target/precious.txt", "keep me");
        fs::create_directories("Out");
        if (const std::error_code error = c.plant()) {
#ifdef _WIN32
            notPlanted += std::string(" ") + c.name + " (" + error.message() + ");";
            continue;
#else
            FAIL() << error.message();
#endif
        }

        morvane::funcMorvaneLib("It broke.", "", ProblemTime, 1);

        EXPECT_EQ(caseFolder.read("Target/precious.txt"), "keep me");
        EXPECT_EQ(std::distance(fs::directory_iterator("Target"), fs::directory_iterator()), 1);
        EXPECT_FALSE(caseFolder.exists("Missing"));
        EXPECT_FALSE(caseFolder.exists(Archive));
        EXPECT_TRUE(fs::symlink_status(WorkFolder).type() != fs::file_type::not_found);
        EXPECT_NE(caseFolder.read("MorvaneLog.txt").find("***  Working folder '.\\Out\\PC042_2006_11_16_08_35' is a link"),
                  std::string::npos);
    }
    if (!notPlanted.empty())
        GTEST_SKIP() << "not planted here:" << notPlanted;
}

TEST_F(RunSafety, FilesOfTheSameNameFromTwoFoldersBothReachThePackage)
{
    folder.write("svc1/app.log", "first service");
    folder.write("svc2/app.log", "second service");
    folder.write("svc2/App.LOG.bak", "unrelated");
    enginetest::writeSettings(folder, "Current_Morvane.ini", enginetest::defaultSettings(), {"Services"});
    enginetest::writePackage(folder, "Current_Package_Services.ini",
                             {{"5", "0", ".\\svc1\\", "*.log"}, {"5", "0", ".\\svc2\\", "*.log"}, {"5", "0", ".\\svc1\\", "app.log"}},
                             {});
    CollectionEngine engine;
    std::string message;
    pauses.holdNext();
    std::thread run([&] { engine.run("It broke.", message, 0, ProblemTime); });
    pauses.waitUntilHeld();
    EXPECT_EQ(folder.read(WorkFolder + "/Services/app.log"), "first service");
    EXPECT_EQ(folder.read(WorkFolder + "/Services/app (2).log"), "second service");
    EXPECT_FALSE(folder.exists(WorkFolder + "/Services/app (3).log")); // the same file again is the same copy
    pauses.release();
    run.join();

    EXPECT_NE(folder.read("MorvaneLog.txt").find("File '.\\svc2\\app.log' added to package 'Services' as 'app (2).log'"),
              std::string::npos);
}

TEST_F(RunSafety, APackageWhoseNameBeginsWithADotIsRefusedAtGathering)
{
    enginetest::writeSettings(folder, "Current_Morvane.ini", enginetest::defaultSettings(), {".hidden"});
    enginetest::writePackage(folder, "Current_Package_.hidden.ini", {{"5", "0", ".\\Logs\\", "*.log"}}, {});
    folder.write("Logs/app.log", "x");
    CollectionEngine engine;
    std::string message;

    EXPECT_EQ(engine.run("It broke.", message, 0, ProblemTime), 0);

    EXPECT_NE(folder.read("MorvaneLog.txt").find("***  package '.hidden' skipped: its name cannot name a folder"),
              std::string::npos);
}

TEST_F(RunSafety, ACallWhoseWorkingEntryCannotBeWrittenStartsNothing)
{
    writeStore(folder);
    folder.write("Morvane Package/morvaneStatus.ini", "[Statusmorvane]\r\n");
    fs::permissions("Morvane Package/morvaneStatus.ini",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);

    EXPECT_EQ(morvane::runFileCollection("It broke."), 0u);

    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(folder.exists("Out"));
}

TEST_F(RunSafety, AHostThatReturnsFromMainWhileARunPacksEndsCleanly)
{
    writeStore(folder);
    platform::StartedProgram child;
    ASSERT_TRUE(startThisProgram("ReturnsFromMainWhileARunPacks", "host", child));
    EXPECT_TRUE(endedWell(child));
    expectWholeArchive(Archive);
}

// The parts the cases above give to copies of this program, in their working folder.

TEST(RunSafetyChild, DISABLED_StartsThreeRunsAtOnceAndWaitsForThem)
{
    const char* role = std::getenv(ChildRole);
    ASSERT_NE(role, nullptr);
    testsupport::TestPause pauses;
    testsupport::TestClock clock{enginetest::At083513};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists("go") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const std::vector<std::uint32_t> ids = runsStartedAtOnce(3);
    std::ofstream(std::string("called-") + role) << ids.size();
    for (const std::uint32_t id : ids) {
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(id != 0 && waitForCompletion(id)) << id;
    }
}

TEST(RunSafetyChild, DISABLED_ReturnsFromMainWhileARunPacks)
{
    testsupport::TestPause pauses;
    testsupport::TestClock clock{enginetest::At083513};
    morvane::funcMorvaneLib("It broke.", "", ProblemTime, 0);
    std::exit(0); // as a return from main: the process-wide objects are destroyed
}

} // namespace
