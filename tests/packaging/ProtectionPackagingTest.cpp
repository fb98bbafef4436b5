// The protections of the packed archive: the password marker the operator can leave out, and
// the secrets masked in the gathered copies.
#include "engine/CollectionEngine.h"
#include "engine/SecretMasking.h"

#include "PackagingRun.h"

#include <gtest/gtest.h>

#include <string>

using namespace packagingtest;
using ziptest::quoted;

namespace {

using Protection = PackagingRun;

std::string utf16le(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

struct SecretFile {
    std::string name; // below Logs/conf
    std::string text;
    std::string masked;
    std::size_t items;
};

// One file of each form, with what masking makes of it.
std::vector<SecretFile> secretFiles()
{
    const std::string key = "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA1x\nq9Zk3vY=\n-----END RSA PRIVATE KEY-----\n";
    return {
        {"app.ini",
         "[db]\r\nuser=admin\r\nPassword = s3cr3t!\r\nDB_PASSWD=\"quoted pass\"\r\nport=5432\r\npwd=\r\n",
         "[db]\r\nuser=admin\r\nPassword = ********\r\nDB_PASSWD=\"********\"\r\nport=5432\r\npwd=\r\n", 2},
        {"config.yaml",
         "server:\n  host: example.org\n  client-secret: 'abc: def'\n  Api-Key: K123\n  timeout: 30\n"
         "  - token: t0k\n",
         "server:\n  host: example.org\n  client-secret: '********'\n  Api-Key: ********\n  timeout: 30\n"
         "  - token: ********\n",
         3},
        {"settings.json",
         "{\n  \"name\": \"svc\",\n  \"auth\": {\"accessToken\": \"eyJ\\\"x\", \"retries\": 3, \"pinCode\": 12},\n"
         "  \"db_password\": 1234,\n  \"Secrets\": {\"a\": 1}\n}\n",
         "{\n  \"name\": \"svc\",\n  \"auth\": {\"accessToken\": \"********\", \"retries\": 3, \"pinCode\": 12},\n"
         "  \"db_password\": ********,\n  \"Secrets\": {\"a\": 1}\n}\n",
         2},
        {"service.env", "export AWS_SECRET_ACCESS_KEY=wJalr/K7\nGITHUB_TOKEN=ghp_x\nHOME=/root\n",
         "export AWS_SECRET_ACCESS_KEY=********\nGITHUB_TOKEN=********\nHOME=/root\n", 2},
        {"export.reg",
         utf16le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\App]\r\n"
                 "\"Password\"=\"hunter2\"\r\n\"Path\"=\"C:\\\\App\"\r\n"),
         utf16le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\App]\r\n"
                 "\"Password\"=\"********\"\r\n\"Path\"=\"C:\\\\App\"\r\n"),
         1},
        {"server.pem", "note\n" + key + "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
         "note\n-----BEGIN RSA PRIVATE KEY-----\n********\n-----END RSA PRIVATE KEY-----\n"
         "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
         1},
        {"sync.log",
         "fetching https://deploy:Pa55@git.example.org/repo.git and ftp://anon@ftp.example.org/ and "
         "http://example.org:8080/x\n",
         "fetching https://deploy:********@git.example.org/repo.git and ftp://anon@ftp.example.org/ and "
         "http://example.org:8080/x\n",
         1},
        {"blob.bin", std::string("password=abc\0\x01\x02token: x", 24), std::string("password=abc\0\x01\x02token: x", 24), 0},
    };
}

TEST_F(Protection, PasswordMethodChoosesTheEncryptionOfEveryFileEntry)
{
    struct Case {
        const char* method; // nullptr: the key is absent
        std::uint16_t fileMethod; // of every file entry
        bool logged;              // an unknown method is logged
    };
    const std::vector<Case> cases = {{nullptr, 8, false}, {"ZipCrypto", 8, false}, {"AES256", 99, false},
                                     {"aes256", 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Password Method ") + (c.method ? c.method : "(absent)"));
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        std::string caseMessage;
        enginetest::Settings settings = settingsWithPassword("1", "P4ss");
        if (c.method)
            settings.emplace_back("Password Method", c.method);
        prepare(settings, caseFolder);

        EXPECT_EQ(caseEngine.run("It broke.", caseMessage, 0, ProblemTime), 0);

        std::string error;
        const ziptest::ZipLayout layout = ziptest::ZipLayout::read(Archive, error);
        ASSERT_EQ(error, "");
        for (const auto& entry : layout.central) {
            SCOPED_TRACE(entry.name);
            const bool folderEntry = entry.name.back() == '/';
            EXPECT_EQ(entry.flags & 1, folderEntry ? 0 : 1);
            if (folderEntry || entry.name.ends_with(".gz"))
                EXPECT_EQ(entry.method, c.fileMethod == 99 && !folderEntry ? 99 : 0);
            else
                EXPECT_EQ(entry.method, c.fileMethod);
        }
        std::string output;
        EXPECT_EQ(ziptest::run("7z t -pP4ss " + quoted(Archive), output), 0) << output;
        EXPECT_EQ(logHasLine(caseFolder.read("MorvaneLog.txt"),
                             "\"Password Method\" \"aes256\" is neither \"ZipCrypto\" nor \"AES256\": the traditional "
                             "zip encryption is used",
                             true),
                  c.logged);
    }
}

TEST(SecretMasking, EachFormIsMaskedAndTheRestOfTheFileIsKept)
{
    for (const SecretFile& file : secretFiles()) {
        SCOPED_TRACE(file.name);
        std::size_t items = 99;
        EXPECT_EQ(maskSecrets(file.text, items), file.masked);
        EXPECT_EQ(items, file.items);
    }
}

TEST(SecretMasking, KeyNamesAreMatchedWithoutCaseOrSeparators)
{
    for (const char* name : {"password", "PASS_WORD", "db.passwd", "PWD", "client-secret", "Token", "api_key",
                             "X-API-KEY", "apiKey"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(namesSecret(name));
    }
    for (const char* name : {"user", "pass", "api", "key", "host", "sec ret"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(namesSecret(name), std::string(name) == "sec ret");
    }
}

TEST_F(Protection, MaskSecretsMasksTheCopiesNeverTheSourcesAndTheSummaryCountsThem)
{
    enginetest::Settings settings = enginetest::defaultSettings();
    settings.emplace_back("Mask Secrets", "1");
    prepare(settings);
    for (const SecretFile& file : secretFiles())
        folder.write("Logs/conf/" + file.name, file.text);

    EXPECT_EQ(run(), 0);

    for (const SecretFile& file : secretFiles()) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(folder.read("Logs/conf/" + file.name), file.text);
        std::string packed;
        ASSERT_EQ(ziptest::run("unzip -p " + quoted(Archive) + " " + quoted("Core/Logs/conf/" + file.name), packed), 0);
        EXPECT_EQ(packed, file.masked);
    }
    std::string summary;
    ASSERT_EQ(ziptest::run("unzip -p " + quoted(Archive) + " " + quoted("Collection Summary.txt"), summary), 0);
    const auto section = summary.find("Masked secrets\r\n--------------\r\n");
    ASSERT_NE(section, std::string::npos) << summary;
    for (const SecretFile& file : secretFiles()) {
        const std::string line = "  Core\\Logs\\conf\\" + file.name + ":";
        EXPECT_EQ(summary.find(line, section) != std::string::npos, file.items > 0) << line;
        if (file.items > 0) {
            EXPECT_NE(summary.find(std::to_string(file.items) + " item(s) masked", summary.find(line, section)),
                      std::string::npos);
        }
    }
    for (const char* secret : {"s3cr3t", "hunter2", "Pa55", "ghp_x", "MIIEpAIBAAKCAQEA1x"})
        EXPECT_EQ(summary.find(secret), std::string::npos) << secret;
    EXPECT_TRUE(logHasLine(log(), "Secrets masked: 12 item(s) in 7 file(s)", false));
}

TEST_F(Protection, WithoutMaskSecretsTheCopiesAreLeftAsGathered)
{
    prepare(enginetest::defaultSettings());
    for (const SecretFile& file : secretFiles())
        folder.write("Logs/conf/" + file.name, file.text);

    EXPECT_EQ(run(), 0);

    std::string packed;
    ASSERT_EQ(ziptest::run("unzip -p " + quoted(Archive) + " Core/Logs/conf/app.ini", packed), 0);
    EXPECT_EQ(packed, secretFiles().front().text);
    std::string summary;
    ASSERT_EQ(ziptest::run("unzip -p " + quoted(Archive) + " " + quoted("Collection Summary.txt"), summary), 0);
    EXPECT_EQ(summary.find("Masked secrets"), std::string::npos);
}

TEST_F(Protection, PasswordMarkerZeroLeavesTheMarkerOutAndSaysSoInTheLog)
{
    struct Case {
        const char* marker; // nullptr: the key is absent
        bool markerEntry;
    };
    const std::vector<Case> cases = {{nullptr, true}, {"1", true}, {"0", false}, {"no", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Password Marker ") + (c.marker ? c.marker : "(absent)"));
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        std::string caseMessage;
        enginetest::Settings settings = settingsWithPassword("1", "P4ss");
        if (c.marker)
            settings.emplace_back("Password Marker", c.marker);
        prepare(settings, caseFolder);

        EXPECT_EQ(caseEngine.run("It broke.", caseMessage, 0, ProblemTime), 0);

        std::string listing;
        ASSERT_EQ(ziptest::run("zipinfo -1 " + quoted(Archive), listing), 0) << listing;
        EXPECT_EQ(listing.find(" -PASSWORD=P4ss") != std::string::npos, c.markerEntry) << listing;
        EXPECT_NE(listing.find("Core/Logs/app.log"), std::string::npos) << listing;
        std::string output;
        EXPECT_EQ(ziptest::run("unzip -t -P P4ss " + quoted(Archive), output), 0) << output;
        EXPECT_EQ(logHasLine(caseFolder.read("MorvaneLog.txt"),
                             "No password marker in '" + WorkFolderPath
                                 + "' (\"Password Marker\" is \"0\"): the password must reach the recipient "
                                   "another way",
                             true),
                  !c.markerEntry);
    }
}

} // namespace
