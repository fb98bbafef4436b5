/*
 * Runs a program as a child process with the given arguments and returns its exit code, or -1 on
 * any failure. On Windows it goes through platform::startProgram and waits at most one minute.
 * Elsewhere posix_spawn runs the path as given, with this process's environment, and waitpid waits
 * with no limit.
 */
#include "ChildProgram.h"

#ifdef _WIN32
#include "platform/Process.h"
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace testsupport {

#ifdef _WIN32

int runChildProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    // Only a name with no extension gets ".exe": "tool" becomes "tool.exe", while "tool.sh" stays
    // as it is.
    std::filesystem::path file = program;
    if (!file.has_extension())
        file += ".exe";
    platform::StartedProgram started;
    if (platform::startProgram(file.string(), arguments, &started) != 0
        || !started.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::minutes(1)) || !started.end().known)
        return -1;
    return started.end().code;
}

#else

int runChildProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    const std::string path = program.string();
    // argv[0] is the program's own path; the strings stay alive until the spawn returns.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal is not WIFEXITED, so it yields -1 rather than a code.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

#endif

} // namespace testsupport
