/*
 * Exercises the platform layer that starts programs, waits for them and lists processes, on both
 * Windows and Linux. startProgram takes a program path and an argument vector and returns 0 or a
 * startError code. Given a StartedProgram, it also lets the caller wait until a deadline with
 * waitUntilEnded and then read end(): whether the end is known, whether a signal caused it, and
 * its code. On Linux the started program and the watcher that waits for it are not children of the
 * test, so several tests use waitpid to check that nothing is left to collect. FileLock,
 * libraryFolder, findCompanionProgram and listProcesses are checked as well.
 */
#include "WorkingFolder.h"

#include "platform/FileLock.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// The system's command interpreter, which ends with the code "exit" gives it; a ping of the
// loopback address, one a second, is its wait.
std::string commandInterpreter()
{
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
    // GetSystemDirectoryW returns the length written without its terminating NUL, so the wstring
    // holds just the folder, to which cmd.exe is appended.
    return std::filesystem::path(std::wstring(folder, length) + L"\\cmd.exe").string();
}

#else

std::string python()
{
    // The environment variable, when set, replaces the default interpreter path.
    const char* path = std::getenv("MORVANE_TEST_PYTHON");
    return path ? path : "/usr/bin/python3";
}

// Waits for a file that a background program writes under a temporary name and renames.
bool waitForFile(const testsupport::WorkingFolder& folder, const std::string& name)
{
    // Polls every 10 ms for at most 30 seconds. The writer renames its file only once it is fully
    // written, so the name appearing means the content is complete.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!folder.exists(name)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

#endif

} // namespace

TEST(Process, PassesEachArgumentAsItIsWithoutAShell)
{
    testsupport::WorkingFolder folder;
    const std::vector<std::string> arguments = {
        "a \"quoted\" word", "$(touch injected)", "x; touch injected", "line\nbreak", "", "back\\slash", "*",
        "& echo > injected", "%PATH%",
    };
#ifdef _WIN32
    // The echo built beside the tests writes each argument after the first, followed by a NUL,
    // to the file the first names.
    std::vector<std::string> command = {(folder.path() / "args").string()};
    // The first argument names the file the echo writes; the rest are the arguments under test.
    command.insert(command.end(), arguments.begin(), arguments.end());
    platform::StartedProgram started;
    ASSERT_EQ(platform::startProgram(platform::findCompanionProgram("ArgumentEcho", {}), command, &started), 0);
    // Waiting for the echo to end makes sure its file is complete before it is read.
    ASSERT_TRUE(started.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    std::string expected;
    // Each argument, the empty one included, is followed by a NUL, so a and b give a, NUL, b, NUL.
    for (const std::string& argument : arguments)
        expected += argument + '\0';
#else
    std::vector<std::string> command = {
        "-c", "import os, sys; open('args.tmp', 'w').write('\\0'.join(sys.argv[1:])); os.rename('args.tmp', 'args')"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(platform::startProgram(python(), command), 0);
    ASSERT_TRUE(waitForFile(folder, "args"));
    std::string expected;
    // Here NUL only separates arguments, so a and b give a, NUL, b, with no NUL at the end.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        expected += (i ? std::string(1, '\0') : std::string()) + arguments[i];
#endif
    EXPECT_EQ(folder.read("args"), expected);
    // Shell syntax such as $(...), ; and & must reach the program as plain text, so no file named
    // injected may appear.
    EXPECT_FALSE(folder.exists("injected"));
}

TEST(Process, LeavesNoChildOfItsOwnBehind)
{
#ifdef _WIN32
    GTEST_SKIP() << "children to collect are Linux's: a Windows process whose handle is closed leaves nothing behind";
#else
    testsupport::WorkingFolder folder;
    ASSERT_EQ(platform::startProgram(python(), {"-c", "import os; open('t', 'w'); os.rename('t', 'done')"}), 0);
    ASSERT_TRUE(waitForFile(folder, "done"));
    errno = 0;
    // With no child at all, waitpid for any child fails at once with ECHILD. A child left
    // uncollected, running or ended, would give 0 or its id instead.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "the program is nobody's child here, running or finished";
    EXPECT_EQ(errno, ECHILD);
#endif
}

TEST(Process, ReportsAFailedStartInThePlatformsCodes)
{
    testsupport::WorkingFolder folder;
#ifdef _WIN32
    // Windows runs what is a program by its contents, and no file lacks the right to run.
    folder.write("not-a-program.exe", "not a program\n");
    const std::string here = folder.path().string();
    const std::pair<std::string, int> cases[] = {
        {here + "\\missing.exe", startError::FileNotFound},
        {here + "\\no-folder\\missing.exe", startError::PathNotFound},
        {here + "\\not-a-program.exe", startError::BadFormat},
    };
#else
    folder.write("not-executable", "#!/bin/sh\n");
    folder.write("not-a-program", "\x7f" "garbage");
    // not-a-program is given the owner's right to run, so its start fails on its contents, not on
    // permission. not-executable is given no such right.
    std::filesystem::permissions(folder.path() / "not-a-program", std::filesystem::perms::owner_all);
    const std::string here = folder.path().string();
    // A missing file, a missing folder, a path running through a regular file as if it were a
    // folder, a file without the right to run, and a file whose contents cannot be run each map to
    // their own code.
    const std::pair<std::string, int> cases[] = {
        {here + "/missing", startError::FileNotFound},
        {here + "/no-folder/missing", startError::PathNotFound},
        {here + "/not-executable/missing", startError::PathNotFound},
        {here + "/not-executable", startError::AccessDenied},
        {here + "/not-a-program", startError::BadFormat},
    };
#endif
    for (const auto& [program, code] : cases) {
        SCOPED_TRACE(program);
        EXPECT_EQ(platform::startProgram(program, {}), code);
    }
}

TEST(Process, FindsTheFolderOfTheBinaryHoldingTheCode)
{
#ifdef _WIN32
    // The library is linked into the test program.
    wchar_t program[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
    EXPECT_EQ(std::filesystem::path(platform::libraryFolder()), std::filesystem::path(std::wstring(program, length)).parent_path());
#else
    // canonical resolves the /proc/self/exe link, so both sides compare as the same real folder.
    EXPECT_EQ(std::filesystem::path(platform::libraryFolder()), std::filesystem::canonical("/proc/self/exe").parent_path());
#endif
}

TEST(Process, FindsACompanionProgramBesideTheCodeFirstThenInTheFoldersGivenRelativeToIt)
{
#ifdef _WIN32
    // A program is named with its .exe and any file is one; a folder of that name is not. The
    // folders given are below the code's own, as the working folder may be on another drive.
    const std::filesystem::path here = platform::libraryFolder();
    // The process id keeps these names apart from those of any other run.
    const std::string name = "companion-" + std::to_string(::GetCurrentProcessId());
    const std::string file = name + ".exe";
    const std::string installed = name + "-libexec";
    const std::filesystem::path installedProgram = here / installed / file;

    // When no candidate exists, the path beside the code is still returned.
    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / file).string()) << "found nowhere";

    std::filesystem::create_directories(installedProgram);
    // A folder at the installed path is not taken for a program.
    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / file).string()) << "a folder";

    std::filesystem::remove(installedProgram);
    std::ofstream(installedProgram) << "MZ";
    // The missing folder is passed over, and the installed file is taken because nothing lies
    // beside the code yet.
    EXPECT_EQ(platform::findCompanionProgram(name, {"missing", installed}), installedProgram.string()) << "installed";

    std::ofstream(here / file) << "MZ";
    // A program beside the code wins over the installed one.
    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / file).string()) << "beside";
    // These files lie beside the code, outside any working folder, so they are removed by hand.
    std::filesystem::remove(here / file);
    std::filesystem::remove_all(here / installed);
#else
    testsupport::WorkingFolder folder;
    const std::filesystem::path here = platform::libraryFolder();
    const std::string name = "companion-" + std::to_string(::getpid());
    // The folders given are relative to the code's folder, so the libexec folder below the working
    // folder is expressed relative to it.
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
    // A file without the right to run is passed over.
    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / name).string()) << "not executable";

    std::filesystem::permissions(folder.path() / "libexec" / name, executable);
    // The result joins the code's folder and the relative folder as given, with no normalising.
    EXPECT_EQ(platform::findCompanionProgram(name, {"missing", installed}),
              here.string() + "/" + installed + "/" + name) << "installed";

    makeProgram(here / name, executable);
    EXPECT_EQ(platform::findCompanionProgram(name, {installed}), (here / name).string()) << "beside";
    // The program beside the code lies outside the working folder, so it is removed by hand.
    std::filesystem::remove(here / name);
#endif
}

namespace {

TEST(Process, AStartedProgramCanBeWaitedForUntilItEnds)
{
    testsupport::WorkingFolder folder;
#ifdef _WIN32
    const std::string program = commandInterpreter();
    const std::vector<std::string> quickWork = {"/c", "ping -n 2 127.0.0.1 >nul & type nul >done"};
    const std::vector<std::string> slowWork = {"/c", "ping -n 4 127.0.0.1 >nul"};
#else
    const std::string program = python();
    const std::vector<std::string> quickWork = {"-c", "import time; time.sleep(0.3); open('done', 'w')"};
    const std::vector<std::string> slowWork = {"-c", "import time; time.sleep(3)"};
#endif
    platform::StartedProgram quick;
    ASSERT_EQ(platform::startProgram(program, quickWork, &quick), 0);
    EXPECT_TRUE(quick.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    // The quick program makes its file only after sleeping, so finding the file shows the wait did
    // not return early.
    EXPECT_TRUE(folder.exists("done"));

    platform::StartedProgram slow;
    ASSERT_EQ(platform::startProgram(program, slowWork, &slow), 0);
    // A 100 ms deadline on a program that runs for about 3 seconds must run out, reporting that it
    // has not ended.
    EXPECT_FALSE(slow.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
}

// The run lock is held while the export programs are started and let go of before they end.
TEST(Process, ALockLetGoOfWhileAWaitedForProgramRunsIsFreeAtOnce)
{
    testsupport::WorkingFolder folder;
    const std::string lockFile = (folder.path() / "run.lock").string();
    platform::FileLock held;
    // The lock is held while the program is started, which is the situation this test checks.
    ASSERT_TRUE(held.lock(lockFile));
#ifdef _WIN32
    const std::vector<std::string> arguments = {"/c", "ping -n 6 127.0.0.1 >nul"};
    const std::string program = commandInterpreter();
#else
    // exec detaches the shell's output, and the long sleep keeps the program running for the rest
    // of the test.
    const std::vector<std::string> arguments = {"-c", "exec >/dev/null 2>&1; sleep 20"};
    const std::string program = "/bin/sh";
#endif
    platform::StartedProgram running;
    ASSERT_EQ(platform::startProgram(program, arguments, &running), 0);
    held.unlock();

    platform::FileLock next;
    // Locking on another thread lets the test give up after 3 seconds instead of hanging if lock
    // blocks.
    auto taken = std::async(std::launch::async, [&] { return next.lock(lockFile); });
    ASSERT_EQ(taken.wait_for(std::chrono::seconds(3)), std::future_status::ready)
        << "the started program or its watcher still holds the lock";
    EXPECT_TRUE(taken.get());
    // A deadline of now finds the program still running, so the lock was freed while it lived.
    EXPECT_FALSE(running.waitUntilEnded(std::chrono::steady_clock::now()));
}

TEST(Process, AStartedProgramThatWasWaitedForTellsHowItEnded)
{
    testsupport::WorkingFolder folder;
    struct Case {
        const char* script;
        bool signalled;
        int code;
    };
#ifdef _WIN32
    // No signal ends a Windows process, and its end is waited for on its handle, which no child shares.
    const std::string shell = commandInterpreter();
    const char* run = "/c";
    const Case cases[] = {
        {"exit 0", false, 0},
        {"exit 3", false, 3},
        {"exit 255", false, 255},
    };
#else
    const std::string shell = "/bin/sh";
    const char* run = "-c";
    const Case cases[] = {
        {"exit 0", false, 0},
        {"exit 3", false, 3},
        {"exit 255", false, 255},
        {"kill -KILL $$", true, 9},
        // A child the program leaves running in the background holds no pipe of ours.
        {"sleep 30 >/dev/null 2>&1 & exit 7", false, 7},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        platform::StartedProgram started;
        // Before any start, the end is not known.
        EXPECT_FALSE(started.end().known);
        ASSERT_EQ(platform::startProgram(shell, {run, c.script}, &started), 0);
        ASSERT_TRUE(started.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
        EXPECT_TRUE(started.end().known);
        EXPECT_EQ(started.end().signalled, c.signalled);
        // On Linux, kill -KILL $$ must give signalled true and code 9, the signal's number.
        EXPECT_EQ(started.end().code, c.code);
    }
#ifndef _WIN32
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "neither the program nor its watcher is a child here";
    EXPECT_EQ(errno, ECHILD);
#endif
}

TEST(Process, AFailedStartIsNeverTakenForAProgramThatEndedWell)
{
    testsupport::WorkingFolder folder;
    platform::StartedProgram started;
    EXPECT_EQ(platform::startProgram((folder.path() / "missing").string(), {}, &started), startError::FileNotFound);
    // Even after a failed start, the wait returns true within the deadline.
    ASSERT_TRUE(started.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
    // The end is either unknown or has a code other than 0.
    EXPECT_FALSE(started.end().known && started.end().code == 0) << "a start that failed never ended well";
}

#ifdef _WIN32

TEST(Process, TheWatcherSeesTheEndWhereThisProcessIgnoresChildrenAndRunsNoHandlerOfIt)
{
    GTEST_SKIP() << "signals and the watcher process are Linux's; Windows waits on the process handle";
}

#else

namespace {

// Counts SIGUSR1 deliveries to this process; the test requires the count to stay 0.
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
    // Ignoring SIGCHLD makes Linux collect ended children on its own. The previous actions are
    // kept so they can be put back.
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previousChild), 0);
    ASSERT_EQ(::sigaction(SIGUSR1, &count, &previousUser), 0);

    platform::StartedProgram ended;
    ASSERT_EQ(platform::startProgram("/bin/sh", {"-c", "exit 5"}, &ended), 0);
    const bool endedWaited = ended.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    platform::StartedProgram signalled;
    // $PPID is the program's parent, the watcher, so the signal reaches the watcher and not this
    // process. countSignal must not run in the watcher, and the signal's default action ends it.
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

#endif

#ifdef _WIN32

// A process that has ended stays in the system as long as a handle to it is open.
TEST(ProcessList, AProcessThatHasEndedIsNotListed)
{
    std::wstring line = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // Starting the process directly leaves the test holding its handle, which the check below
    // needs.
    ASSERT_TRUE(::CreateProcessW(std::filesystem::path(commandInterpreter()).c_str(), line.data(), nullptr, nullptr, FALSE,
                                 CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child));
    ::CloseHandle(child.hThread);
    // The process has now ended, but its handle is still open, so it stays in the system.
    ASSERT_EQ(::WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    std::vector<platform::ProcessInfo> processes;
    const bool listedAll = platform::listProcesses(processes);
    bool listed = false;
    bool self = false;
    for (const auto& process : processes) {
        listed = listed || process.processId == child.dwProcessId;
        self = self || process.processId == ::GetCurrentProcessId();
    }
    ::CloseHandle(child.hProcess);
    ASSERT_TRUE(listedAll);
    EXPECT_FALSE(listed);
    EXPECT_TRUE(self);
}

#else

TEST(ProcessList, AProcessThatHasEndedIsNotListed)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the test framework's exit handlers in the
    // copy.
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
    // A zombie counts as ended and must not be listed.
    EXPECT_FALSE(listed);
    EXPECT_TRUE(self);
    ::waitpid(child, nullptr, 0);
}

#endif

} // namespace
