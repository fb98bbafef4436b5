/*
 * Drives CollectionEngine::transferArchive against a local FtpTestServer. It checks the return
 * value (1 when uploaded, 0 when failed), the bytes that reach the server, the error lines in
 * MorvaneLog.txt, the boxes ScriptedMessageBox records and the pauses TestPause records. Before
 * each call, the settings file is rewritten through writeSettings, and the engine reads FTP Path
 * and FTP Server from it. Many cases repeat one transfer unattended and attended, and boxes appear
 * only on the attended runs. Server behaviour varies through FtpTestServer::Options, with a new
 * server built per case where needed.
 */
#include "EngineState.h"
#include "FtpTestServer.h"
#include "QuickFtpTimeouts.h"
#include "ScriptedMessageBox.h"
#include "TestPause.h"
#include "UnderWine.h"
#include "WorkingFolder.h"

#include "engine/CollectionEngine.h"
#include "platform/MessageBox.h"
#include "store/PackageStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using testsupport::FtpTestServer;

namespace {

// These are 5004 pattern bytes followed by CR LF LF. Any line-end conversion in the transfer
// changes them, so the exact comparison fails.
const std::string archiveBytes = [] {
    std::string bytes = "PK\x03\x04";
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>(i * 31 & 0xFF);
    return bytes + "\r\n\n";
}();

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drops a trailing '\r' so that lines written with CRLF compare equal to expected text without
// one.
std::vector<std::string> logLines()
{
    std::vector<std::string> lines;
    std::istringstream in(readFile("MorvaneLog.txt"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The message part of each error line of the log.
std::vector<std::string> errorLines()
{
    std::vector<std::string> errors;
    for (const std::string& line : logLines()) {
        // Eight is the marker's length, so the message begins right after it.
        const auto marker = line.find("|  ***  ");
        if (marker != std::string::npos)
            errors.push_back(line.substr(marker + 8));
    }
    return errors;
}

class FtpTransfer : public ::testing::Test {
protected:
    // Unlike the TLS fixture, unattended is not set here; each test sets it before its transfers.
    FtpTransfer()
    {
        state.machineId() = "PC1";
        state.problemTime() = "2024_01_02_03_04";
        state.settingsPath() = engine.store().CurrentSettingsPath();
        folder.write("Morvane Output/PC1_2024_01_02_03_04.zip", archiveBytes);
    }

    // The settings file with the two FTP keys (an empty value leaves the key out).
    void writeSettings(const std::string& ftpPath, const std::string& ftpServer)
    {
        std::string text = "[CONFIGURATION]\r\nLocal Directory=.\\Morvane Output\\\r\nPerform FTP=1\r\n";
        if (!ftpPath.empty())
            text += "FTP Path=" + ftpPath + "\r\n";
        if (!ftpServer.empty())
            text += "FTP Server=" + ftpServer + "\r\n";
        folder.write("Morvane Package/Current_Morvane.ini", text);
    }

    // This is where the archive lands on the fixture's own server. Tests that start their own
    // server build the path from that server's root instead.
    std::filesystem::path uploaded(const std::string& remoteFolder) const
    {
        return server.root() / remoteFolder / "PC1_2024_01_02_03_04.zip";
    }

    // Declared first, so the shortened time-outs are in place before server and engine are
    // constructed, and they outlive both.
    const testsupport::QuickFtpTimeouts timeouts;
    testsupport::WorkingFolder folder;
    testsupport::TestPause pauses;
    testsupport::ScriptedMessageBox boxes;
    FtpTestServer server;
    CollectionEngine engine;
    EngineState state{engine};
    std::string archivePath = ".\\Morvane Output\\PC1_2024_01_02_03_04.zip";
};

TEST_F(FtpTransfer, UploadsTheArchiveIntoTheFolderTheTargetNames)
{
    struct Case {
        const char* name;
        std::string ftpPath;
        std::string ftpServer;
        std::string expectedFolder;
    };
    const std::string host = server.address();
    // Traced: FTP Server host\incoming goes under Output, and host\incoming\b still uses only
    // incoming. FTP Path host\a\b enters a, then b, from the top. When both are set, the FTP Path
    // value decides and gives a.
    const Case cases[] = {
        {"server mode goes through Output", "", host + "\\incoming", "Output/incoming"},
        {"path mode walks every folder and leaves Output alone", host + "\\a\\b", "", "a/b"},
        {"path mode wins over server mode", host + "\\a", host + "\\incoming", "a"},
        {"server mode takes only the first folder", "", host + "\\incoming\\b", "Output/incoming"},
        {"blanks around components are dropped", " " + host + " \\ a \\ b ", "", "a/b"},
    };
    // All three trees exist, so a wrong folder choice could still upload. The content check or the
    // final Output/a/b check then catches it.
    std::filesystem::create_directories(server.root() / "Output/incoming/b");
    std::filesystem::create_directories(server.root() / "Output/a/b");
    std::filesystem::create_directories(server.root() / "a/b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.ftpPath, c.ftpServer);
        for (int unattended : {0, 1}) {
            state.unattended() = unattended;
            EXPECT_EQ(engine.transferArchive(archivePath), 1);
            EXPECT_TRUE(readFile(uploaded(c.expectedFolder)) == archiveBytes);
            // Removed after every run, so the next run, attended or not, must upload again for its
            // check to pass.
            std::filesystem::remove(uploaded(c.expectedFolder));
        }
    }
    // Output/a/b exists, so a path-mode run that wrongly went through Output would have left the
    // archive here.
    EXPECT_FALSE(std::filesystem::exists(uploaded("Output/a/b")));
    EXPECT_TRUE(errorLines().empty());
    EXPECT_TRUE(boxes.shown().empty());
    // No pause means no run needed a retry.
    EXPECT_TRUE(pauses.pauses().empty());
}

TEST_F(FtpTransfer, ServerModeWithoutOutputUsesTheFolderFromTheTop)
{
    // The change to the folder after "Output" decides, from wherever the session then is.
    std::filesystem::create_directories(server.root() / "incoming");
    writeSettings("", server.address() + "\\incoming");
    EXPECT_EQ(engine.transferArchive(archivePath), 1);
    EXPECT_TRUE(readFile(uploaded("incoming")) == archiveBytes);
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(FtpTransfer, FolderThatCannotBeReachedGivesThePathMessage)
{
    struct Case {
        const char* name;
        std::string ftpPath;
        std::string ftpServer;
        std::string shownTarget;
    };
    const std::string host = server.address();
    std::filesystem::create_directories(server.root() / "Output/incoming");
    std::filesystem::create_directories(server.root() / "a");
    // Each case either names a folder the server lacks or names none after the host. All of them
    // give the same message, which quotes the whole configured value, not just the missing part.
    const Case cases[] = {
        {"path mode with the host alone", host, "", host},
        {"path mode with the host and a separator", host + "\\", "", host + "\\"},
        {"path mode with a missing last folder", host + "\\a\\missing", "", host + "\\a\\missing"},
        {"server mode with a missing folder", "", host + "\\missing", host + "\\missing"},
        {"server mode with nothing after the host", "", host + "\\", host + "\\"},
        {"server mode without any separator", "", host, host},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("MorvaneLog.txt");
        writeSettings(c.ftpPath, c.ftpServer);
        const std::string message = " FTP Server path '\\" + c.shownTarget + "' cannot be found\n";

        // The unattended run must log without a box. The attended run then logs a second identical
        // line and adds one box, counted from boxesBefore because boxes accumulate across cases.
        state.unattended() = 1;
        EXPECT_EQ(engine.transferArchive(archivePath), 0);
        state.unattended() = 0;
        const auto boxesBefore = boxes.shown().size();
        EXPECT_EQ(engine.transferArchive(archivePath), 0);

        // The log holds the message with its line end made a blank.
        const std::string logged = " FTP Server path '\\" + c.shownTarget + "' cannot be found ";
        EXPECT_EQ(errorLines(), (std::vector<std::string>{logged, logged}));
        const auto shown = boxes.shown();
        ASSERT_EQ(shown.size(), boxesBefore + 1);
        EXPECT_EQ(shown.back().text, message);
        EXPECT_EQ(shown.back().caption, "Error");
        EXPECT_EQ(shown.back().style, box::Ok | box::IconError);
    }
    // While the failing paths were tried, nothing may have been uploaded into the folders that do
    // exist.
    EXPECT_TRUE(std::filesystem::is_empty(server.root() / "a"));
    EXPECT_TRUE(std::filesystem::is_empty(server.root() / "Output/incoming"));
}

TEST_F(FtpTransfer, UnreachableServerGivesOneErrorLineAndABoxOnlyWhenAttended)
{
    // The server address uses the port unusedLocalPort returns, so the connection attempt itself
    // fails.
    const std::string deadHost = "127.0.0.1:" + std::to_string(testsupport::unusedLocalPort());
    writeSettings("", deadHost + "\\incoming");

    state.unattended() = 1;
    EXPECT_EQ(engine.transferArchive(archivePath), 0);
    const auto errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("FTP ERROR !!!  ", 0), 0u) << errors[0];
    // The prefix "FTP ERROR !!!  " has 15 characters and the compared string adds one blank. The
    // line must therefore be at least 17 characters long, so some of the client's own text follows
    // the prefix.
    EXPECT_GT(errors[0].size(), std::string("FTP ERROR !!!   ").size()) << "the client's error text is missing";
    EXPECT_TRUE(boxes.shown().empty());

    state.unattended() = 0;
    EXPECT_EQ(engine.transferArchive(archivePath), 0);
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("FTP ERROR !!!  ", 0), 0u);
    EXPECT_EQ(shown[0].text.back(), '\n');
    EXPECT_EQ(shown[0].caption, "Error");
    // Each run adds one log line, so there are now two, while only the attended run added a box.
    EXPECT_EQ(errorLines().size(), 2u);
}

TEST_F(FtpTransfer, EmptyOrUnsafeTargetFailsAtOnceWithTheErrorMessage)
{
    struct Case {
        const char* name;
        std::string ftpPath;
        std::string ftpServer;
    };
    const std::string host = server.address();
    std::filesystem::create_directories(server.root() / "Output/in");
    std::ofstream(server.root() / "keep.txt") << "keep";
    // The carriage-return case embeds a DELE keep.txt command, so keep.txt surviving shows it was
    // not carried out. The last case shows the whole value is checked, even the folder server mode
    // would not use.
    const Case cases[] = {
        {"no target at all", "", ""},
        {"path mode without a host", "\\a\\b", ""},
        {"carriage return in a folder", host + "\\in\rDELE keep.txt", ""},
        {"escape in the host", "", host + "\x1B\\in"},
        {"tab inside a folder", "", host + "\\i\tn"},
        {"control character after the folders used", "", host + "\\in\\x\x01y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("MorvaneLog.txt");
        writeSettings(c.ftpPath, c.ftpServer);
        state.unattended() = 1;
        EXPECT_EQ(engine.transferArchive(archivePath), 0);
        const auto errors = errorLines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("FTP ERROR !!!  ", 0), 0u) << errors[0];
    }
    // No pause means none of these failures was retried.
    EXPECT_TRUE(pauses.pauses().empty());
    EXPECT_TRUE(std::filesystem::exists(server.root() / "keep.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(server.root() / "Output/in"));
}

// An upload that is not known to be whole fails with the client's reason, and what the server
// kept of it is deleted; a server that does not offer SIZE is trusted with its confirmation.
TEST_F(FtpTransfer, UploadThatIsNotWholeIsLoggedAndWhatTheServerKeptIsDeleted)
{
    struct Case {
        const char* name;
        FtpTestServer::Options server;
        const char* zipPath;
        int result;
    };
    FtpTestServer::Options unconfirmed;
    unconfirmed.unconfirmedUploads = true;
    FtpTestServer::Options shortSize;
    shortSize.sizeOffset = -1;
    FtpTestServer::Options longSize;
    longSize.sizeOffset = 1;
    FtpTestServer::Options noSize;
    noSize.noSize = true;
    // Only the server that gives no size may succeed. A missing end confirmation, a size one byte
    // short or one byte long, a missing archive and a path on another drive must all fail.
    const Case cases[] = {
        {"the server does not confirm the end", unconfirmed, nullptr, 0},
        {"the server holds fewer bytes", shortSize, nullptr, 0},
        {"the server holds more bytes", longSize, nullptr, 0},
        {"the server does not tell the size", noSize, nullptr, 1},
        {"the archive is missing", {}, ".\\Morvane Output\\absent.zip", 0},
        {"the archive path names nothing here", {}, "D:\\Morvane Output\\x.zip", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("MorvaneLog.txt");
        FtpTestServer other(c.server);
        std::filesystem::create_directories(other.root() / "Output/in");
        writeSettings("", other.address() + "\\in");
        // archivePath is a fixture member, so it is set on every case, falling back to the real
        // archive when the case gives none.
        archivePath = c.zipPath ? c.zipPath : ".\\Morvane Output\\PC1_2024_01_02_03_04.zip";
        const auto boxesBefore = boxes.shown().size();
        for (int unattended : {0, 1}) {
            state.unattended() = unattended;
            EXPECT_EQ(engine.transferArchive(archivePath), c.result);
        }
        const auto errors = errorLines();
        // A failing case logs once per run, two lines in all, and shows one box from its attended
        // run. A passing case logs nothing.
        EXPECT_EQ(errors.size(), c.result == 1 ? 0u : 2u);
        for (const std::string& error : errors) {
            EXPECT_EQ(error.rfind("FTP ERROR !!!  ", 0), 0u) << error;
            EXPECT_GT(error.size(), std::string("FTP ERROR !!!   ").size()) << "the client's error text is missing";
        }
        EXPECT_EQ(boxes.shown().size(), boxesBefore + (c.result == 1 ? 0 : 1));
        // A failed upload must leave no file on the server, while an accepted one stays.
        EXPECT_EQ(std::filesystem::exists(other.root() / "Output/in/PC1_2024_01_02_03_04.zip"), c.result == 1);
    }
}

TEST_F(FtpTransfer, UploadTheServerRefusesIsLoggedAndLeavesWhatIsThere)
{
    // A directory with the archive's name makes the server refuse the store. It must still be a
    // directory afterwards, so nothing removed or replaced it.
    std::filesystem::create_directories(server.root() / "Output/in/PC1_2024_01_02_03_04.zip");
    writeSettings("", server.address() + "\\in");
    state.unattended() = 0;
    EXPECT_EQ(engine.transferArchive(archivePath), 0);
    const auto errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("FTP ERROR !!!  ", 0), 0u) << errors[0];
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(server.root() / "Output/in/PC1_2024_01_02_03_04.zip"));
}

TEST_F(FtpTransfer, ConnectionResetBeforeTheUploadIsTriedAgain)
{
    FtpTestServer::Options options;
    // The server resets the first two connections. The recorded pauses show the engine retried
    // after 1 s and then after 3 s, and the third attempt succeeded without any error being
    // logged.
    options.resetFirst = 2;
    FtpTestServer flaky(options);
    std::filesystem::create_directories(flaky.root() / "Output/in");
    writeSettings("", flaky.address() + "\\in");
    state.unattended() = 1;
    EXPECT_EQ(engine.transferArchive(archivePath), 1);
    EXPECT_TRUE(readFile(flaky.root() / "Output/in/PC1_2024_01_02_03_04.zip") == archiveBytes);
    EXPECT_EQ(pauses.pauses(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(1), std::chrono::seconds(3)}));
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(FtpTransfer, RefusedLoginAndSilentServerEndWithTheErrorMessage)
{
    struct Case {
        const char* name;
        FtpTestServer::Mode mode;
    };
    const Case cases[] = {
        {"refused login", FtpTestServer::Mode::RefuseLogin},
        // Ends on the connect time-out of the transfer, shortened here.
        {"server that never answers", FtpTestServer::Mode::Silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GTEST_SKIP ends the whole test, so the Silent case is placed last to let the
        // refused-login case run first.
        if (c.mode == FtpTestServer::Mode::Silent && testsupport::underWine())
            GTEST_SKIP() << "Wine's FTP client ignores the time-outs it is given; a real Windows machine shows this";
        std::filesystem::remove("MorvaneLog.txt");
        FtpTestServer::Options options;
        options.mode = c.mode;
        FtpTestServer other(options);
        writeSettings("", other.address() + "\\in");
        state.unattended() = 1;
        EXPECT_EQ(engine.transferArchive(archivePath), 0);
        const auto errors = errorLines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("FTP ERROR !!!  ", 0), 0u) << errors[0];
    }
    // Neither failure was retried, so no pause is recorded.
    EXPECT_TRUE(pauses.pauses().empty());
}

} // namespace
