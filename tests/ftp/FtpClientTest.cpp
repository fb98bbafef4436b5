/*
 * Checks platform::FtpSession against an FtpTestServer whose root is a local folder, so every
 * remote effect is read back from disk. A session is connected with an address and a password and
 * moves one folder at a time with changeFolder. It then uploads, asks sizes or deletes in its
 * current folder. Each call returns Done; Refused when the server turns down a command on a live
 * connection; or Failed when no usable result can be had. Failed covers a bad argument, no
 * connection, a time-out, a refused login or a size the server says is missing, and errorText says
 * why. TestPause records the waits between connection attempts, and server Options make the server
 * misbehave on purpose.
 */
#include "FtpTestServer.h"
#include "TestPause.h"
#include "UnderWine.h"
#include "WorkingFolder.h"

#include "platform/FtpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using platform::FtpOutcome;
using platform::FtpSession;
using testsupport::FtpTestServer;

namespace {

constexpr const char* password = "tallowfen";

// Short enough that the tests of dead and hanging servers end quickly.
constexpr platform::FtpTimeouts quickTimeouts{3000ms, 3s};

// Why a folder name of the server cannot be checked on this system; empty when it can.
std::string whyNotCheckedHere([[maybe_unused]] const std::string& name)
{
#ifdef _WIN32
    // The cast to unsigned char makes every UTF-8 byte beyond ASCII count as 0x80 or more; as
    // plain char those bytes can be negative.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return "the system's FTP client sends names beyond ASCII in the ANSI code page, not as UTF-8";
    if (name.find('?') != std::string::npos)
        return "no Windows file name holds '?', so the server's folder cannot be laid out from here";
#endif
    // An empty reason means the case is run here.
    return {};
}

// Wine's FTP client waits a fixed 30 s for every reply and for as long as it takes to connect,
// whatever time-outs it is given.
constexpr const char* wineIgnoresTimeouts =
    "Wine's FTP client ignores the time-outs it is given; a real Windows machine shows this";

// Binary mode keeps CR and LF as sent; a file that cannot be opened yields an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes a text-mode transfer would change, and enough of them to take several reads.
std::string binaryContent()
{
    std::string bytes;
    // For example i = 300 gives (2100 + 1) & 0xFF = 53; the i / 256 term shifts each 256-byte
    // block so the pattern does not repeat every 256 bytes.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
    // The length 8 is given because the literal holds a NUL that would otherwise end it early; the
    // content totals 70008 bytes.
    bytes += std::string("\r\n\n\r\0end", 8);
    return bytes;
}

// A function pointer accepts only captureless lambdas, which each caller uses to change the
// defaults in a single expression.
FtpTestServer::Options serverWith(void (*adjust)(FtpTestServer::Options&))
{
    FtpTestServer::Options options;
    adjust(options);
    return options;
}

// Members are built in order, so the server is up before the session exists; the session stays
// unconnected until connect is called.
class FtpClient : public ::testing::Test {
protected:
    void makeRemoteFolder(const std::string& relative)
    {
        // A remote folder exists only as a local folder under the server root.
        std::filesystem::create_directories(server.root() / relative);
    }

    testsupport::WorkingFolder folder;
    testsupport::TestPause pauses;
    FtpTestServer server;
    FtpSession session{quickTimeouts};
};

TEST_F(FtpClient, UploadsBinaryFileIntoTheFolderReachedStepByStep)
{
    makeRemoteFolder("a/b");
    const std::string content = binaryContent();
    folder.write("archive.zip", content);

    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
    // Folders are entered one level per call, first a, then b.
    ASSERT_EQ(session.changeFolder("a"), FtpOutcome::Done) << session.errorText();
    ASSERT_EQ(session.changeFolder("b"), FtpOutcome::Done) << session.errorText();
    std::int64_t sent = 0;
    ASSERT_EQ(session.upload((folder.path() / "archive.zip").string(), "PC1_2024_01_02_03_04.zip", sent),
              FtpOutcome::Done)
        << session.errorText();

    // sent counts every byte, 70008 here, and the size the server reports afterwards agrees.
    EXPECT_EQ(sent, static_cast<std::int64_t>(content.size()));
    // Compared inside EXPECT_TRUE, which on failure prints no operands, so a mismatch does not
    // dump 70 KB of bytes.
    EXPECT_TRUE(readFile(server.root() / "a/b/PC1_2024_01_02_03_04.zip") == content);
    std::int64_t size = 0;
    ASSERT_EQ(session.remoteSize("PC1_2024_01_02_03_04.zip", size), FtpOutcome::Done) << session.errorText();
    EXPECT_EQ(size, static_cast<std::int64_t>(content.size()));
    EXPECT_TRUE(session.errorText().empty());
    // A success on the first attempt records no retry pause.
    EXPECT_TRUE(pauses.pauses().empty());
}

TEST_F(FtpClient, RefusedFolderChangeKeepsTheCurrentFolderAndTheConnection)
{
    makeRemoteFolder("Output");
    makeRemoteFolder("incoming");
    folder.write("archive.zip", "zip bytes");
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();

    // A refusal sets errorText but keeps the connection.
    EXPECT_EQ(session.changeFolder("missing"), FtpOutcome::Refused);
    EXPECT_FALSE(session.errorText().empty());
    // Still at the top, so a folder there can be entered next.
    ASSERT_EQ(session.changeFolder("incoming"), FtpOutcome::Done) << session.errorText();
    // Output lies at the top, not inside incoming, so this refusal also shows the session is still
    // in incoming, where the upload then lands.
    EXPECT_EQ(session.changeFolder("Output"), FtpOutcome::Refused);
    std::int64_t sent = 0;
    ASSERT_EQ(session.upload((folder.path() / "archive.zip").string(), "x.zip", sent), FtpOutcome::Done)
        << session.errorText();
    EXPECT_EQ(readFile(server.root() / "incoming/x.zip"), "zip bytes");
}

TEST_F(FtpClient, EmptyFolderNameIsRefusedWithoutLeavingTheFolder)
{
    makeRemoteFolder("Output");
    folder.write("archive.zip", "z");
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
    ASSERT_EQ(session.changeFolder("Output"), FtpOutcome::Done) << session.errorText();

    // An empty name is refused and the session stays in Output, where the upload then arrives.
    EXPECT_EQ(session.changeFolder(""), FtpOutcome::Refused);
    std::int64_t sent = 0;
    ASSERT_EQ(session.upload((folder.path() / "archive.zip").string(), "x.zip", sent), FtpOutcome::Done);
    EXPECT_TRUE(std::filesystem::exists(server.root() / "Output/x.zip"));
}

TEST_F(FtpClient, NamesReachTheServerAsWritten)
{
    struct Case {
        std::string folder;      // as given to changeFolder
        std::string onServer;    // the folder it must reach, below the root
    };
    // Blanks, a percent sign, bytes beyond ASCII, '#' and '?' must reach the server unchanged,
    // with no URL encoding or decoding on the way.
    const Case cases[] = {
        {"with blanks", "with blanks"},
        {"100%25 done", "100%25 done"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"dots.in.name", "dots.in.name"},
        {"x/y", "x/y"}, // a "/" inside a name is the server's to read as a path
        {"#hash?query", "#hash?query"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Cases this system cannot check are collected and reported in one skip after the rest
        // have run.
        if (const std::string reason = whyNotCheckedHere(c.folder); !reason.empty()) {
            skipped += " '" + c.folder + "': " + reason + ";";
            continue;
        }
        makeRemoteFolder(c.onServer);
        // The file holds the folder name, so each case's upload can be told apart.
        folder.write("archive.zip", c.folder);
        // Connecting again in each case puts the session back at the server's top, from which the
        // next folder name is taken.
        ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
        ASSERT_EQ(session.changeFolder(c.folder), FtpOutcome::Done) << session.errorText();
        std::int64_t sent = 0;
        ASSERT_EQ(session.upload((folder.path() / "archive.zip").string(), "name with blank.zip", sent),
                  FtpOutcome::Done)
            << session.errorText();
        EXPECT_EQ(readFile(server.root() / c.onServer / "name with blank.zip"), c.folder);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not checked here:" << skipped;
}

TEST_F(FtpClient, DotDotGoesToTheParentFolderAsTheServerSeesIt)
{
    makeRemoteFolder("a/b");
    makeRemoteFolder("c");
    folder.write("archive.zip", "z");
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
    ASSERT_EQ(session.changeFolder("a"), FtpOutcome::Done);
    // '..' is passed on to the server, which resolves it to the parent, so c is then found beside
    // a.
    ASSERT_EQ(session.changeFolder(".."), FtpOutcome::Done) << session.errorText();
    ASSERT_EQ(session.changeFolder("c"), FtpOutcome::Done) << session.errorText();
    std::int64_t sent = 0;
    ASSERT_EQ(session.upload((folder.path() / "archive.zip").string(), "x.zip", sent), FtpOutcome::Done);
    EXPECT_TRUE(std::filesystem::exists(server.root() / "c/x.zip"));
}

// Each text is checked for control characters before anything is sent, so the appended DELE never
// runs and keep.txt survives.
TEST_F(FtpClient, ControlCharactersAreRefusedBeforeAnythingIsSent)
{
    std::filesystem::create_directories(server.root() / "a");
    std::ofstream(server.root() / "keep.txt") << "keep";
    folder.write("archive.zip", "z");
    const std::string local = (folder.path() / "archive.zip").string();
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"carriage return and line feed", "a\r\nDELE keep.txt"},
        {"line feed", "a\nDELE keep.txt"},
        {"NUL", std::string("a\0DELE keep.txt", 15)},
        {"tab", "a\tb"},
        {"delete", "a\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t number = 0;
        // The address and the password are checked the same way as names.
        EXPECT_EQ(session.connect(server.address() + c.text, password), FtpOutcome::Failed);
        EXPECT_NE(session.errorText().find("control character"), std::string::npos) << session.errorText();
        EXPECT_EQ(session.connect(server.address(), c.text), FtpOutcome::Failed);
        EXPECT_NE(session.errorText().find("control character"), std::string::npos) << session.errorText();

        // A clean connect is needed before the name checks, since both connects above failed.
        ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
        EXPECT_EQ(session.changeFolder(c.text), FtpOutcome::Failed);
        EXPECT_NE(session.errorText().find("control character"), std::string::npos) << session.errorText();
        EXPECT_EQ(session.upload(local, c.text, number), FtpOutcome::Failed);
        EXPECT_NE(session.errorText().find("control character"), std::string::npos) << session.errorText();
        EXPECT_EQ(session.remoteSize(c.text, number), FtpOutcome::Failed);
        EXPECT_NE(session.errorText().find("control character"), std::string::npos) << session.errorText();
    }
    EXPECT_TRUE(std::filesystem::exists(server.root() / "keep.txt"));
    // Folder a stays empty, so no upload of any case reached the server.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(server.root() / "a"),
                            std::filesystem::directory_iterator()),
              0);
}

TEST_F(FtpClient, MalformedServerAddressesFailAtOnce)
{
    // Empty, port missing, port not a number, port 0, ports above 65535, an unclosed IPv6 bracket,
    // text after the bracket, a blank in the host and a user part all fail while parsing.
    const char* cases[] = {"", "127.0.0.1:", "127.0.0.1:abc", "127.0.0.1:0", "127.0.0.1:65536",
                           "127.0.0.1:123456", "[::1", "[::1]x", "bad host", "user@127.0.0.1"};
    for (const char* address : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(session.connect(address, password), FtpOutcome::Failed);
        EXPECT_FALSE(session.errorText().empty());
    }
    // Failing while parsing, none of them is retried, so no pause is recorded.
    EXPECT_TRUE(pauses.pauses().empty());
}

TEST_F(FtpClient, OperationsWithoutConnectionFail)
{
    folder.write("archive.zip", "z");
    std::int64_t number = 0;
    // Before connect and after close, calls fail rather than being refused, since no server is
    // there to refuse them.
    EXPECT_EQ(session.changeFolder("a"), FtpOutcome::Failed);
    EXPECT_EQ(session.upload((folder.path() / "archive.zip").string(), "x.zip", number), FtpOutcome::Failed);
    EXPECT_EQ(session.remoteSize("x.zip", number), FtpOutcome::Failed);
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done);
    session.close();
    EXPECT_EQ(session.changeFolder("a"), FtpOutcome::Failed);
    EXPECT_FALSE(session.errorText().empty());
}

TEST_F(FtpClient, UnreadableLocalFileIsNotUploaded)
{
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done);
    // -7 shows sent untouched: a failed upload leaves it as it was, and the error names the local
    // file.
    std::int64_t sent = -7;
    EXPECT_EQ(session.upload((folder.path() / "missing.zip").string(), "x.zip", sent), FtpOutcome::Failed);
    EXPECT_NE(session.errorText().find("missing.zip"), std::string::npos) << session.errorText();
    EXPECT_EQ(sent, -7);
    EXPECT_FALSE(std::filesystem::exists(server.root() / "x.zip"));
}

TEST_F(FtpClient, UploadTheServerRefusesIsRefused)
{
    folder.write("archive.zip", "z");
    // A folder where the file should go makes the server refuse the upload; the session stays
    // usable, as the next upload shows.
    makeRemoteFolder("taken.zip"); // a folder where the file should go
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done);
    std::int64_t sent = 0;
    EXPECT_EQ(session.upload((folder.path() / "archive.zip").string(), "taken.zip", sent), FtpOutcome::Refused);
    EXPECT_FALSE(session.errorText().empty());
    EXPECT_EQ(session.upload((folder.path() / "archive.zip").string(), "free.zip", sent), FtpOutcome::Done)
        << session.errorText();
}

// A server that answers SIZE and says the file is not there has not kept what was sent.
TEST_F(FtpClient, SizeOfAMissingFileFails)
{
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done);
    std::int64_t size = -7;
    EXPECT_EQ(session.remoteSize("absent.zip", size), FtpOutcome::Failed);
    EXPECT_FALSE(session.errorText().empty());
    EXPECT_EQ(size, -7);
}

TEST_F(FtpClient, DeletesAFileOfTheCurrentFolderWhereTheServerAllowsIt)
{
    makeRemoteFolder("in");
    std::ofstream(server.root() / "in/old.zip") << "partial";
    std::ofstream(server.root() / "old.zip") << "elsewhere";
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done);
    ASSERT_EQ(session.changeFolder("in"), FtpOutcome::Done);

    // Only the file of the current folder is deleted; the one at the top keeps its content.
    EXPECT_EQ(session.deleteFile("old.zip"), FtpOutcome::Done) << session.errorText();
    EXPECT_FALSE(std::filesystem::exists(server.root() / "in/old.zip"));
    EXPECT_TRUE(std::filesystem::exists(server.root() / "old.zip"));

    // Deleting it again is refused, as it is gone.
    EXPECT_EQ(session.deleteFile("old.zip"), FtpOutcome::Refused);
    EXPECT_FALSE(session.errorText().empty());
    // The folder in has no folder in inside it, so this refusal shows the session is still in in.
    EXPECT_EQ(session.changeFolder("in"), FtpOutcome::Refused) << "the session stays in its folder";
}

TEST(FtpClientServers, DeleteTheServerRefusesIsRefused)
{
    // The server is set to refuse every delete, and the file must survive.
    FtpTestServer server(serverWith([](FtpTestServer::Options& o) { o.refuseDelete = true; }));
    std::ofstream(server.root() / "kept.zip") << "kept";
    FtpSession session{quickTimeouts};
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
    EXPECT_EQ(session.deleteFile("kept.zip"), FtpOutcome::Refused);
    EXPECT_FALSE(session.errorText().empty());
    EXPECT_TRUE(std::filesystem::exists(server.root() / "kept.zip"));
}

TEST(FtpClientServers, UploadNotConfirmedByTheServerIsNotDone)
{
    testsupport::WorkingFolder folder;
    FtpTestServer server(serverWith([](FtpTestServer::Options& o) { o.unconfirmedUploads = true; }));
    folder.write("archive.zip", binaryContent());
    FtpSession session{quickTimeouts};
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
    std::int64_t sent = -7;
    // Without the server's confirmation the outcome is anything but Done, the error carries the
    // 451 reply and sent stays at -7.
    EXPECT_NE(session.upload((folder.path() / "archive.zip").string(), "x.zip", sent), FtpOutcome::Done);
    EXPECT_NE(session.errorText().find("451"), std::string::npos) << session.errorText();
    EXPECT_EQ(sent, -7);
}

TEST(FtpClientServers, SizeIsWhatTheServerSays)
{
    testsupport::WorkingFolder folder;
    folder.write("archive.zip", "12345");
    {
        // The server reports two bytes fewer than it holds, and remoteSize passes that on: 5 - 2 =
        // 3.
        FtpTestServer server(serverWith([](FtpTestServer::Options& o) { o.sizeOffset = -2; }));
        FtpSession session{quickTimeouts};
        ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done);
        std::int64_t number = 0;
        ASSERT_EQ(session.upload((folder.path() / "archive.zip").string(), "x.zip", number), FtpOutcome::Done);
        ASSERT_EQ(session.remoteSize("x.zip", number), FtpOutcome::Done) << session.errorText();
        EXPECT_EQ(number, 3);
    }
    {
        // A server without SIZE gives Refused, and number keeps -7.
        FtpTestServer server(serverWith([](FtpTestServer::Options& o) { o.noSize = true; }));
        FtpSession session{quickTimeouts};
        ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done);
        std::int64_t number = 0;
        ASSERT_EQ(session.upload((folder.path() / "archive.zip").string(), "x.zip", number), FtpOutcome::Done);
        number = -7;
        EXPECT_EQ(session.remoteSize("x.zip", number), FtpOutcome::Refused);
        EXPECT_EQ(number, -7);
        EXPECT_FALSE(session.errorText().empty());
    }
}

TEST(FtpClientServers, RefusedConnectionIsTriedTwiceMoreAfterOneAndThreeSeconds)
{
    testsupport::TestPause pauses;
    FtpSession session{quickTimeouts};
    // Nothing listens on that port, so each attempt is refused: three attempts in all, with pauses
    // of 1000 and 3000 ms between them.
    EXPECT_EQ(session.connect("127.0.0.1:" + std::to_string(testsupport::unusedLocalPort()), password),
              FtpOutcome::Failed);
    EXPECT_FALSE(session.errorText().empty());
    EXPECT_EQ(pauses.pauses(), (std::vector<std::chrono::milliseconds>{1000ms, 3000ms}));
}

TEST(FtpClientServers, ResetConnectionIsTriedAgain)
{
    struct Case {
        int resets;
        FtpOutcome outcome;
        std::vector<std::chrono::milliseconds> pauses;
    };
    // resetFirst resets that many of the first connections. One reset succeeds on the second
    // attempt after 1000 ms, and two succeed on the third after 1000 and 3000 ms. Three use up all
    // three attempts and fail, with the same two pauses.
    const Case cases[] = {
        {1, FtpOutcome::Done, {1000ms}},
        {2, FtpOutcome::Done, {1000ms, 3000ms}},
        {3, FtpOutcome::Failed, {1000ms, 3000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resets);
        testsupport::TestPause pauses;
        FtpTestServer::Options options;
        options.resetFirst = c.resets;
        FtpTestServer server(options);
        FtpSession session{quickTimeouts};
        EXPECT_EQ(session.connect(server.address(), password), c.outcome) << session.errorText();
        EXPECT_EQ(pauses.pauses(), c.pauses);
    }
}

TEST(FtpClientServers, RefusedLoginFailsWithoutRetry)
{
    testsupport::TestPause pauses;
    FtpTestServer server(serverWith([](FtpTestServer::Options& o) { o.mode = FtpTestServer::Mode::RefuseLogin; }));
    FtpSession session{quickTimeouts};
    // A 530 reply is a refusal by the server, not a network fault, so it is not retried, and its
    // code shows in errorText.
    EXPECT_EQ(session.connect(server.address(), password), FtpOutcome::Failed);
    EXPECT_NE(session.errorText().find("530"), std::string::npos) << session.errorText();
    EXPECT_TRUE(pauses.pauses().empty());
}

TEST(FtpClientServers, ServerThatNeverAnswersTimesOutWithoutRetry)
{
    if (testsupport::underWine())
        GTEST_SKIP() << wineIgnoresTimeouts;
    testsupport::TestPause pauses;
    FtpTestServer server(serverWith([](FtpTestServer::Options& o) { o.mode = FtpTestServer::Mode::Silent; }));
    // The greeting and the login fall under the connect time-out, which ends the wait here.
    FtpSession session{platform::FtpTimeouts{3000ms, 60s}};
    // The 30 s bound lies below the 60 s second time-out, so ending in time shows that time-out
    // was not the one that ended the wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.connect(server.address(), password), FtpOutcome::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_NE(session.errorText().find("time"), std::string::npos) << session.errorText();
    EXPECT_TRUE(pauses.pauses().empty());
}

TEST(FtpClientServers, UnansweredCommandsAreInternetErrorsNotRefusals)
{
    if (testsupport::underWine())
        GTEST_SKIP() << wineIgnoresTimeouts;
    testsupport::WorkingFolder folder;
    testsupport::TestPause pauses;
    folder.write("archive.zip", "z");
    // After login the server answers no command, so each command waits out its time-out.
    FtpTestServer server(serverWith([](FtpTestServer::Options& o) { o.unansweredCommands = true; }));
    std::filesystem::create_directories(server.root() / "a");
    FtpSession session{quickTimeouts};
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
    // A command that got no answer is Failed, not Refused, since the server never said no.
    EXPECT_EQ(session.changeFolder("a"), FtpOutcome::Failed);
    EXPECT_NE(session.errorText().find("time"), std::string::npos) << session.errorText();

    // The same session connects again after the time-out and fails the upload the same way, with
    // no retry pauses for either.
    ASSERT_EQ(session.connect(server.address(), password), FtpOutcome::Done) << session.errorText();
    std::int64_t sent = 0;
    EXPECT_EQ(session.upload((folder.path() / "archive.zip").string(), "x.zip", sent), FtpOutcome::Failed);
    EXPECT_TRUE(pauses.pauses().empty());
}

} // namespace
