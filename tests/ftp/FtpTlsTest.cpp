// "FTP Security" "TLS": the transfer to a real TLS-only FTP server whose certificates come
// from a test certificate authority made here with openssl.
#include "EngineState.h"
#include "FtpTestServer.h"
#include "ScriptedMessageBox.h"
#include "TestPause.h"
#include "WorkingFolder.h"

#include "engine/CollectionEngine.h"
#include "store/PackageStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using testsupport::FtpTestServer;

namespace {

const std::string archiveBytes = [] {
    std::string bytes = "PK\x03\x04";
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 31 & 0xFF);
    return bytes;
}();

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The message part of each error line of the log.
std::vector<std::string> errorLines()
{
    std::vector<std::string> errors;
    std::istringstream in(readFile("MorvaneLog.txt"));
    // The marker "|  ***  " is eight characters long, so marker + 8 is where the message starts.
    // If the log file is absent, there are no lines and so no errors.
    for (std::string line; std::getline(in, line);) {
        const auto marker = line.find("|  ***  ");
        if (marker != std::string::npos)
            errors.push_back(line.substr(marker + 8));
    }
    return errors;
}

// Splits only at '\n', so a trailing '\r' stays on each line. An empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A test authority, a certificate it signed for 127.0.0.1, one it signed for another host and
// a self-signed one for 127.0.0.1, each with its key, in folder.
void makeCertificates(const std::filesystem::path& folder)
{
    const std::string script = "cd '" + folder.string() + "' && set -e\n"
        "key='-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes'\n"
        "openssl req -x509 $key -keyout ca.key -out ca.pem -days 2 -subj '/CN=Morvane Test CA'\n"
        "for name in local:IP:127.0.0.1 other:DNS:other.example; do\n"
        "  file=${name%%:*}; alt=${name#*:}\n"
        "  openssl req -new $key -keyout $file.key -out $file.csr -subj \"/CN=${alt#*:}\"\n"
        "  printf 'subjectAltName=%s\\n' \"$alt\" > $file.ext\n"
        "  openssl x509 -req -in $file.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \\\n"
        "    -extfile $file.ext -out $file.pem\n"
        "done\n"
        "openssl req -x509 $key -keyout self.key -out self.pem -days 2 -subj /CN=127.0.0.1 \\\n"
        "  -addext subjectAltName=IP:127.0.0.1\n";
    std::ofstream(folder / "make.sh") << script;
    // The script's output is discarded and only its exit status is checked, which set -e makes
    // non-zero at the first failed step.
    ASSERT_EQ(std::system(("sh '" + (folder / "make.sh").string() + "' >/dev/null 2>&1").c_str()), 0);
}

class FtpTls : public ::testing::Test {
protected:
    // Every test builds its own working folder and certificate set. The machine id and problem
    // time together name the archive PC1_2024_01_02_03_04.zip, and unattended makes failures log
    // without showing boxes.
    FtpTls()
    {
        std::filesystem::create_directories(certificates);
        makeCertificates(certificates);
        state.machineId() = "PC1";
        state.problemTime() = "2024_01_02_03_04";
        state.settingsPath() = engine.store().CurrentSettingsPath();
        state.unattended() = 1;
        folder.write("Morvane Output/PC1_2024_01_02_03_04.zip", archiveBytes);
    }

    // Lines end in CRLF. An empty security or CA file leaves that key out entirely instead of
    // writing it blank.
    void writeSettings(const std::string& target, const std::string& security, const std::string& caFile)
    {
        std::string text = "[CONFIGURATION]\r\nPerform FTP=1\r\nFTP Path=" + target + "\r\n";
        if (!security.empty())
            text += "FTP Security=" + security + "\r\n";
        if (!caFile.empty())
            text += "FTP CA File=" + caFile + "\r\n";
        folder.write("Morvane Package/Current_Morvane.ini", text);
    }

    // An empty certificate name gives a server without TLS. Any other name uses name.pem and
    // name.key from the certificate folder. The server records the commands it receives in
    // commands.txt in the working folder, which the tests read back.
    FtpTestServer::Options serving(const std::string& certificate) const
    {
        FtpTestServer::Options options;
        if (!certificate.empty()) {
            options.tlsCertificate = (certificates / (certificate + ".pem")).string();
            options.tlsKey = (certificates / (certificate + ".key")).string();
        }
        options.commandLog = (folder.path() / "commands.txt").string();
        options.lifetimeSeconds = 30;
        return options;
    }

    std::string caFile() const { return (certificates / "ca.pem").string(); }

    testsupport::WorkingFolder folder;
    // This can use folder because folder is declared above it and so is constructed first. In the
    // same way, state comes after engine so it can bind to it.
    std::filesystem::path certificates = folder.path() / "certificates";
    testsupport::TestPause pauses;
    testsupport::ScriptedMessageBox boxes;
    CollectionEngine engine;
    EngineState state{engine};
    std::string archivePath = ".\\Morvane Output\\PC1_2024_01_02_03_04.zip";
};

TEST_F(FtpTls, UploadsOverTlsWithTheCaFileAndAuthComesBeforeTheLogin)
{
    FtpTestServer server(serving("local"));
    std::filesystem::create_directories(server.root() / "in");
    writeSettings(server.address() + "\\in", "TLS", caFile());

    EXPECT_EQ(engine.transferArchive(archivePath), 1);

    EXPECT_TRUE(readFile(server.root() / "in" / "PC1_2024_01_02_03_04.zip") == archiveBytes);
    EXPECT_TRUE(errorLines().empty());
    // Only AUTH coming first, USER coming after it and PROT being present are checked, so any
    // other commands may appear in between.
    const std::vector<std::string> commands = lines(folder.read("commands.txt"));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "AUTH");
    const auto user = std::find(commands.begin(), commands.end(), "USER");
    ASSERT_NE(user, commands.end());
    EXPECT_NE(std::find(commands.begin(), user, "AUTH"), user);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "PROT"), commands.end());
}

TEST_F(FtpTls, CertificatesThatCannotBeTrustedFailWithTheReasonAndNoLogin)
{
    struct Case {
        const char* name;
        std::string certificate; // the server's; empty: a server without TLS
        std::string security;
        std::string caFile;
        std::string reason; // a part of the error line
    };
    // Every case must fail before login. Reason is only a substring of the single error line: for
    // example, the certificate for another host must produce a line naming 127.0.0.1.
    const Case cases[] = {
        {"a self-signed certificate not in the CA file", "self", "TLS", caFile(), "certificate"},
        {"a certificate for another host", "other", "TLS", caFile(), "127.0.0.1"},
        {"a server without TLS", "", "TLS", caFile(), "SSL"},
        {"a CA file that does not exist", "local", "TLS", (certificates / "none.pem").string(), "does not exist"},
        {"an unknown security setting", "local", "SSL3", "", "neither \"None\" nor \"TLS\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the command record are removed for every case, so the one-error-line and
        // no-USER checks see only this case's run.
        std::filesystem::remove("MorvaneLog.txt");
        std::filesystem::remove(folder.path() / "commands.txt");
        FtpTestServer server(serving(c.certificate));
        // The target is the server's root, so an upload that got through would appear directly
        // under server.root(), which is where the last check looks.
        writeSettings(server.address() + "\\", c.security, c.caFile);

        EXPECT_EQ(engine.transferArchive(archivePath), 0);

        const std::vector<std::string> errors = errorLines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("FTP ERROR !!!  ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        const std::vector<std::string> commands = lines(folder.read("commands.txt"));
        EXPECT_EQ(std::find(commands.begin(), commands.end(), "USER"), commands.end());
        EXPECT_FALSE(std::filesystem::exists(server.root() / "PC1_2024_01_02_03_04.zip"));
    }
}

} // namespace
