#include "WorkingFolder.h"

#include "platform/Process.h"
#include "platform/ProcessList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string python()
{
    const char* path = std::getenv("MORVANE_TEST_PYTHON");
    return path ? path : "/usr/bin/python3";
}

// Waits for a file that a background program writes under a temporary name and renames.
bool waitForFile(const testsupport::WorkingFolder& folder, const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!folder.exists(name)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(Process, PassesEachArgumentAsItIsWithoutAShell)
{
    testsupport::WorkingFolder folder;
    const std::vector<std::string> arguments = {
        "a \"quoted\" word", "$(touch injected)", "x; touch injected", "line\nbreak", "", "back\\slash", "*",
    };
    std::vector<std::string> command = {
        "-c", "import os, sys; open('args.tmp', 'w').write('\\0'.join(sys.argv[1:])); os.rename('args.tmp', 'args')"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(platform::startProgram(python(), command), 0);
    ASSERT_TRUE(waitForFile(folder, "args"));

    std::string expected;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        expected += (i ? std::string(1, '\0') : std::string()) + arguments[i];
    EXPECT_EQ(folder.read("args"), expected);
    EXPECT_FALSE(folder.exists("injected"));
}

TEST(Process, LeavesNoChildOfItsOwnBehind)
{
    testsupport::WorkingFolder folder;
    ASSERT_EQ(platform::startProgram(python(), {"-c", "import os; open('t', 'w'); os.rename('t', 'done')"}), 0);
    ASSERT_TRUE(waitForFile(folder, "done"));
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "the program is nobody's child here, running or finished";
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, ReportsAFailedStartInThePlatformsCodes)
{
    testsupport::WorkingFolder folder;
    folder.write("not-executable", "#!/bin/sh\n");
    folder.write("not-a-program", "\x7f" "garbage");
    std::filesystem::permissions(folder.path() / "not-a-program", std::filesystem::perms::owner_all);
    const std::string here = folder.path().string();
    const std::pair<std::string, int> cases[] = {
        {here + "/missing", startError::FileNotFound},
        {here + "/no-folder/missing", startError::PathNotFound},
        {here + "/not-executable/missing", startError::PathNotFound},
        {here + "/not-executable", startError::AccessDenied},
        {here + "/not-a-program", startError::BadFormat},
    };
    for (const auto& [program, code] : cases) {
        SCOPED_TRACE(program);
        EXPECT_EQ(platform::startProgram(program, {}), code);
    }
}

TEST(Process, FindsTheFolderOfTheBinaryHoldingTheCode)
{
    EXPECT_EQ(std::filesystem::path(platform::libraryFolder()), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST(Process, FindsACompanionProgramBesideTheCodeFirstThenInTheFoldersGivenRelativeToIt)
{
    testsupport::WorkingFolder folder;
    const std::filesystem::path here = platform::libraryFolder();
    const std::string name = "companion-" + std::to_string(::getpid());
    const std::string installed = std::filesystem::relative(folder.path() / "libexec", here).string();
    const auto makeProgram = [](const std::filesystem::path& path, std::filesystem::perms permissions) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, permissions);
    };
    const auto executable = std::filesystem::perms::owner_all;
    const auto readable = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / name).string()) << "found nowhere";

    makeProgram(folder.path() / "libexec" / name, readable);
    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / name).string()) << "not executable";

    std::filesystem::permissions(folder.path() / "libexec" / name, executable);
    EXPECT_EQ(platform::findCompanionProgram(name, {"missing", installed}),
              here.string() + "/" + installed + "/" + name) << "installed";

    makeProgram(here / name, executable);
    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / name).string()) << "beside";
    std::filesystem::remove(here / name);
}

namespace {

TEST(Process, AStartedProgramCanBeWaitedForUntilItEnds)
{
    testsupport::WorkingFolder folder;
    platform::StartedProgram quick;
    ASSERT_EQ(platform::startProgram(python(), {"-c", "import time; time.sleep(0.3); open('done', 'w')"}, &quick), 0);
    EXPECT_TRUE(quick.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    EXPECT_TRUE(folder.exists("done"));

    platform::StartedProgram slow;
    ASSERT_EQ(platform::startProgram(python(), {"-c", "import time; time.sleep(3)"}, &slow), 0);
    EXPECT_FALSE(slow.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
}

TEST(Process, AStartedProgramThatWasWaitedForTellsHowItEnded)
{
    testsupport::WorkingFolder folder;
    struct Case {
        const char* script;
        bool signalled;
        int code;
    };
    const Case cases[] = {
        {"exit 0", false, 0},
        {"exit 3", false, 3},
        {"exit 255", false, 255},
        {"kill -KILL $$", true, 9},
        // A child the program leaves running in the background holds no pipe of ours.
        {"sleep 30 >/dev/null 2>&1 & exit 7", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        platform::StartedProgram started;
        EXPECT_FALSE(started.end().known);
        ASSERT_EQ(platform::startProgram("/bin/sh", {"-c", c.script}, &started), 0);
        ASSERT_TRUE(started.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
        EXPECT_TRUE(started.end().known);
        EXPECT_EQ(started.end().signalled, c.signalled);
        EXPECT_EQ(started.end().code, c.code);
    }
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "neither the program nor its watcher is a child here";
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, AFailedStartIsNeverTakenForAProgramThatEndedWell)
{
    testsupport::WorkingFolder folder;
    platform::StartedProgram started;
    EXPECT_EQ(platform::startProgram((folder.path() / "missing").string(), {}, &started), startError::FileNotFound);
    ASSERT_TRUE(started.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
    EXPECT_FALSE(started.end().known && started.end().code == 0) << "a start that failed never ended well";
}

namespace {

int handledSignals = 0;

void countSignal(int)
{
    ++handledSignals;
    // Only a copy of this process would get here from the program's signal.
    ::close(::open("handled", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
}

} // namespace

// The watcher is a copy of this process: what this process does with signals must neither keep
// it from seeing the program end nor run in it.
TEST(Process, TheWatcherSeesTheEndWhereThisProcessIgnoresChildrenAndRunsNoHandlerOfIt)
{
    testsupport::WorkingFolder folder;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction count {};
    count.sa_handler = countSignal;
    struct sigaction previousChild {};
    struct sigaction previousUser {};
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previousChild), 0);
    ASSERT_EQ(::sigaction(SIGUSR1, &count, &previousUser), 0);

    platform::StartedProgram ended;
    ASSERT_EQ(platform::startProgram("/bin/sh", {"-c", "exit 5"}, &ended), 0);
    const bool endedWaited = ended.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    platform::StartedProgram signalled;
    ASSERT_EQ(platform::startProgram("/bin/sh", {"-c", "kill -USR1 $PPID; sleep 1"}, &signalled), 0);
    const bool signalledWaited = signalled.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(20));

    ::sigaction(SIGCHLD, &previousChild, nullptr);
    ::sigaction(SIGUSR1, &previousUser, nullptr);
    ASSERT_TRUE(endedWaited);
    EXPECT_TRUE(ended.end().known);
    EXPECT_EQ(ended.end().code, 5);
    ASSERT_TRUE(signalledWaited);
    EXPECT_FALSE(signalled.end().known) << "the watcher ended by the signal cannot tell";
    EXPECT_FALSE(folder.exists("handled"));
    EXPECT_EQ(handledSignals, 0);
}

TEST(ProcessList, AProcessThatHasEndedIsNotListed)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, the child is a zombie.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<platform::ProcessInfo> processes;
    ASSERT_TRUE(platform::listProcesses(processes));
    bool listed = false;
    bool self = false;
    for (const auto& process : processes) {
        listed = listed || process.processId == static_cast<std::uint32_t>(child);
        self = self || process.processId == static_cast<std::uint32_t>(::getpid());
    }
    EXPECT_FALSE(listed);
    EXPECT_TRUE(self);
    ::waitpid(child, nullptr, 0);
}

} // namespace
