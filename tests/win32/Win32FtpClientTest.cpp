#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/Pause.h"

#include "Win32TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>
#include <winsock2.h>
#include <windows.h>

using namespace std::chrono_literals;
using platform::FtpOutcome;
using platform::FtpSession;
using win32test::TemporaryFolder;

// The servers are pyftpdlib on 127.0.0.1, started for these tests by ftp-servers.sh on the
// Linux side; their folders are reached through Wine's drive of the Linux root.
namespace {

// Passed to every connect below, so the refused-login case can fail only through that server's
// refusal.
constexpr const char* password = "tallowfen";
// Kept short so that a case waiting on a silent or unreachable server ends within seconds.
constexpr platform::FtpTimeouts quickTimeouts{3000ms, 3s};

// The folder of a server of ftp-servers.sh, as a path of this system.
std::string serverFolder(const std::string& name)
{
    // An unset variable leaves the state part empty. For example, state "/tmp/ftp" and name
    // "serve" become "Z:\tmp\ftp\serve" once the slashes are turned.
    const char* state = std::getenv("MORVANE_FTP_STATE");
    std::string path = std::string("Z:") + (state ? state : "") + "/" + name;
    // Wine's Z: drive maps the Linux root, so the Linux path's slashes become Windows separators.
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string fileContent(const std::string& path)
{
    std::string bytes;
    platform::readFile(path, bytes);
    return bytes;
}

std::string addressOf(const std::string& server)
{
    std::string port = fileContent(serverFolder(server) + "\\port");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r'))
        port.pop_back();
    return "127.0.0.1:" + port;
}

// Bytes a text-mode transfer would change, and enough of them to take several writes.
std::string binaryContent()
{
    std::string bytes;
    // Each byte is (i*7 + i/256) & 0xFF, so i=1 gives 7 and i=300 gives 2101 & 0xFF = 53. Over
    // 70000 bytes every value, CR and LF included, turns up.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
    // The explicit length 8 keeps the NUL and the "end" after it; built from a C string, the text
    // would stop at the NUL.
    bytes += std::string("\r\n\n\r\0end", 8);
    return bytes;
}

// A port on 127.0.0.1 where nothing listens: it was free a moment ago.
int unusedLocalPort()
{
    // Winsock must be started in this process before socket can be called.
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 in the zeroed address lets bind pick a free port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::closesocket(probe);
    return ntohs(address.sin_port);
}

// Records each pause the client asks for instead of waiting, and puts the previous handler back
// when destroyed. It must therefore be made before, and outlive, the session whose retries it
// watches.
class RecordedPauses {
public:
    RecordedPauses()
    {
        // The handler it replaces is kept so the destructor can restore it.
        m_previous = platform::setPauseHandler([this](std::chrono::milliseconds pause) { m_pauses.push_back(pause); });
    }
    ~RecordedPauses() { platform::setPauseHandler(m_previous); }
    const std::vector<std::chrono::milliseconds>& pauses() const { return m_pauses; }

private:
    platform::PauseHandler m_previous;
    std::vector<std::chrono::milliseconds> m_pauses;
};

} // namespace

TEST(Win32FtpClient, UploadsByteIdenticalIntoTheFolderReachedAndTellsItsSize)
{
    // The serve server's files sit under root; reports is made on disk so that
    // changeFolder("reports") finds it.
    const std::string root = serverFolder("serve") + "\\root";
    ASSERT_TRUE(platform::createFolder(root + "\\reports"));
    TemporaryFolder folder;
    // The é in the local name checks that upload opens a non-ASCII path.
    const std::string local = folder.path(L"archive \u00E9.zip");
    const std::string content = binaryContent();
    ASSERT_TRUE(platform::replaceFile(local, content));

    FtpSession session{quickTimeouts};
    ASSERT_EQ(session.connect(addressOf("serve"), password), FtpOutcome::Done) << session.errorText();
    EXPECT_EQ(session.changeFolder("missing"), FtpOutcome::Refused);
    // The error text carries the server's reply code, here 550 for the missing folder.
    EXPECT_NE(session.errorText().find("550"), std::string::npos) << session.errorText();
    ASSERT_EQ(session.changeFolder("reports"), FtpOutcome::Done) << session.errorText();
    std::int64_t sent = 0;
    ASSERT_EQ(session.upload(local, "Host-1.zip", sent), FtpOutcome::Done) << session.errorText();
    EXPECT_EQ(sent, static_cast<std::int64_t>(content.size()));
    // The server's copy is compared byte for byte, so any line-end conversion would show.
    EXPECT_EQ(fileContent(root + "\\reports\\Host-1.zip"), content) << "the server holds the same bytes";

    std::int64_t size = 0;
    ASSERT_EQ(session.remoteSize("Host-1.zip", size), FtpOutcome::Done) << session.errorText();
    EXPECT_EQ(size, static_cast<std::int64_t>(content.size()));
    // A missing remote file gives Failed, whereas a server without SIZE gives Refused in the next
    // test.
    EXPECT_EQ(session.remoteSize("missing.zip", size), FtpOutcome::Failed);
    // The server logs each command it receives to a file named commands.
    const std::string commands = fileContent(serverFolder("serve") + "\\commands");
    const auto sizeAt = commands.find("SIZE");
    ASSERT_NE(sizeAt, std::string::npos) << commands;
    // rfind from the position of SIZE finds a TYPE command only if one was logged before it.
    EXPECT_NE(commands.rfind("TYPE", sizeAt), std::string::npos) << "binary mode is set before SIZE:\n" << commands;

    EXPECT_EQ(session.deleteFile("Host-1.zip"), FtpOutcome::Done) << session.errorText();
    EXPECT_FALSE(platform::pathExists(root + "\\reports\\Host-1.zip"));
    // Deleting the same name again is a refusal from the server, not a failure of the session.
    EXPECT_EQ(session.deleteFile("Host-1.zip"), FtpOutcome::Refused);
    session.close();
    // After close, upload fails; sent is not checked here.
    EXPECT_EQ(session.upload(local, "x.zip", sent), FtpOutcome::Failed) << "no connection any more";
    platform::removeFolder(root + "\\reports");
}

// Control characters in the address, password, folder or file name, and a missing local file, all
// give Failed, and the server's command log shows that no injected command arrived.
TEST(Win32FtpClient, RefusesControlCharactersAndAMissingFileBeforeSendingThem)
{
    TemporaryFolder folder;
    FtpSession session{quickTimeouts};
    const std::string address = addressOf("serve");
    // CR LF followed by "DELE x" would add a second command if it were sent as is.
    EXPECT_EQ(session.connect(address + "\r\nDELE x", password), FtpOutcome::Failed);
    EXPECT_EQ(session.connect(address, "pw\r\nDELE x"), FtpOutcome::Failed);
    ASSERT_EQ(session.connect(address, password), FtpOutcome::Done) << session.errorText();
    EXPECT_EQ(session.changeFolder("a\r\nDELE x"), FtpOutcome::Failed);
    // An empty folder name gives Refused, unlike the control-character cases, which give Failed.
    EXPECT_EQ(session.changeFolder(""), FtpOutcome::Refused);
    // -7 is a marker: a failed upload must leave sent untouched.
    std::int64_t sent = -7;
    EXPECT_EQ(session.upload(folder.path(L"missing.zip"), "x.zip", sent), FtpOutcome::Failed);
    EXPECT_EQ(session.deleteFile("x\nDELE y"), FtpOutcome::Failed);
    EXPECT_NE(session.errorText().find("control character"), std::string::npos) << session.errorText();
    EXPECT_EQ(sent, -7);
    // Neither the address nor the folder name carried "DELE x" to the server.
    EXPECT_EQ(fileContent(serverFolder("serve") + "\\commands").find("DELE x"), std::string::npos);
}

TEST(Win32FtpClient, TellsServerRefusalsFromInternetErrors)
{
    TemporaryFolder folder;
    const std::string local = folder.path(L"archive.zip");
    ASSERT_TRUE(platform::replaceFile(local, "12345"));
    std::int64_t number = -7;
    {
        SCOPED_TRACE("an upload the server does not confirm");
        FtpSession session{quickTimeouts};
        ASSERT_EQ(session.connect(addressOf("unconfirmed"), password), FtpOutcome::Done) << session.errorText();
        // Any result but Done is accepted; the 451 reply code must appear in the error text.
        EXPECT_NE(session.upload(local, "x.zip", number), FtpOutcome::Done);
        EXPECT_NE(session.errorText().find("451"), std::string::npos) << session.errorText();
        EXPECT_EQ(number, -7);
    }
    {
        SCOPED_TRACE("a server without SIZE");
        FtpSession session{quickTimeouts};
        ASSERT_EQ(session.connect(addressOf("no-size"), password), FtpOutcome::Done) << session.errorText();
        ASSERT_EQ(session.upload(local, "x.zip", number), FtpOutcome::Done) << session.errorText();
        number = -7;
        // A server without SIZE refuses the command, and the size argument keeps its marker value.
        EXPECT_EQ(session.remoteSize("x.zip", number), FtpOutcome::Refused) << session.errorText();
        EXPECT_EQ(number, -7);
    }
    {
        SCOPED_TRACE("a refused login, not tried again");
        RecordedPauses pauses;
        FtpSession session{quickTimeouts};
        EXPECT_EQ(session.connect(addressOf("refuse-login"), password), FtpOutcome::Failed);
        EXPECT_FALSE(session.errorText().empty());
        // No pause at all means that a refused login is not retried.
        EXPECT_TRUE(pauses.pauses().empty());
    }
    {
        SCOPED_TRACE("TLS, which this client cannot speak");
        FtpSession session{quickTimeouts};
        session.requireTls("");
        // This build has no TLS, so a session that requires it fails to connect before anything is
        // sent.
        EXPECT_FALSE(FtpSession::tlsAvailable());
        EXPECT_EQ(session.connect(addressOf("serve"), password), FtpOutcome::Failed);
        EXPECT_NE(session.errorText().find("nothing was sent"), std::string::npos) << session.errorText();
    }
}

// A connect refused at the socket is retried twice, pausing one and then three seconds, so three
// attempts are made.
TEST(Win32FtpClient, RefusedConnectionIsTriedTwiceMoreAfterOneAndThreeSeconds)
{
    RecordedPauses pauses;
    FtpSession session{quickTimeouts};
    // unusedLocalPort gives a port with no listener, so every attempt is refused.
    EXPECT_EQ(session.connect("127.0.0.1:" + std::to_string(unusedLocalPort()), password), FtpOutcome::Failed);
    EXPECT_FALSE(session.errorText().empty());
    // The pauses are only recorded, so the test does not actually wait four seconds.
    EXPECT_EQ(pauses.pauses(), (std::vector<std::chrono::milliseconds>{1000ms, 3000ms}));
}
