// The progress of `Morvane silent` on standard error, with standard error on a pseudo-terminal
// (one line updated in place) and on a file (one line per step), while standard output holds
// only "\nDone\n".
#include "ProcessNamespace.h"
#include "ProgramRun.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A store whose one package gathers every file of .\Data\ ("*.*"), and that many files of that
// size there. Random bytes keep the packing from being instant.
void writeCorpus(const testsupport::WorkingFolder& folder, int files, std::size_t size, bool random)
{
    folder.write("Morvane Package/Current_Morvane.ini", "[CONFIGURATION]\r\nLocal Directory=.\\Out\\\r\n"
                                                        "Perform FTP=0\r\nPassword Enable=0\r\nComputer Name=NULL\r\n"
                                                        "Registry Field=NULL\r\nUser Defined=PC042\r\n"
                                                        "\r\n[SELECT PACKAGE]\r\n0)Name=Data\r\n");
    folder.write("Morvane Package/Current_Package_Data.ini", "[FILES]\r\n0)Filenum=1\r\n0)Directory=.\\Data\\\r\n"
                                                             "0)FileFormat=*.*\r\n0)Recursive=0\r\n\r\n[REGISTRY]\r\n");
    fs::create_directories(folder.path() / "Data");
    std::mt19937_64 generator(15);
    std::string bytes(size, '\0');
    for (int file = 0; file < files; ++file) {
        if (random) {
            for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
                const std::uint64_t value = generator();
                bytes.replace(at, 8, reinterpret_cast<const char*>(&value), 8);
            }
        }
        std::ofstream out(folder.path() / "Data" / ("part" + std::to_string(file) + ".bin"), std::ios::binary);
        out << bytes;
    }
}

struct TerminalRun {
    int exitCode = -1;
    std::string out;      // standard output, a pipe
    std::string terminal; // what the program wrote to its terminal (standard error)
};

// Runs the built program with "silent", its standard error on a pseudo-terminal, in a process
// namespace of its own where the system allows one (the guard then sees only this run).
TerminalRun runOnTerminal()
{
    TerminalRun run;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return run;
    int outPipe[2];
    if (::pipe(outPipe) != 0)
        return run;
    const std::string program = (testsupport::runtimeFolder() / "Morvane").string();
    std::vector<std::string> argv = testsupport::isolationCommand();
    argv.insert(argv.end(), {program, "silent"});
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::dup2(outPipe[1], 1);
        ::dup2(slave, 2);
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        ::close(master);
        ::close(outPipe[0]);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(slave);
    ::close(outPipe[1]);
    pollfd streams[2] = {{master, POLLIN, 0}, {outPipe[0], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0 && ::poll(streams, 2, -1) > 0) {
        for (int which = 0; which < 2; ++which) {
            if (streams[which].fd < 0 || streams[which].revents == 0)
                continue;
            const ssize_t read = ::read(streams[which].fd, buffer, sizeof buffer);
            if (read > 0) {
                (which == 0 ? run.terminal : run.out).append(buffer, static_cast<std::size_t>(read));
            } else if (read == 0 || errno != EINTR) {
                // The terminal reports EIO once the last writer has closed it.
                ::close(streams[which].fd);
                streams[which].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// The packing shares the line showed, in order.
std::vector<int> packedShares(const std::string& text)
{
    std::vector<int> shares;
    const std::regex packed(R"(packed (\d+)% of )");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), packed); it != std::sregex_iterator(); ++it)
        shares.push_back(std::stoi((*it)[1].str()));
    return shares;
}

void expectOneUpdatingLine(const TerminalRun& run)
{
    EXPECT_EQ(run.out, "\nDone\n");
    // One line, rewritten from its start, then the run's closing line: the only line ends are the
    // one after the last update and the one after the closing line (the terminal turns "\n" into
    // "\r\n").
    EXPECT_EQ(std::count(run.terminal.begin(), run.terminal.end(), '\n'), 2) << run.terminal;
    EXPECT_NE(run.terminal.find("\r\nMorvane silent: exit 0 (completed); archive: "), std::string::npos) << run.terminal;
    EXPECT_TRUE(run.terminal.ends_with("; FTP: NO SERVER; skipped: 0\r\n")) << run.terminal;
    EXPECT_GE(std::count(run.terminal.begin(), run.terminal.end(), '\r'), 4) << run.terminal;
    EXPECT_NE(run.terminal.find("\rRunning... package 1 of 1 (Data), "), std::string::npos) << run.terminal;

    const std::vector<int> shares = packedShares(run.terminal);
    ASSERT_FALSE(shares.empty()) << run.terminal;
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 100);
    EXPECT_GE(std::set<int>(shares.begin(), shares.end()).size(), 3u) << "the packing share did not move on";
    EXPECT_NE(run.terminal.find("\rCompleted., "), std::string::npos) << run.terminal;
}

} // namespace

using SilentProgressProgram = unattendedtest::IsolatedProgramTest;

TEST_F(SilentProgressProgram, OnATerminalOneLineShowsTheStepsFilesBytesAndPackingShare)
{
    testsupport::WorkingFolder folder;
    writeCorpus(folder, 96, 512 * 1024, true);
    const TerminalRun run = runOnTerminal();
    expectOneUpdatingLine(run);
    EXPECT_NE(run.terminal.find("96 files, 48.0 MiB copied"), std::string::npos) << run.terminal;
}

// Labelled heavy: a gigabyte is copied and packed.
TEST_F(SilentProgressProgram, OverAGigabyteTheLineKeepsUpdatingOnTheTerminal)
{
    testsupport::WorkingFolder folder;
    writeCorpus(folder, 64, 16 * 1024 * 1024, false);
    const TerminalRun run = runOnTerminal();
    expectOneUpdatingLine(run);
    EXPECT_NE(run.terminal.find("64 files, 1.0 GiB copied"), std::string::npos) << run.terminal;
}

TEST_F(SilentProgressProgram, AnywhereElseEachStepIsOneLine)
{
    testsupport::WorkingFolder folder;
    writeCorpus(folder, 3, 1000, true);
    const auto result = unattendedtest::runProgram(unattendedtest::ProgramRun{{"silent"}});
    EXPECT_EQ(result.out, "\nDone\n");
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    // The bytes to pack hold the problem report and the summary too, whose size varies.
    const std::regex expected("Running\\.\\.\\., 0 files, 0 B copied\n"
                              "Running\\.\\.\\. package 1 of 1 \\(Data\\), 0 files, 0 B copied\n"
                              "Zip Files, 3 files, 2\\.9 KiB copied\n"
                              "Zip Files, 3 files, 2\\.9 KiB copied, packed 0% of [0-9.]+ KiB\n"
                              "Send files to FTP server, 3 files, 2\\.9 KiB copied, packed 100% of [0-9.]+ KiB\n"
                              "Completed\\., 3 files, 2\\.9 KiB copied, packed 100% of [0-9.]+ KiB\n"
                              "Morvane silent: exit 0 \\(completed\\); archive: C:[^;]*\\.zip; FTP: NO SERVER; skipped: 0\n");
    EXPECT_TRUE(std::regex_match(result.err, expected)) << result.err;
}
