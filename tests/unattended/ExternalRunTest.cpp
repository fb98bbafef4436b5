/*
 * Exercises the library's unattended entry points: runFileCollection, both forms of
 * getFileCollectionStatus, and getFileCollectionOutcome. Every test runs at a fixed test clock of
 * 08:35:13, with TestPause recording and holding pauses. runFileCollection writes a WORKING entry
 * to morvaneStatus.ini and returns a run id; the run then goes on by itself. The tests therefore
 * poll the entry until it reaches the expected code and description. As the tests read it, the
 * status code is 0 while working, 1 when completed, 2 when failed and 3 for an unknown id.
 * FtpTestServer, QuickFtpTimeouts and TmpfsMount supply misbehaving servers and small disks.
 */
#include "Morvane/MorvaneLib.h"
#include "Morvane/MorvaneLibC.h"

#include "FtpTestServer.h"
#include "QuickFtpTimeouts.h"
#include "ReportRecorder.h"
#include "TestClock.h"
#include "TestPause.h"
#include "TmpfsMount.h"
#include "UnattendedStore.h"
#include "WorkingFolder.h"

#include "platform/FtpClient.h"
#include "platform/Pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The source of the run id 083513 and of the folder and archive names PC042_2006_11_16_08_35.
const platform::LocalTime At083513{2006, 11, 16, 8, 35, 13};
const std::filesystem::path StatusFile = "Morvane Package/morvaneStatus.ini";

struct Status {
    int code = -1;
    std::string description;
};

Status statusOf(std::uint32_t runId)
{
    Status status;
    status.code = morvane::getFileCollectionStatus(runId, status.description);
    return status;
}

// Polls the run's entry until it holds code and description; false after a minute without.
bool waitForStatus(std::uint32_t runId, int code, const std::string& description)
{
    // A minute leaves room for a real FTP transfer or timeouts. The loop checks the entry every 10
    // ms.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        const Status status = statusOf(runId);
        if (status.code == code && status.description == description)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct Outcome {
    int found = -1;
    std::string archive;
    std::string ftp;
    // Defaults that no expected value uses (-1 found, 99 skipped), so a field the call left unset
    // fails its comparison.
    std::uint32_t skipped = 99;
};

Outcome outcomeOf(std::uint32_t runId)
{
    Outcome outcome;
    outcome.found = morvane::getFileCollectionOutcome(runId, outcome.archive, outcome.ftp, outcome.skipped);
    return outcome;
}

// The message part of each marked line of the log.
std::vector<std::string> markedLines(const std::string& log)
{
    std::vector<std::string> lines;
    // The marker is 10 characters long, and the search restarts after each one. On a last line
    // with no CRLF, npos minus at takes the rest of the log.
    for (std::size_t at = 0; (at = log.find("  |  ***  ", at)) != std::string::npos;) {
        at += 10;
        lines.push_back(log.substr(at, log.find("\r\n", at) - at));
    }
    return lines;
}

bool anyStartsWith(const std::vector<std::string>& lines, const std::string& start)
{
    // rfind with position 0 matches only at the start, so this is a prefix test.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The working directory for the life of the object.
class WorkingDirectory {
public:
    // Saves the old directory before switching. The destructor restores it even when an ASSERT
    // leaves the test early.
    explicit WorkingDirectory(const std::filesystem::path& path) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

class ExternalRun : public ::testing::Test {
protected:
    testsupport::WorkingFolder folder;
    testsupport::TestPause pauses;
    testsupport::TestClock clock{At083513};
};

TEST_F(ExternalRun, TheRunIdIsTheTimeOfDayAndTheEntryFollowsTheRunToItsEnd)
{
    unattendedtest::writeStore(folder);
    pauses.holdNext();
    std::uint32_t runId = 0;
    // On its own thread because the call blocks in the held pause until release().
    std::thread caller([&] { runId = morvane::runFileCollection("It broke."); });

    // The caller waits in the pause after the new entry, before the run starts.
    pauses.waitUntilHeld();
    // While held, the entry already reads WORKING with an empty description, and the minute's
    // working folder does not exist yet.
    EXPECT_NE(folder.read(StatusFile).find("0)ID=083513\r\n0)STATUS=WORKING\r\n0)DESCRIPTION=\r\n"), std::string::npos);
    EXPECT_FALSE(folder.exists("Out/PC042_2006_11_16_08_35"));
    pauses.release();
    caller.join();

    // The id is the time of day read as a number: 08:35:13 gives 83513. The first pause recorded
    // is the 2000 ms one in which the caller was held.
    EXPECT_EQ(runId, 83513u);
    EXPECT_EQ(pauses.pauses().front(), 2000ms);
    ASSERT_TRUE(waitForStatus(83513, 1, "Completed."));
    // The working folder of the minute is gone again once the run has completed.
    EXPECT_FALSE(folder.exists("Out/PC042_2006_11_16_08_35"));
}

TEST_F(ExternalRun, ARunThatCannotStartIsReportedAsFailedWithItsMessage)
{
    using Setup = std::function<void(const testsupport::WorkingFolder&)>;
    struct Case {
        const char* name;
        Setup setup;
        int code;
        const char* description;
    };
    const std::vector<Case> cases = {
        {"no machine ID",
         [](const auto& f) {
             unattendedtest::writeStore(f);
             f.write("Morvane Package/Current_Morvane.ini", "[CONFIGURATION]\r\nLocal Directory=.\\Out\\\r\n");
         },
         2, "A unique machine ID is required."},
        {"no package",
         [](const auto& f) {
             unattendedtest::writeStore(f);
             std::filesystem::remove(f.path() / "Morvane Package/Current_Package_Logs.ini");
         },
         2, "No packages are available."},
        {"no settings at all", [](const auto&) {}, 2, "Missing or invalid File config."},
        {"only the default settings: restored, then collected",
         [](const auto& f) { unattendedtest::writeStore(f, {.currentSettings = false}); }, 1, "Completed."},
    };
    // Each case gets a fresh folder and an empty "Morvane Package", so that only its own setup
    // decides the outcome.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder caseFolder;
        std::filesystem::create_directory("Morvane Package");
        c.setup(caseFolder);

        // The clock stays fixed, so every case gets the same id; the entry polled belongs to that
        // case's folder.
        ASSERT_EQ(morvane::runFileCollection("It broke."), 83513u);
        EXPECT_TRUE(waitForStatus(83513, c.code, c.description));
    }
}

TEST_F(ExternalRun, NothingStartsWhileTheWorkingFolderOfTheMinuteExists)
{
    unattendedtest::writeStore(folder);
    // A working folder for 08:35 already exists, so runFileCollection returns 0. It writes no
    // entry, no pause and no log.
    std::filesystem::create_directories("Out/PC042_2006_11_16_08_35");

    EXPECT_EQ(morvane::runFileCollection("It broke."), 0u);

    EXPECT_FALSE(folder.exists(StatusFile));
    EXPECT_TRUE(pauses.pauses().empty());
    EXPECT_FALSE(folder.exists("MorvaneLog.txt"));
}

// While the program window exists it receives the reports, and the entry stays as it was written.
TEST_F(ExternalRun, WhileTheWindowExistsTheEntryStaysWorking)
{
    unattendedtest::writeStore(folder);
    // Stands in for the program window and collects the reports sent to it.
    testsupport::ReportRecorder window;

    ASSERT_EQ(morvane::runFileCollection("It broke."), 83513u);

    ASSERT_TRUE(window.waitFor("Completed."));
    // Code 0 with an empty description is the WORKING entry exactly as it was first written.
    const Status status = statusOf(83513);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.description, "");
}

TEST_F(ExternalRun, AnUnattendedRunOfTheProgramLeavesTheEntriesOfOtherRunsAlone)
{
    unattendedtest::writeStore(folder);
    folder.write(StatusFile, "[Statusmorvane]\r\n0)ID=070000\r\n0)STATUS=WORKING\r\n0)DESCRIPTION=Zip Files\r\n");
    const std::string before = folder.read(StatusFile);

    // Runs the collection directly in silent mode. The log shows it completed, while the
    // byte-for-byte comparison shows the other run's entry untouched.
    morvane::funcMorvaneLib("Files collected in silent mode", "", "2006_11_16_08_35", 1);

    EXPECT_NE(folder.read("MorvaneLog.txt").find("Completed."), std::string::npos);
    EXPECT_EQ(folder.read(StatusFile), before);
}

TEST_F(ExternalRun, ThePlainStatusCallCopiesAtMost254BytesAndTakesNoBuffer)
{
    struct Case {
        const char* name;
        std::string description;
        std::string copied;
    };
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    for (int i = 0; i < 100; ++i)
        euros += euro;
    const Case cases[] = {
        {"a short text, whole", "Zip Files", "Zip Files"},
        // The description is read with room for 254, its NUL included.
        {"253 bytes, whole", std::string(253, 'x'), std::string(253, 'x')},
        {"a longer text, its first 253 bytes", std::string(300, 'x'), std::string(253, 'x')},
        // 84 whole characters are 252 bytes; the 85th would end at byte 255.
        {"never inside a UTF-8 character", euros, euros.substr(0, 252)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(StatusFile, "[Statusmorvane]\r\n0)ID=083513\r\n0)STATUS=FAIL\r\n0)DESCRIPTION=" + c.description + "\r\n");
        char buffer[300];
        // The '#' fill shows any byte written past the terminator.
        std::fill(std::begin(buffer), std::end(buffer), '#');

        EXPECT_EQ(::getFileCollectionStatus(83513, buffer), 2);
        EXPECT_EQ(std::string(buffer), c.copied);
        // Only the copied text and its NUL are written; the next byte keeps its '#'.
        EXPECT_EQ(buffer[c.copied.size() + 1], '#');
    }

    // A null buffer is accepted and the status code still comes back.
    EXPECT_EQ(::getFileCollectionStatus(83513, nullptr), 2);
    char buffer[300];
    // An unknown id gives 3 and an empty string in the buffer.
    EXPECT_EQ(::getFileCollectionStatus(1, buffer), 3);
    EXPECT_STREQ(buffer, "");
}

// Each misbehaving server fails the transfer with the client's reason in an "FTP ERROR !!!"
// line; the entry completes with FTP "FAILED", and what the server kept of the archive is
// deleted where the server allows it.
TEST_F(ExternalRun, EveryFailedTransferIsLoggedWithItsReasonAndWhatTheServerKeptIsDeleted)
{
    struct Case {
        const char* name;
        testsupport::FtpTestServer::Options server;
        bool partialStays;
    };
    // Starts from default server options and applies one change, so each case differs in a single
    // way.
    const auto with = [](void (*adjust)(testsupport::FtpTestServer::Options&)) {
        testsupport::FtpTestServer::Options options;
        adjust(options);
        return options;
    };
    const std::vector<Case> cases = {
        {"data connection reset after 200 KB", with([](auto& o) { o.resetDataAfter = 200 * 1024; }), false},
        {"data connection reset, DELE refused",
         with([](auto& o) {
             o.resetDataAfter = 200 * 1024;
             o.refuseDelete = true;
         }),
         true},
        {"a wrong SIZE answer", with([](auto& o) { o.sizeOffset = -1000; }), false},
        {"no SIZE answer at all", with([](auto& o) { o.unansweredSize = true; }), false},
        {"no final 226", with([](auto& o) { o.noFinalReply = true; }), false},
        {"the upload is answered 451", with([](auto& o) { o.unconfirmedUploads = true; }), false},
    };
    // Short client timeouts, so the stalled-server cases (no SIZE, no 226) end quickly.
    const testsupport::QuickFtpTimeouts timeouts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder caseFolder;
        testsupport::FtpTestServer server(c.server);
        std::filesystem::create_directories(server.root() / "incoming");
        unattendedtest::writeStore(caseFolder, {.ftpHost = server.address()});
        // 400 KB of incompressible data keeps the archive above the 200 KB point where the data
        // connection is reset.
        caseFolder.write("Logs/big.log", unattendedtest::incompressibleBytes(400 * 1024));

        ASSERT_EQ(morvane::runFileCollection("It broke."), 83513u);
        ASSERT_TRUE(waitForStatus(83513, 1, "Completed."));

        const auto errors = markedLines(caseFolder.read("MorvaneLog.txt"));
        ASSERT_TRUE(anyStartsWith(errors, "FTP ERROR !!!  ")) << ::testing::PrintToString(errors);
        for (const std::string& line : errors)
            EXPECT_GT(line.size(), std::string("FTP ERROR !!!   ").size()) << "a line without its reason";
        const Outcome outcome = outcomeOf(83513);
        EXPECT_EQ(outcome.found, 1);
        EXPECT_EQ(outcome.ftp, "FAILED");
        // Only the last 30 characters are compared: "Out\" plus the 26-character archive name.
        EXPECT_EQ(outcome.archive.substr(outcome.archive.size() - 30), "Out\\PC042_2006_11_16_08_35.zip");
        EXPECT_EQ(outcome.skipped, 0u);
        // The partial upload stays on the server only when DELE is refused, and only then is the
        // could-not-delete line logged.
        EXPECT_EQ(std::filesystem::exists(server.root() / "incoming/PC042_2006_11_16_08_35.zip"), c.partialStays);
        EXPECT_EQ(anyStartsWith(errors, "The part of 'PC042_2006_11_16_08_35.zip' the FTP server may hold could not"),
                  c.partialStays);
    }
}

TEST_F(ExternalRun, TheOutcomeOfARunNamesItsArchiveItsTransferAndItsSkippedFiles)
{
    const testsupport::QuickFtpTimeouts timeouts;
    testsupport::FtpTestServer server;
    std::filesystem::create_directories(server.root() / "incoming");
    unattendedtest::writeStore(folder, {.ftpHost = server.address()});

    ASSERT_EQ(morvane::runFileCollection("It broke."), 83513u);
    ASSERT_TRUE(waitForStatus(83513, 1, "Completed."));

    const Outcome outcome = outcomeOf(83513);
    EXPECT_EQ(outcome.found, 1);
    EXPECT_EQ(outcome.archive, unattendedtest::windowsFolderText(folder.path() / "Out") + "PC042_2006_11_16_08_35.zip");
    EXPECT_EQ(outcome.ftp, "SENT");
    EXPECT_EQ(outcome.skipped, 0u);
    EXPECT_NE(folder.read(StatusFile).find("0)DESCRIPTION=Completed.\r\n0)ARCHIVE=" + outcome.archive
                                           + "\r\n0)FTP=SENT\r\n0)SKIPPED=0\r\n"),
              std::string::npos)
        << folder.read(StatusFile);
    // No run 83514 exists, so found is 0.
    EXPECT_EQ(outcomeOf(83514).found, 0);
}

// The files go to a small disk: first one file too large for it, then an archive too large.
TEST_F(ExternalRun, AFullDiskShowsInTheEntryAndABrokenArchiveIsNeverSent)
{
    struct Case {
        const char* name;
        std::size_t bigFile;
        int code;
        std::uint32_t skipped;
        const char* ftp;
        bool archive;
    };
    // The disk is 1 MB. A 3 MB file cannot even be copied, so it is skipped and the rest is still
    // archived and sent. A 700 KB copy fits, but the copy plus its archive does not, so packing
    // fails.
    const std::vector<Case> cases = {
        {"full while gathering", 3 * 1024 * 1024, 1, 1, "SENT", true},
        {"full while packing", 700 * 1024, 2, 0, "NOT SENT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder caseFolder;
        const testsupport::TmpfsMount disk(caseFolder.path() / "Out", 1024 * 1024);
        // Without a mounted tmpfs nothing here could fill up, so the case is skipped with the
        // mount's reason.
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason();
        testsupport::FtpTestServer server;
        std::filesystem::create_directories(server.root() / "incoming");
        unattendedtest::writeStore(caseFolder, {.ftpHost = server.address()});
        caseFolder.write("Logs/big.log", unattendedtest::incompressibleBytes(c.bigFile));

        ASSERT_EQ(morvane::runFileCollection("It broke."), 83513u);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        Status status;
        // Polls until the code leaves 0. The packing case ends in 2 without "Completed.", so
        // waitForStatus cannot be used.
        while ((status = statusOf(83513)).code == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);

        const std::string archive = unattendedtest::windowsFolderText(caseFolder.path() / "Out") + "PC042_2006_11_16_08_35.zip";
        const std::string workFolder = unattendedtest::windowsFolderText(caseFolder.path() / "Out") + "PC042_2006_11_16_08_35";
        const auto errors = markedLines(caseFolder.read("MorvaneLog.txt"));
        EXPECT_EQ(status.code, c.code);
        const Outcome outcome = outcomeOf(83513);
        EXPECT_EQ(outcome.skipped, c.skipped);
        EXPECT_EQ(outcome.ftp, c.ftp);
        EXPECT_EQ(outcome.archive, c.archive ? archive : "");
        EXPECT_EQ(anyStartsWith(errors, "File '" + unattendedtest::windowsFolderText(caseFolder.path() / "Logs")
                                            + "big.log' could not be copied into package 'Logs': writing the copy: "
                                              "No space left on device"),
                  c.skipped == 1)
            << ::testing::PrintToString(errors);
        if (c.archive) {
            EXPECT_EQ(status.description, "Completed.");
            EXPECT_TRUE(std::filesystem::exists(server.root() / "incoming/PC042_2006_11_16_08_35.zip"));
        } else {
            EXPECT_EQ(status.description.rfind("ZIP ERROR !!!  Archive '" + archive + "' could not be written whole (result 0x", 0), 0u)
                << status.description;
            EXPECT_TRUE(anyStartsWith(errors, "Archive '" + archive + "' is not sent to the FTP server"));
            EXPECT_TRUE(std::filesystem::is_empty(server.root() / "incoming"));
            // After a failed archive, the gathered copy stays in the working folder.
            EXPECT_TRUE(caseFolder.exists("Out/PC042_2006_11_16_08_35/Logs/big.log"));
        }
    }
}

// The disk of the working directory fills up after the archive is sent: the final status still
// reaches the entry, written over the old file in the space it holds.
TEST_F(ExternalRun, TheFinalStatusIsWrittenWhenTheDiskIsFull)
{
    // A 256 KB disk serves as the working directory, while "Local Directory" points the archive to
    // Out outside it.
    const testsupport::TmpfsMount disk(folder.path() / "small", 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const WorkingDirectory inDisk(disk.path());
    testsupport::WorkingFolder store;
    unattendedtest::writeStore(store, {.localDirectory = unattendedtest::windowsFolderText(folder.path() / "Out")});
    for (const char* part : {"Morvane Package", "Logs", "MorvaneRegistry.reg"})
        std::filesystem::copy(store.path() / part, disk.path() / part, std::filesystem::copy_options::recursive);
    // Makes the small disk current again after the store folder was created, so the run reads the
    // copies placed on it.
    std::filesystem::current_path(disk.path());

    // Fills the disk during the 1000 ms pause, leaving no free space for the later log and status
    // writes. The test expects FTP to end as FAILED.
    const platform::PauseHandler previous = platform::setPauseHandler([&](std::chrono::milliseconds duration) {
        if (duration == 1000ms)
            disk.fill();
    });
    const std::uint32_t runId = morvane::runFileCollection("It broke.");
    const bool completed = waitForStatus(runId, 1, "Completed.");
    // Restored before any ASSERT, so a failure cannot leave the filling handler installed for
    // later tests.
    platform::setPauseHandler(previous);

    ASSERT_EQ(runId, 83513u);
    EXPECT_TRUE(completed);
    // The log lies on the small disk. It is read in binary so the CRLF line ends that markedLines
    // needs stay intact.
    std::ifstream logFile(disk.path() / "MorvaneLog.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(anyStartsWith(markedLines(text), "The status file '" + unattendedtest::windowsFolderText(disk.path())
                                                   + "Morvane Package\\morvaneStatus.ini' could not be replaced"))
        << text;
    EXPECT_EQ(outcomeOf(runId).ftp, "FAILED");
}

} // namespace
