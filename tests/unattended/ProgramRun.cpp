/*
 * Runs a program as a child process with its standard input read from /dev/null and its output and
 * error written to temporary files, and reads those files back once the child has exited.
 * runProgram builds the command line: the isolation prefix, then a shell script that either starts
 * companion processes ahead of the program or signals the program when a given path appears, then
 * the program's own arguments. It hands that command to runCaptured, which filters the environment
 * and spawns the child. CaptureFile holds the name of each temporary file only for the length of
 * one runCaptured call.
 */
#include "ProgramRun.h"

#include "ProcessNamespace.h"
#include "WorkingFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The test's own environment, copied into the child's environment after the names in unset are
// dropped.
extern char** environ;

namespace unattendedtest {
namespace {

// Starts the companions, each as soon as the one before runs its own executable, then the
// program; ends the companions once the program has ended and exits with its status.
constexpr char RunScript[] = R"SH(program=$1; count=$2; shift 2
pids=
while [ "$count" -gt 0 ]; do
  "$1" 60 &
  pid=$!
  tries=0
  until [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$1")" ] || [ "$tries" -ge 500 ]; do
    sleep 0.01
    tries=$((tries + 1))
  done
  pids="$pids $pid"
  shift
  count=$((count - 1))
done
"$program" "$@"
status=$?
[ -z "$pids" ] || kill $pids 2>/dev/null
exit $status
)SH";

// Runs the program in the foreground (so it takes SIGINT as a shell's background job would not)
// while a background job waits for the path and then signals every process running it.
constexpr char InterruptScript[] = R"SH(program=$1; signal=$2; when=$3; shift 3
target=$(readlink -f "$program")
(
  tries=0
  until [ -e "$when" ] || [ "$tries" -ge 3000 ]; do
    sleep 0.01
    tries=$((tries + 1))
  done
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/exe" 2>/dev/null)" = "$target" ] && kill -s "$signal" "${process#/proc/}"
  done
) &
"$program" "$@"
)SH";

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary file that exists from construction until destruction. mkstemp creates the file and
// the descriptor is closed at once, because the child opens the file again by its path.
class CaptureFile {
public:
    CaptureFile()
    {
        // mkstemp overwrites the trailing XXXXXX in this buffer in place, so pattern holds the
        // real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "morvane-capture-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            throw std::runtime_error("cannot create a capture file");
        ::close(fd);
        m_path = pattern;
    }
    ~CaptureFile() { ::unlink(m_path.c_str()); }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    const std::string& path() const { return m_path; }
    std::string text() const { return readAll(m_path); }

private:
    std::string m_path;
};

} // namespace

void IsolatedProgramTest::SetUp()
{
    // An empty reason means a namespace can be made. Any other text becomes the skip message of
    // the test.
    if (!testsupport::isolationUnavailableReason().empty())
        GTEST_SKIP() << testsupport::isolationUnavailableReason();
}

RunResult runCaptured(const std::vector<std::string>& argv, const std::vector<std::string>& unset,
                      const std::vector<std::string>& set)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry(*variable);
        // When an entry has no '=', find returns npos and the whole entry is taken as the name.
        const std::string name = entry.substr(0, entry.find('='));
        bool removed = false;
        for (const std::string& drop : unset)
            removed = removed || drop == name;
        if (!removed)
            environment.push_back(entry);
    }
    // The settings in set are appended after the inherited entries, even when a name in set is
    // also inherited.
    environment.insert(environment.end(), set.begin(), set.end());

    // These pointers stay valid only while argv and environment are alive, which covers the spawn.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    CaptureFile out;
    CaptureFile err;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = -1;
    // args[0] is used as a path and is not looked up on PATH. The first element of the isolation
    // command must therefore name the executable directly.
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    ::posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    // When the spawn fails, the result keeps exitCode -1 and empty out and err.
    if (spawned != 0)
        return result;
    int status = 0;
    // A child ended by a signal is not WIFEXITED, so its exitCode stays -1.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = out.text();
    result.err = err.text();
    return result;
}

RunResult runProgram(const ProgramRun& run)
{
    std::vector<std::string> argv = testsupport::isolationCommand();
    const std::filesystem::path program = run.program.empty() ? testsupport::runtimeFolder() / "Morvane" : run.program;
    if (!run.interruptWith.empty()) {
        // The "sh" argument becomes $0 of the script, so the program is $1, the signal name is $2
        // and the watched path is $3. Companions are not passed in this mode.
        argv.insert(argv.end(), {"/bin/sh", "-c", InterruptScript, "sh", program.string(), run.interruptWith,
                                 run.interruptOnce.string()});
    } else {
        // The companion count goes in $2 so that the script knows how many of the following
        // arguments to start as companions before the program's own arguments begin.
        argv.insert(argv.end(), {"/bin/sh", "-c", RunScript, "sh", program.string(), std::to_string(run.companions.size())});
        for (const auto& companion : run.companions)
            argv.push_back(companion.string());
    }
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());

    std::vector<std::string> unset;
    if (!run.display)
        unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    return runCaptured(argv, unset);
}

// A copy made under a new name shows that name through /proc/<pid>/exe and the process list, which
// is how a companion passes for another program. overwrite_existing lets a test create the same
// name again.
std::filesystem::path sleeperNamed(const std::filesystem::path& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

} // namespace unattendedtest
