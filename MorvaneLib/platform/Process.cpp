#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

int startErrorCode(int error, const std::string& program)
{
    switch (error) {
    case ENOENT: {
        const std::size_t slash = program.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : program.substr(0, slash));
        struct stat info;
        return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? startError::FileNotFound : startError::PathNotFound;
    }
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return startError::PathNotFound;
    case EACCES:
    case EPERM:
        return startError::AccessDenied;
    case ENOEXEC:
        return startError::BadFormat;
    case ENOMEM:
    case E2BIG:
        return startError::NotEnoughMemory;
    default:
        return startError::GenFailure;
    }
}

// An error number or a wait status, whole, into a pipe.
void writeNumber(int fd, int number)
{
    while (::write(fd, &number, sizeof number) < 0 && errno == EINTR) {
    }
}

} // namespace

StartedProgram::~StartedProgram()
{
    if (m_endSignal >= 0)
        ::close(static_cast<int>(m_endSignal));
}

bool StartedProgram::waitUntilEnded(std::chrono::steady_clock::time_point deadline)
{
    while (m_endSignal >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd waiting = {static_cast<int>(m_endSignal), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        unsigned char bytes[sizeof m_status];
        const ssize_t received = ::read(static_cast<int>(m_endSignal), bytes, sizeof bytes);
        if (received < 0 && errno == EINTR)
            continue;
        if (received > 0) {
            for (ssize_t at = 0; at < received && m_statusBytes < sizeof m_status; ++at)
                m_status[m_statusBytes++] = bytes[at];
            continue;
        }
        ::close(static_cast<int>(m_endSignal));
        m_endSignal = -1;
        // Without the whole status the watcher itself was ended: how the program ended is not known.
        if (m_statusBytes == sizeof m_status) {
            int status = 0;
            std::memcpy(&status, m_status, sizeof status);
            if (WIFEXITED(status))
                m_end = End{true, false, WEXITSTATUS(status)};
            else if (WIFSIGNALED(status))
                m_end = End{true, true, WTERMSIG(status)};
        }
    }
    return true;
}

int startProgram(const std::string& program, const std::vector<std::string>& arguments, StartedProgram* started)
{
    // Everything the child needs is prepared before the fork: after it only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return startErrorCode(errno, program);
    // The program's watcher keeps the writing end open until it has passed on how the program
    // ended; nobody else holds it after the start.
    int endPipe[2] = {-1, -1};
    if (started && ::pipe2(endPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return startErrorCode(error, program);
    }

    // The intermediate child starts the program (or its watcher) and leaves at once, so that one
    // becomes the init process's to collect once it ends.
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        if (started) {
            ::close(endPipe[0]);
            ::close(endPipe[1]);
        }
        return startErrorCode(error, program);
    }
    if (child == 0) {
        ::close(errorPipe[0]);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            writeNumber(errorPipe[1], errno);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);
        if (!started) {
            ::execve(program.c_str(), argv.data(), environ);
            writeNumber(errorPipe[1], errno);
            ::_exit(127);
        }
        // The watcher: it starts the program as its own child, collects it and writes its wait
        // status into the end pipe, which the program itself never holds. It is a copy of this
        // process that lives as long as the program: a signal ends it plainly and never runs this
        // process's handlers, and the program's end reaches it even where this process ignores it.
        ::close(endPipe[0]);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigemptyset(&plain.sa_mask);
        struct sigaction childEnded {};
        ::sigaction(SIGCHLD, &plain, &childEnded);
        for (int number = 1; number < NSIG; ++number) {
            struct sigaction current {};
            if (number != SIGCHLD && ::sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_DFL
                && current.sa_handler != SIG_IGN)
                ::sigaction(number, &plain, nullptr);
        }
        const pid_t watched = ::fork();
        if (watched < 0) {
            writeNumber(errorPipe[1], errno);
            ::_exit(1);
        }
        if (watched == 0) {
            ::sigaction(SIGCHLD, &childEnded, nullptr);
            ::execve(program.c_str(), argv.data(), environ);
            writeNumber(errorPipe[1], errno);
            ::_exit(127);
        }
        // The watcher keeps nothing of this process's open but the end pipe, so a lock this
        // process lets go of is free while the program runs.
        if (endPipe[1] > 0)
            ::close_range(0, static_cast<unsigned>(endPipe[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(endPipe[1]) + 1, ~0U, 0);
        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(watched, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended == watched)
            writeNumber(endPipe[1], status);
        ::_exit(0);
    }

    ::close(errorPipe[1]);
    if (started) {
        ::close(endPipe[1]);
        started->m_endSignal = endPipe[0];
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t received;
    while ((received = ::read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(errorPipe[0]);
    if (received == static_cast<ssize_t>(sizeof error))
        return startErrorCode(error, program);
    return 0;
}

std::string libraryFolder()
{
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved) {
        path = resolved;
        ::free(resolved);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

bool isProgramFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string findCompanionProgram(const std::string& name, const std::vector<std::string>& relativeFolders)
{
    const std::string folder = libraryFolder();
    const std::string beside = folder + "/" + name;
    if (isProgramFile(beside))
        return beside;
    for (const std::string& relative : relativeFolders) {
        const std::string candidate = folder + "/" + relative + "/" + name;
        if (isProgramFile(candidate))
            return candidate;
    }
    return beside;
}

// The registry is the hive file here, exported by the export program.
std::string systemRegistryEditor()
{
    return {};
}

} // namespace platform
