// Starting other programs in the background, and the folder the library was loaded from.
//
// A program is started from its path with an argument vector, never through a shell, in the
// working directory and environment of the caller. The caller does not wait for it, and no
// finished program is left behind as a zombie: the program runs as a grandchild that nobody
// in this process has to collect (on Windows, a process whose handle is closed unless it is
// waited for). A program that is to be waited for gets a watcher of its own on Linux, outside
// this process too, that collects it and passes on how it ended. Paths are the platform's own:
// Linux paths here, Windows paths on Windows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Start failures in the platform's error codes.
namespace startError {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int NotEnoughMemory = 8;
constexpr int BadFormat = 11;
constexpr int GenFailure = 31;
} // namespace startError

namespace platform {

// A program started in the background that can be waited for. On Linux its watcher is the only holder
// of the writing end of a pipe whose reading end this object keeps: it writes the program's wait
// status there once the program has ended, and the pipe ends with the watcher.
class StartedProgram {
public:
    // How the program ended.
    struct End {
        bool known = false;     // false while it runs, or when its end could not be told
        bool signalled = false; // ended by a signal rather than by exiting
        int code = 0;           // the exit code, or the number of the signal
    };

    StartedProgram() = default;
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Waits until the program has ended, at most until the deadline; false when it still runs.
    bool waitUntilEnded(std::chrono::steady_clock::time_point deadline);

    // How the program ended, once waitUntilEnded has returned true.
    const End& end() const { return m_end; }

private:
    friend int startProgram(const std::string&, const std::vector<std::string>&, StartedProgram*);
    // The reading end of the end pipe on Linux; the process handle on Windows.
    std::intptr_t m_endSignal = -1;
    unsigned char m_status[sizeof(int)] = {};
    std::size_t m_statusBytes = 0;
    End m_end;
};

// Starts the program (the platform's path) with the arguments after its name. Returns 0 once the
// program is running, or the code of a failed start: the program missing 2, its folder
// missing 3, not permitted 5, not a program 11, out of memory 8, anything else 31.
// When started is given, it can wait for the program afterwards.
int startProgram(const std::string& program, const std::vector<std::string>& arguments,
                 StartedProgram* started = nullptr);

// The folder of the binary that holds this code (the shared library, or the program the
// code is compiled into), without a trailing separator; empty when it cannot be told.
std::string libraryFolder();

// The path of a program that belongs with this code: the first executable file of that
// name in the library's folder or in one of the folders given relative to it; the path in the
// library's folder when there is none.
std::string findCompanionProgram(const std::string& name, const std::vector<std::string>& relativeFolders);

// The system's own registry editor, which exports keys of a registry the system keeps
// ("regedit /e file key"); empty where there is none and the export program reads the hive.
std::string systemRegistryEditor();

} // namespace platform
