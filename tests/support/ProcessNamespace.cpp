/*
 * Builds the command prefix that runs a program under unshare in a new PID namespace with its own
 * /proc, adding a user namespace when not root. It checks once per process whether that prefix
 * works here. runs spawns a command with stdout and stderr sent to /dev/null and reports whether
 * it exited with 0.
 */
#include "ProcessNamespace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

constexpr char Unshare[] = "/usr/bin/unshare";

// argv is taken by value so that data() gives the writable char* pointers posix_spawn takes.
bool runs(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A failed spawn yields false before waitpid, so an unset pid is never waited on.
    return spawned && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::vector<std::string> isolationCommand()
{
    // Root can make a PID namespace directly; any other user first needs a user namespace mapped
    // to its own ID.
    if (::geteuid() == 0)
        return {Unshare, "--pid", "--fork", "--mount-proc"};
    return {Unshare, "--user", "--map-current-user", "--pid", "--fork", "--mount-proc"};
}

const std::string& isolationUnavailableReason()
{
    // Computed once per process: an empty string means isolation works; otherwise the text gives
    // the reason for a skip.
    static const std::string reason = [] {
        if (::access(Unshare, X_OK) != 0)
            return std::string("no /usr/bin/unshare: the program's process list cannot be its own");
        std::vector<std::string> probe = isolationCommand();
        // The probe runs /bin/true under the prefix, so only the making of the namespaces is
        // tested.
        probe.push_back("/bin/true");
        if (!runs(probe))
            return std::string(::geteuid() == 0 ? "no PID namespace can be made here"
                                                : "no user and PID namespace can be made here by this user");
        return std::string();
    }();
    return reason;
}

} // namespace testsupport
