/*
 * Tests RegistryKey's open, close, typed reads and enumeration against a TestRegistry built from
 * sampleHive. On non-Windows builds a key reads that hive from the file in the working folder; on
 * Windows it reads the system's registry. Each test opens a key, then checks the bool results and
 * the out-parameters. A key that was never opened must fail every call and leave its outputs
 * alone.
 */
#include "HiveTestSupport.h"
#include "TestRegistry.h"
#include "WorkingFolder.h"

#include "registry/RegistryKey.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The values cover edge cases: Cut is text with a NUL between two strings, Short is a dword of
// only 2 bytes, and Expand is expandable text. Second is listed before First to show enumeration
// order.
const char* const sampleHive =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
    "@=\"default\"\r\n"
    "\"Name\"=\"Vendor name\"\r\n"
    "\"Cut\"=hex(1):61,00,00,00,62,00,00,00\r\n"
    "\"Max\"=dword:ffffffff\r\n"
    "\"Short\"=hex(4):01,02\r\n"
    "\"Expand\"=hex(2):25,54,25,00\r\n"
    "\"Blob\"=hex:01,02\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Second]\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\First]\r\n"
    "[HKEY_CURRENT_CONFIG\\System]\r\n";

} // namespace

TEST(RegistryKey, OpensKeysBelowEachRootWithoutRegardToCase)
{
    testsupport::WorkingFolder folder;
    const testsupport::TestRegistry registry(sampleHive);
    struct Case {
        RegistryHandle root;
        const char* path;
        bool opens;
    };
    // Trailing and doubled backslashes are accepted, an empty path opens the root itself, a value
    // name is not a key, and handles outside the known roots fail.
    const Case cases[] = {
        {rootHandle::LocalMachine, "SOFTWARE\\Vendor", true},
        {rootHandle::LocalMachine, "software\\VENDOR\\first", true},
        {rootHandle::LocalMachine, "SOFTWARE\\Vendor\\", true},
        {rootHandle::LocalMachine, "SOFTWARE\\\\Vendor", true},
        {rootHandle::LocalMachine, "", true},
        {rootHandle::Users, "", true},
        {rootHandle::CurrentConfig, "System", true},
        {rootHandle::LocalMachine, "SOFTWARE\\Missing", false},
        {rootHandle::CurrentUser, "SOFTWARE\\Vendor", false},
        {rootHandle::LocalMachine, "SOFTWARE\\Vendor\\Name", false},
        {0, "SOFTWARE\\Vendor", false},
        {0x80000004, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.root) + " " + c.path);
        RegistryKey key;
        EXPECT_EQ(key.open(c.root, c.path), c.opens);
        EXPECT_EQ(key.isOpen(), c.opens);
        EXPECT_EQ(key.close(), c.opens) << "close succeeds only when a key is held";
        EXPECT_FALSE(key.isOpen());
    }
}

TEST(RegistryKey, ReadsTextAndNumbersOfTheirOwnKindOnly)
{
    testsupport::WorkingFolder folder;
    const testsupport::TestRegistry registry(sampleHive);
    RegistryKey key;
    ASSERT_TRUE(key.open(rootHandle::LocalMachine, "SOFTWARE\\Vendor"));

    struct Case {
        const char* name;
        bool text;
        const char* textRead;
        bool number;
        std::int32_t numberRead;
    };
    // readText accepts only plain text, and Cut stops at its first NUL, leaving "a". readNumber
    // accepts only a 4-byte dword: ffffffff read as a signed 32-bit value is -1, and the 2-byte
    // Short fails.
    const Case cases[] = {
        {"Name", true, "Vendor name", false, 7},
        {"NAME", true, "Vendor name", false, 7},
        {"Cut", true, "a", false, 7},
        {"Max", false, "", true, -1},
        {"Short", false, "", false, 7},
        {"Expand", false, "", false, 7},
        {"Blob", false, "", false, 7},
        {"Missing", false, "", false, 7},
        {"", false, "", false, 7},  // the default value has no name to be read by
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "before";
        EXPECT_EQ(key.readText(c.name, text), c.text);
        // On an open key a failed text read still empties the text, while a failed number read
        // leaves 7 untouched.
        EXPECT_EQ(text, c.textRead) << "the text is emptied before it is read";
        std::int32_t number = 7;
        EXPECT_EQ(key.readNumber(c.name, number), c.number);
        EXPECT_EQ(number, c.numberRead);
    }

    RegistryKey closed;
    std::string text = "before";
    std::int32_t number = 7;
    EXPECT_FALSE(closed.readText("Name", text));
    EXPECT_FALSE(closed.readNumber("Max", number));
    // A key never opened leaves both outputs untouched, unlike a failed read on an open key.
    EXPECT_EQ(text, "before");
    EXPECT_EQ(number, 7);
}

// The hive enumerates in file order. The system's registry keeps sub-keys sorted by name; the order
// of values is its own (Windows keeps the order they were made in, Wine sorts them).
TEST(RegistryKey, EnumeratesEverySubkeyAndValueInTheRegistrysOrder)
{
    testsupport::WorkingFolder folder;
    const testsupport::TestRegistry registry(sampleHive);
    RegistryKey key;
    ASSERT_TRUE(key.open(rootHandle::LocalMachine, "SOFTWARE\\Vendor"));

    std::vector<std::string> subkeys;
    std::string name;
    // enumKey returns false at the first index past the last sub-key, which ends the loop.
    for (std::size_t i = 0; key.enumKey(i, name); ++i)
        subkeys.push_back(name);
#ifdef _WIN32
    EXPECT_EQ(subkeys, (std::vector<std::string>{"First", "Second"}));
#else
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Second", "First"}));
#endif

    std::vector<std::pair<std::string, std::uint32_t>> values;
    std::string blob;
    RegistryValueInfo value;
    for (std::size_t i = 0; key.enumValue(i, value); ++i) {
        values.emplace_back(value.name, value.type);
        if (value.name == "Blob")
            blob = value.data;
    }
    std::vector<std::pair<std::string, std::uint32_t>> expected{
        {"", regType::Sz}, {"Name", regType::Sz}, {"Cut", regType::Sz}, {"Max", regType::Dword},
        {"Short", regType::Dword}, {"Expand", regType::ExpandSz}, {"Blob", regType::Binary}};
#ifdef _WIN32
    // Value order on Windows is the system's own, so both lists are sorted and compared as sets.
    std::sort(values.begin(), values.end());
    std::sort(expected.begin(), expected.end());
#else
    // Index 6, the seventh and last value in file order, is Blob.
    ASSERT_TRUE(key.enumValue(6, value));
    EXPECT_EQ(value.name, "Blob");
#endif
    EXPECT_EQ(values, expected);
    // Binary data comes back as its raw bytes.
    EXPECT_EQ(blob, "\x01\x02");

    RegistryKey closed;
    EXPECT_FALSE(closed.enumKey(0, name));
    EXPECT_FALSE(closed.enumValue(0, value));
}

TEST(RegistryKey, ReadsTheHiveAfreshAtEachOpen)
{
#ifdef _WIN32
    GTEST_SKIP() << "the hive file is the Linux build's registry; on Windows a key reads the system's registry";
#endif
    testsupport::WorkingFolder folder;
    RegistryKey key;
    // Without a hive file the roots still open, but no key below them does.
    EXPECT_TRUE(key.open(rootHandle::LocalMachine, "")) << "the roots exist without a hive file";
    EXPECT_FALSE(key.open(rootHandle::LocalMachine, "SOFTWARE\\Vendor"));

    folder.write("MorvaneRegistry.reg", sampleHive);
    ASSERT_TRUE(key.open(rootHandle::LocalMachine, "SOFTWARE\\Vendor"));
    // Rewriting the file after the open must not change what the open key reads.
    folder.write("MorvaneRegistry.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n\"Name\"=\"changed\"\r\n");
    std::string text;
    ASSERT_TRUE(key.readText("Name", text));
    EXPECT_EQ(text, "Vendor name") << "an open key holds what it found when it was opened";

    // Opening the key again reads the rewritten file.
    ASSERT_TRUE(key.open(rootHandle::LocalMachine, "SOFTWARE\\Vendor"));
    ASSERT_TRUE(key.readText("Name", text));
    EXPECT_EQ(text, "changed");

    folder.write("morvaneregistry.REG", sampleHive);
    // Only the differently cased file name remains, so the open must find the hive without regard
    // to case.
    std::filesystem::remove(folder.path() / "MorvaneRegistry.reg");
    ASSERT_TRUE(key.open(rootHandle::LocalMachine, "SOFTWARE\\Vendor")) << "the hive file is found without regard to case";
    ASSERT_TRUE(key.readText("Name", text));
    EXPECT_EQ(text, "Vendor name");
}
