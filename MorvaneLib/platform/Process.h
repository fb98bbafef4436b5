// Starting other programs in the background, and the folder the library was loaded from.
//
// A program is started from its path with an argument vector, never through a shell, in the
// working directory and environment of the caller. The caller does not wait for it, and no
// finished program is left behind as a zombie: the program runs as a grandchild that nobody
// in this process has to collect.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// Start failures in the platform's error codes.
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_ACCESS_DENIED = 5;
constexpr int ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr int ERROR_BAD_FORMAT = 11;
constexpr int ERROR_GEN_FAILURE = 31;

namespace platform {

// A program started in the background that can be waited for. It is the only holder of the
// writing end of a pipe whose reading end this object keeps, so the pipe ends when the program
// does.
class StartedProgram {
public:
    StartedProgram() = default;
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Waits until the program has ended, at most until the deadline; false when it still runs.
    bool waitUntilEnded(std::chrono::steady_clock::time_point deadline);

private:
    friend int startProgram(const std::string&, const std::vector<std::string>&, StartedProgram*);
    int m_endSignal = -1;
};

// Starts the program (a Linux path) with the arguments after its name. Returns 0 once the
// program is running, or the code of a failed start: the program missing 2, its folder
// missing 3, not permitted 5, not a program 11, out of memory 8, anything else 31.
// When started is given, it can wait for the program afterwards.
int startProgram(const std::string& program, const std::vector<std::string>& arguments,
                 StartedProgram* started = nullptr);

// The Linux folder of the binary that holds this code (the shared library, or the program the
// code is compiled into), without a trailing "/"; empty when it cannot be told.
std::string libraryFolder();

// The Linux path of a program that belongs with this code: the first executable file of that
// name in the library's folder or in one of the folders given relative to it; the path in the
// library's folder when there is none.
std::string findCompanionProgram(const std::string& name, const std::vector<std::string>& relativeFolders);

} // namespace platform
