// The built program, run in a temporary working folder with a store, fixture files and a hive
// of its own.
#include "FtpTestServer.h"
#include "ProgramRun.h"
#include "TmpfsMount.h"
#include "UnattendedStore.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

using unattendedtest::ProgramRun;
using unattendedtest::runProgram;
using unattendedtest::sleeperNamed;

namespace {

const std::string Refused = "\n Missing or invalid value argument for morvane. \n";
const std::regex PlainAlreadyRunning(R"(\d\d/\d\d/\d\d  \d\d:\d\d:\d\d  \|  Morvane is already running\r\n)");

// The last line a run wrote on standard error, its closing line (progress lines come before).
std::string closingLineOf(const std::string& err)
{
    if (err.empty() || err.back() != '\n')
        return err;
    const auto start = err.rfind('\n', err.size() - 2);
    return start == std::string::npos ? err : err.substr(start + 1);
}

// The archives of the output folder.
std::vector<std::filesystem::path> archives()
{
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("Out", ignored)) {
        if (entry.path().extension() == ".zip")
            found.push_back(entry.path());
    }
    return found;
}

// The entry names of an archive, as an independent reader lists them.
std::vector<std::string> archiveNames(const std::filesystem::path& archive)
{
    const char* python = std::getenv("MORVANE_TEST_PYTHON");
    const auto listing = unattendedtest::runCaptured(
        {python ? python : "/usr/bin/python3", "-c",
         "import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", archive.string()});
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    std::vector<std::string> names;
    std::size_t begin = 0;
    for (std::size_t end; (end = listing.out.find('\n', begin)) != std::string::npos; begin = end + 1)
        names.push_back(listing.out.substr(begin, end - begin));
    return names;
}

bool anyEndsWith(const std::vector<std::string>& names, const std::string& ending)
{
    for (const std::string& name : names) {
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An FTP server for the runs of one test, with the folder "incoming" of the store's target.
class Server {
public:
    Server() { std::filesystem::create_directories(ftp.root() / "incoming"); }

    unattendedtest::StoreOptions store(bool registryRule = false) const
    {
        return {.ftpHost = ftp.address(), .registryRule = registryRule};
    }
    std::filesystem::path uploaded(const std::filesystem::path& archive) const
    {
        return ftp.root() / "incoming" / archive.filename();
    }

private:
    testsupport::FtpTestServer ftp;
};

// A silent run went through: "Done", one archive holding the fixture and sent to the server
// although the settings do not ask for a transfer, the working folder gone, and no status
// entry, since the run has no status ID.
void expectCollected(const unattendedtest::RunResult& result, const testsupport::WorkingFolder& folder,
                     const Server& server, bool registryRule = false)
{
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "\nDone\n");
    EXPECT_NE(folder.read("MorvaneLog.txt").find("Completed."), std::string::npos);
    const auto found = archives();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(closingLineOf(result.err), "Morvane silent: exit 0 (completed); archive: "
                              + unattendedtest::windowsFolderText(folder.path() / "Out") + found[0].filename().string()
                              + "; FTP: SENT; skipped: 0\n");
    EXPECT_TRUE(std::regex_match(found[0].filename().string(), std::regex(R"(PC042_20\d\d_\d\d_\d\d_\d\d_\d\d\.zip)")))
        << found[0];
    const auto names = archiveNames(found[0]);
    EXPECT_TRUE(anyEndsWith(names, "app.log")) << ::testing::PrintToString(names);
    EXPECT_TRUE(anyEndsWith(names, found[0].stem().string() + ".txt")) << ::testing::PrintToString(names);
    EXPECT_EQ(anyEndsWith(names, ".reg"), registryRule) << ::testing::PrintToString(names);
    EXPECT_EQ(bytesOf(server.uploaded(found[0])), bytesOf(found[0]));
    EXPECT_FALSE(folder.exists("Out/" + found[0].stem().string()));
    EXPECT_FALSE(folder.exists("Morvane Package/morvaneStatus.ini"));
}

using UnattendedProgram = unattendedtest::IsolatedProgramTest;

TEST_F(UnattendedProgram, TheWordSilentInAnyLetterCaseCollectsWithoutADisplay)
{
    struct Case {
        std::vector<std::string> arguments;
        bool registryRule;
    };
    const std::vector<Case> cases = {{{"silent"}, true}, {{"SiLeNt"}, false}, {{"    silent"}, false}};
    const Server server;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        testsupport::WorkingFolder folder;
        unattendedtest::writeStore(folder, server.store(c.registryRule));

        const auto result = runProgram({.arguments = c.arguments});

        expectCollected(result, folder, server, c.registryRule);
    }
}

TEST_F(UnattendedProgram, AnyOtherCommandLineIsRefused)
{
    const std::vector<std::vector<std::string>> cases = {{"-silent"}, {"/silent"}, {"silent", "x"}, {"silent "}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        testsupport::WorkingFolder folder;
        unattendedtest::writeStore(folder);

        const auto result = runProgram({.arguments = arguments});

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, Refused);
        EXPECT_NE(result.err.find(Refused), std::string::npos);
        EXPECT_TRUE(std::regex_match(folder.read("MorvaneLog.txt"),
                                     std::regex(R"(\d\d/\d\d/\d\d  \d\d:\d\d:\d\d  \|  \*\*\*  Missing or invalid value argument for morvane\.\r\n)")))
            << folder.read("MorvaneLog.txt");
        EXPECT_FALSE(folder.exists("Out"));
    }
}

TEST_F(UnattendedProgram, AnEmptyCommandLineWithoutADisplayWritesNothingToStandardOutput)
{
    testsupport::WorkingFolder folder;
    unattendedtest::writeStore(folder);

    const auto result = runProgram({});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(folder.exists("Out"));
}

TEST_F(UnattendedProgram, AnotherProcessNamedMorvaneKeepsTheRunFromCollecting)
{
    for (const std::string name : {"Morvane", "MORVANE", "morvane"}) {
        SCOPED_TRACE(name);
        testsupport::WorkingFolder folder;
        unattendedtest::writeStore(folder);
        const auto other = sleeperNamed(folder.path() / "elsewhere", name);

        const auto result = runProgram({.arguments = {"silent"}, .companions = {other}});

        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Morvane is already running\n");
        EXPECT_TRUE(std::regex_match(folder.read("MorvaneLog.txt"), PlainAlreadyRunning)) << folder.read("MorvaneLog.txt");
        EXPECT_FALSE(folder.exists("Out"));
    }
}

// The guard ends the program before the command line is looked at; without a display its
// warning goes to standard error.
TEST_F(UnattendedProgram, ASecondCopyWithAnInvalidArgumentOnlyWarns)
{
    testsupport::WorkingFolder folder;
    unattendedtest::writeStore(folder);
    const auto other = sleeperNamed(folder.path() / "elsewhere", "Morvane");

    const auto result = runProgram({.arguments = {"-silent"}, .companions = {other}});

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Morvane is already running"), std::string::npos) << result.err;
    EXPECT_TRUE(std::regex_match(folder.read("MorvaneLog.txt"), PlainAlreadyRunning)) << folder.read("MorvaneLog.txt");
}

TEST_F(UnattendedProgram, ProcessesUnderOtherNamesAreNotCounted)
{
    const Server server;
    {
        SCOPED_TRACE("stand-ins whose names only resemble the program's");
        testsupport::WorkingFolder folder;
        unattendedtest::writeStore(folder, server.store());
        const auto elsewhere = folder.path() / "elsewhere";

        const auto result = runProgram({.arguments = {"silent"},
                                        .companions = {sleeperNamed(elsewhere, "Morvane.exe"),
                                                       sleeperNamed(elsewhere, "MorvaneCopy"),
                                                       sleeperNamed(elsewhere, "xMorvane")}});

        expectCollected(result, folder, server);
    }
    {
        SCOPED_TRACE("a copy of the program under another name, beside a process named Morvane");
        testsupport::WorkingFolder folder;
        unattendedtest::writeStore(folder, server.store());
        const auto copy = folder.path() / "elsewhere" / "Collector";
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(testsupport::runtimeFolder() / "Morvane", copy);

        const auto result = runProgram({.arguments = {"silent"},
                                        .program = copy,
                                        .companions = {sleeperNamed(folder.path() / "other", "Morvane")}});

        expectCollected(result, folder, server);
    }
}

// The closing line of a run that ended on its minute's archive, with the exit status.
std::string closingLine(int status, const std::string& meaning, const std::string& archive, const std::string& ftp,
                        int skipped)
{
    return "Morvane silent: exit " + std::to_string(status) + " (" + meaning + "); archive: " + archive
           + "; FTP: " + ftp + "; skipped: " + std::to_string(skipped) + "\n";
}

TEST_F(UnattendedProgram, ARunThatStopsEarlyOrCannotSendExitsWithItsOwnStatus)
{
    using Setup = std::function<void(const testsupport::WorkingFolder&)>;
    struct Case {
        const char* name;
        Setup setup;
        int status;
        const char* meaning;
        const char* ftp;
        bool archive;
    };
    const std::vector<Case> cases = {
        {"no settings", [](const auto& f) { std::filesystem::create_directories(f.path() / "Morvane Package"); }, 3,
         "no settings", "NOT SENT", false},
        {"no machine ID",
         [](const auto& f) {
             unattendedtest::writeStore(f);
             f.write("Morvane Package/Current_Morvane.ini", "[CONFIGURATION]\r\nLocal Directory=.\\Out\\\r\n");
         },
         4, "no machine ID", "NOT SENT", false},
        {"no packages",
         [](const auto& f) {
             unattendedtest::writeStore(f);
             std::filesystem::remove(f.path() / "Morvane Package/Current_Package_Logs.ini");
         },
         5, "no packages", "NOT SENT", false},
        {"transfer to a server that is not there", [](const auto& f) { unattendedtest::writeStore(f); }, 8,
         "transfer failed", "FAILED", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder folder;
        c.setup(folder);

        const auto result = runProgram({.arguments = {"silent"}});

        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_EQ(result.out, "\nDone\n");
        const auto found = archives();
        ASSERT_EQ(found.size(), c.archive ? 1u : 0u);
        const std::string archive =
            c.archive ? unattendedtest::windowsFolderText(folder.path() / "Out") + found[0].filename().string() : "(none)";
        EXPECT_EQ(closingLineOf(result.err), closingLine(c.status, c.meaning, archive, c.ftp, 0));
    }
}

// A small disk as the output folder: one file too large for it is skipped and the rest sent
// (6); an archive too large for it is never sent (7).
TEST_F(UnattendedProgram, AFullDiskEndsWithFilesSkippedOrArchiveNotWritten)
{
    struct Case {
        const char* name;
        std::size_t bigFile;
        int status;
        const char* meaning;
        const char* ftp;
        int skipped;
    };
    const std::vector<Case> cases = {
        {"full while gathering", 3 * 1024 * 1024, 6, "files skipped", "SENT", 1},
        {"full while packing", 700 * 1024, 7, "archive not written whole", "NOT SENT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder folder;
        const testsupport::TmpfsMount disk(folder.path() / "Out", 1024 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason();
        const Server server;
        unattendedtest::writeStore(folder, server.store());
        folder.write("Logs/big.log", unattendedtest::incompressibleBytes(c.bigFile));

        const auto result = runProgram({.arguments = {"silent"}});

        EXPECT_EQ(result.exitCode, c.status);
        // The run's working folder is gone when the archive was sent, and kept when it was not.
        std::filesystem::path workFolder;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Out")) {
            if (entry.path().filename().string().rfind("PC042_", 0) == 0)
                workFolder = entry.path().parent_path() / entry.path().stem();
        }
        ASSERT_FALSE(workFolder.empty());
        const auto found = archives();
        ASSERT_EQ(found.size(), c.status == 6 ? 1u : 0u);
        const std::string archive =
            unattendedtest::windowsFolderText(folder.path() / "Out") + workFolder.filename().string() + ".zip";
        const std::string log = folder.read("MorvaneLog.txt");
        const bool skippedLine =
            log.find("|  ***  File '" + unattendedtest::windowsFolderText(folder.path() / "Logs")
                     + "big.log' could not be copied into package 'Logs': writing the copy: No space left on device")
            != std::string::npos;
        EXPECT_EQ(skippedLine, c.skipped == 1) << log;
        if (c.status == 6) {
            EXPECT_EQ(closingLineOf(result.err), closingLine(6, c.meaning, archive, c.ftp, 1));
            EXPECT_EQ(bytesOf(server.uploaded(found[0])), bytesOf(found[0]));
        } else {
            EXPECT_EQ(closingLineOf(result.err), closingLine(7, c.meaning, "(none)", c.ftp, 0));
            EXPECT_NE(log.find("|  ***  ZIP ERROR !!!  Archive '" + archive + "' could not be written whole"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("|  ***  Archive '" + archive + "' is not sent to the FTP server"), std::string::npos);
            EXPECT_TRUE(std::filesystem::is_empty(server.uploaded(workFolder).parent_path()));
            EXPECT_TRUE(std::filesystem::exists(workFolder / "Logs/big.log"));
        }
    }
}

// Interrupted in the pause after its registry export, the run stops at once: a marked line
// names the signal and the working folder it keeps, and the status is 9.
TEST_F(UnattendedProgram, AnInterruptedRunStopsAtOnceKeepingItsWorkingFolder)
{
    for (const std::string signal : {"INT", "TERM", "HUP"}) {
        SCOPED_TRACE(signal);
        testsupport::WorkingFolder folder;
        unattendedtest::writeStore(folder, {.registryRule = true});

        const auto result = runProgram(
            {.arguments = {"silent"}, .interruptWith = signal, .interruptOnce = folder.path() / "MorvaneLog.txt"});

        EXPECT_EQ(result.exitCode, 9);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(closingLineOf(result.err), closingLine(9, "interrupted by SIG" + signal, "(none)", "NOT SENT", 0));
        EXPECT_TRUE(archives().empty());
        std::vector<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Out"))
            kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(kept[0] / (kept[0].filename().string() + ".txt")));
        const std::string log = folder.read("MorvaneLog.txt");
        EXPECT_NE(log.find("|  ***  Morvane silent interrupted by SIG" + signal + ": the run stops here; its working folder '"
                           + unattendedtest::windowsFolderText(kept[0]).substr(0, unattendedtest::windowsFolderText(kept[0]).size() - 1)
                           + "' is kept\r\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Completed."), std::string::npos);
    }
}

} // namespace
