// Runs that callers start close together, in threads or in processes, and hostile things in the
// folders a run writes to and reads from: every run gets its own ID and its own turn, its
// archive is whole or absent, and no run writes through a link or copies what a link leads to.
#include "Morvane/MorvaneLib.h"

#include "engine/CollectionEngine.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Library.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"

#include "StoreFiles.h"
#include "TestClock.h"
#include "EngineState.h"
#include "TestPause.h"
#include "WorkingFolder.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const platform::LocalTime At083513{2006, 11, 16, 8, 35, 13};
const std::string ProblemTime = "2006_11_16_08_35";
const std::string Archive = "Out/PC042_2006_11_16_08_35.zip";
const std::string WorkFolder = "Out/PC042_2006_11_16_08_35";
constexpr int StoreFiles = 200;

// A store whose one package copies the folder Logs of 200 files whole, with a password, and an
// FTP target where nothing listens.
void writeStore(const testsupport::WorkingFolder& folder)
{
    enginetest::Settings settings = enginetest::defaultSettings();
    for (auto& [key, value] : settings) {
        if (key == "Password Enable")
            value = "1";
    }
    settings.emplace_back("Password Value", "s3cret");
    settings.emplace_back("FTP Path", "127.0.0.1:1\\incoming");
    enginetest::writeSettings(folder, "Current_Morvane.ini", settings, {"Logs"});
    enginetest::writePackage(folder, "Current_Package_Logs.ini", {{"0", "0", ".\\Logs\\", "*.*"}}, {});
    for (int i = 0; i < StoreFiles; ++i)
        folder.write("Logs/file" + std::to_string(i) + ".log", "line " + std::to_string(i) + "\n");
}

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

class RunSafety : public ::testing::Test {
protected:
    testsupport::WorkingFolder folder;
    testsupport::TestPause pauses;
    testsupport::TestClock clock{At083513};
};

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
    // the clock of both is the same.
    auto turn = std::make_unique<platform::FileLock>();
    ASSERT_TRUE(turn->lock(RunLockPath));
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            turn->unlock(); // its copy of this process's lock; the lock stays with the parent
            const std::vector<std::uint32_t> ids = runsStartedAtOnce(3);
            std::ofstream("called-" + std::to_string(process)) << ids.size();
            bool completed = true;
            for (const std::uint32_t id : ids)
                completed = completed && id != 0 && waitForCompletion(id);
            ::_exit(completed ? 0 : 1);
        }
        children.push_back(child);
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!(folder.exists("called-0") && folder.exists("called-1")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    turn.reset();
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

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
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"a link to a folder", [] { fs::create_directory_symlink("../Target", WorkFolder); }},
        {"a dangling link", [] { fs::create_directory_symlink("../Missing", WorkFolder); }},
        {"a file", [] { std::ofstream(WorkFolder) << "x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder caseFolder;
        writeStore(caseFolder);
        caseFolder.write("Target/precious.txt", "keep me");
        fs::create_directories("Out");
        c.plant();

        morvane::funcMorvaneLib("It broke.", "", ProblemTime, 1);

        EXPECT_EQ(caseFolder.read("Target/precious.txt"), "keep me");
        EXPECT_EQ(std::distance(fs::directory_iterator("Target"), fs::directory_iterator()), 1);
        EXPECT_FALSE(caseFolder.exists("Missing"));
        EXPECT_FALSE(caseFolder.exists(Archive));
        EXPECT_TRUE(fs::symlink_status(WorkFolder).type() != fs::file_type::not_found);
        EXPECT_NE(caseFolder.read("MorvaneLog.txt").find("***  Working folder '.\\Out\\PC042_2006_11_16_08_35' is a link"),
                  std::string::npos);
    }
}

TEST_F(RunSafety, TheArchiveAndTheWorkingFolderAreOnlyTheirOwnersWhateverTheUmask)
{
    writeStore(folder);
    const mode_t previous = ::umask(022);
    pauses.holdNext(); // the pause before the working folder is deleted, after packing
    std::thread run([] { morvane::funcMorvaneLib("It broke.", "", ProblemTime, 1); });
    pauses.waitUntilHeld();
    struct stat work {};
    struct stat archive {};
    EXPECT_EQ(::stat(WorkFolder.c_str(), &work), 0);
    EXPECT_EQ(::stat(Archive.c_str(), &archive), 0);
    pauses.release();
    run.join();
    ::umask(previous);

    EXPECT_EQ(work.st_mode & 07777, 0700u);
    EXPECT_EQ(archive.st_mode & 07777, 0600u);
}

TEST_F(RunSafety, LinksToFilesElsewhereAreCopiedOnlyWhenTheirOwnersMatch)
{
    // As root the links are given to "nobody"; as another user they are that user's anyway and
    // lead to a file of root's.
    const bool root = ::geteuid() == 0;
    constexpr uid_t Nobody = 65534;
    folder.write("Elsewhere/secret.txt", "root's secret");
    folder.write("Logs/plain.log", "plain");
    folder.write("Logs/inside-target.txt", "inside");
    const std::string rootsFile = root ? (folder.path() / "Elsewhere/secret.txt").string() : "/etc/passwd";
    fs::create_symlink(rootsFile, "Logs/to-roots-file.txt");
    fs::create_symlink(folder.path() / "Logs/inside-target.txt", "Logs/to-inside.txt");
    if (root) {
        ASSERT_EQ(::lchown("Logs/to-roots-file.txt", Nobody, Nobody), 0);
        ASSERT_EQ(::lchown("Logs/to-inside.txt", Nobody, Nobody), 0);
        folder.write("Elsewhere/nobodys.txt", "nobody's");
        ASSERT_EQ(::chown("Elsewhere/nobodys.txt", Nobody, Nobody), 0);
        fs::create_symlink(folder.path() / "Elsewhere/nobodys.txt", "Logs/to-nobodys.txt");
        ASSERT_EQ(::lchown("Logs/to-nobodys.txt", Nobody, Nobody), 0);
        fs::create_symlink(folder.path() / "Elsewhere/secret.txt", "Logs/roots-link.txt");
    }

    for (const char* format : {"*.*", "*.txt"}) {
        SCOPED_TRACE(format);
        fs::remove_all("Out");
        fs::remove("MorvaneLog.txt");
        CollectionEngine engine;
        EngineState state{engine};
        state.workFolder() = ".\\Out\\Work";
        state.currentPackage() = "Logs";
        state.problemTime() = "2099_01_01_00_00";
        fs::create_directories("Out/Work/Logs");
        engine.gatherFileRule(std::string(std::string(format) == "*.*" ? "0" : "10") + ",0,.\\Logs\\," + format);

        const fs::path copies = std::string(format) == "*.*" ? "Out/Work/Logs/Logs" : "Out/Work/Logs";
        EXPECT_FALSE(fs::exists(copies / "to-roots-file.txt"));
        EXPECT_TRUE(fs::exists(copies / "to-inside.txt"));
        if (root) {
            EXPECT_EQ(folder.read((copies / "to-nobodys.txt").string()), "nobody's");
            EXPECT_EQ(folder.read((copies / "roots-link.txt").string()), "root's secret");
        }
        EXPECT_NE(folder.read("MorvaneLog.txt").find("***  File '.\\Logs\\to-roots-file.txt' skipped"), std::string::npos);
    }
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

TEST_F(RunSafety, ALocalDirectoryInLinuxFormIsCreatedWithItsMissingFolders)
{
    enginetest::Settings settings = enginetest::defaultSettings();
    settings.front().second = (folder.path() / "new/levels").string() + "/";
    enginetest::writeSettings(folder, "Current_Morvane.ini", settings, {"Empty"});
    enginetest::writePackage(folder, "Current_Package_Empty.ini", {}, {});
    CollectionEngine engine;
    std::string message;

    EXPECT_EQ(engine.run("It broke.", message, 0, ProblemTime), 0);

    EXPECT_TRUE(folder.exists("new/levels/PC042_2006_11_16_08_35.zip"));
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
    ASSERT_EQ(::chmod("Morvane Package/morvaneStatus.ini", 0444), 0);

    EXPECT_EQ(morvane::runFileCollection("It broke."), 0u);

    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(folder.exists("Out"));
}

TEST_F(RunSafety, AHostThatReturnsFromMainWhileARunPacksEndsCleanly)
{
    writeStore(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        morvane::funcMorvaneLib("It broke.", "", ProblemTime, 0);
        std::exit(0); // as a return from main: the process-wide objects are destroyed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expectWholeArchive(Archive);
}

} // namespace
