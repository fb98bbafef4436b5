/*
 * Checks the text export of hive keys in the registry editor's format. exportKey writes a key and
 * everything below it, and exportValueLines writes the line or lines of one value. Key exports are
 * compared byte for byte with fixtures and parsed back to equal the original hive in the editor's
 * order. Single values are checked for the written form of each kind and for hex data wrapped
 * within 80 columns.
 */
#include "HiveTestSupport.h"
#include "RegistryFixtures.h"

#include "registry/HiveExport.h"

#include <gtest/gtest.h>

using registry::exportKey;
using registry::exportValueLines;
using registry::Hive;
using registry::HiveValue;
using registrytest::fixture;
using registrytest::keyAt;
using registrytest::utf16;

namespace {

// Splits at each CRLF and always adds the piece after the last one. Text ending in CRLF therefore
// yields an empty last line, and text without CRLF yields a single line.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The export of the key of the hive fixture equals the export fixture byte for byte.
void expectExportOfFixture(const char* hiveFixture, const char* keyPath, const char* exportFixture)
{
    const Hive hive = Hive::parse(fixture(hiveFixture));
    const Hive::Key key = keyAt(hive, keyPath);
    // Stops if the path names no key, since exporting noKey would check nothing.
    ASSERT_NE(key, Hive::noKey);
    const std::string expected = fixture(exportFixture);
    // An empty or unreadable fixture fails here instead of being compared as empty text.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(exportKey(hive, key), expected);
}

} // namespace

TEST(HiveExport, MatchesTheGoldenFileByteForByte)
{
    expectExportOfFixture("GoldenHive.reg", "HKEY_CURRENT_USER\\Software\\Morvane\\Golden", "GoldenExport.reg");
}

// The fixture is the registry editor's own export (made once under Wine) of the source's keys
// after importing them: the source gives sub-keys and values in another order than the editor's.
TEST(HiveExport, WritesTheRegistryEditorsBytesWhateverTheHivesOrder)
{
    expectExportOfFixture("EditorOrderSource.reg", "HKEY_CURRENT_USER\\Software\\MorvaneExport", "EditorOrderRegedit.reg");
}

TEST(HiveExport, WrapsHexDataTightlyWithinEightyColumns)
{
    // The prefix is the name plus seven characters, so a name of 1 gives 8. Each byte takes three
    // columns, "xx,", and a continued line ends in a backslash. The first line therefore holds 23
    // bytes in 3·23+9 = 78 columns, and a continuation line of two blanks holds 25 bytes in 2+75+1
    // = 78 columns.
    for (std::size_t nameLength : {1u, 9u, 10u, 11u, 40u, 66u, 72u, 90u}) {
        for (std::size_t size : {0u, 1u, 20u, 21u, 22u, 23u, 25u, 26u, 47u, 300u}) {
            SCOPED_TRACE("name of " + std::to_string(nameLength) + " characters, " + std::to_string(size) + " bytes");
            std::string data;
            for (std::size_t i = 0; i < size; ++i)
                data += static_cast<char>(i * 7);
            const std::string name(nameLength, 'n');
            const std::string prefix = "\"" + name + "\"=hex:";
            const std::vector<std::string> lines = splitLines(exportValueLines({name, regType::Binary, data}));

            // rfind at position 0 checks that the first line begins with the prefix.
            ASSERT_EQ(lines[0].rfind(prefix, 0), 0u);
            std::string joined;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                // On the first line the bytes follow the prefix; on continuation lines they follow
                // the two leading blanks.
                std::string bytes = i == 0 ? line.substr(prefix.size()) : line.substr(2);
                if (i > 0) {
                    EXPECT_EQ(line.rfind("  ", 0), 0u);
                }
                if (i + 1 < lines.size()) {
                    ASSERT_GE(line.size(), 2u);
                    EXPECT_EQ(line.substr(line.size() - 2), ",\\");
                    // Full: one more byte would have passed column 80.
                    if (prefix.size() < 77 || i > 0) {
                        EXPECT_TRUE(line.size() >= 78 && line.size() <= 80) << line;
                    } else {
                        EXPECT_EQ(line.size(), prefix.size() + 4) << "a long name is followed by one byte";
                    }
                    // Drops the backslash but keeps the comma, so the joined pieces form one
                    // comma-separated list.
                    bytes.pop_back();
                }
                joined += bytes;
            }
            // Builds two lowercase hex digits per byte with commas between them; 0 bytes give the
            // empty string.
            std::string expected;
            for (std::size_t i = 0; i < size; ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
                expected += (i ? "," : "") + std::string(byte);
            }
            EXPECT_EQ(joined, expected);
        }
    }
}

TEST(HiveExport, WritesEachKindInTheRegistryEditorsForm)
{
    struct Case {
        const char* name;
        HiveValue value;
        std::string line;
    };
    const Case cases[] = {
        {"text with escapes", {"a\"b\\c", regType::Sz, utf16("C:\\x \"y\"")}, "\"a\\\"b\\\\c\"=\"C:\\\\x \\\"y\\\"\""},
        {"text beyond ASCII", {"Gr\xC3\xBC\xC3\x9F" "e", regType::Sz, utf16("\xE2\x82\xAC 5")}, "\"Gr\xC3\xBC\xC3\x9F" "e\"=\"\xE2\x82\xAC 5\""},
        {"default value", {"", regType::Sz, utf16("d")}, "@=\"d\""},
        {"value named @", {"@", regType::Sz, utf16("d")}, "\"@\"=\"d\""},
        {"empty text", {"e", regType::Sz, utf16("")}, "\"e\"=\"\""},
        {"dword", {"n", regType::Dword, std::string("\xFF\xFF\xFF\xFF", 4)}, "\"n\"=dword:ffffffff"},
        {"small dword", {"n", regType::Dword, std::string("\x2A\0\0\0", 4)}, "\"n\"=dword:0000002a"},
        {"qword", {"q", regType::Qword, std::string("\x01\0\0\0\0\0\0\x80", 8)}, "\"q\"=hex(b):01,00,00,00,00,00,00,80"},
        {"binary", {"b", regType::Binary, "\xDE\xAD"}, "\"b\"=hex:de,ad"},
        {"empty binary", {"b", regType::Binary, ""}, "\"b\"=hex:"},
        {"none", {"z", regType::None, ""}, "\"z\"=hex(0):"},
        {"expandable text", {"x", regType::ExpandSz, utf16("%T%")}, "\"x\"=hex(2):25,00,54,00,25,00,00,00"},
        {"kind beyond the named ones", {"o", 0xFFFF0010, "\x01"}, "\"o\"=hex(ffff0010):01"},
        // What the quoted form cannot carry exactly is written as data.
        {"text holding a line break", {"t", regType::Sz, utf16("a\r\nb")}, "\"t\"=hex(1):61,00,0d,00,0a,00,62,00,00,00"},
        {"text holding NUL", {"t", regType::Sz, utf16(std::string("a\0b", 3))}, "\"t\"=hex(1):61,00,00,00,62,00,00,00"},
        {"text without terminator", {"t", regType::Sz, std::string("a\0", 2)}, "\"t\"=hex(1):61,00"},
        {"text of odd length", {"t", regType::Sz, std::string("a\0\0", 3)}, "\"t\"=hex(1):61,00,00"},
        {"text with an unpaired surrogate", {"t", regType::Sz, std::string("\x00\xD8\0\0", 4)}, "\"t\"=hex(1):00,d8,00,00"},
        {"dword of two bytes", {"n", regType::Dword, "\x01\x02"}, "\"n\"=hex(4):01,02"},
        {"big-endian dword", {"n", regType::DwordBigEndian, std::string("\0\0\0\x01", 4)}, "\"n\"=hex(5):00,00,00,01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These values fit on one line, so the expected text has no line end.
        EXPECT_EQ(exportValueLines(c.value), c.line);
    }
}

TEST(HiveExport, ReadsBackEqualWithEveryKindAndAwkwardNames)
{
    Hive original;
    // The top key sits under Software of the current user, and its name needs escaped quotes.
    const Hive::Key top = original.addKey(original.addKey(original.root(rootHandle::CurrentUser), "Software"), "Round \"Trip\"");
    std::string large;
    // 5000 bytes make the binary value wrap over many continuation lines.
    for (int i = 0; i < 5000; ++i)
        large += static_cast<char>(i % 251);
    original.setValue(top, {"", regType::Sz, utf16("default")});
    original.setValue(top, {"Text", regType::Sz, utf16("C:\\Program Files\\\"q\"\\")});
    original.setValue(top, {"Lines", regType::Sz, utf16("one\r\ntwo")});
    original.setValue(top, {"Expand", regType::ExpandSz, utf16("%SystemRoot%\\system32")});
    original.setValue(top, {"Multi", regType::MultiSz, utf16(std::string("a\0b\0", 4))});
    original.setValue(top, {"Number", regType::Dword, std::string("\x78\x56\x34\x12", 4)});
    original.setValue(top, {"Quad", regType::Qword, std::string("\1\2\3\4\5\6\7\x80", 8)});
    original.setValue(top, {"Large", regType::Binary, large});
    original.setValue(top, {"None", regType::None, ""});
    original.setValue(top, {"Link", regType::Link, utf16("x", false)});
    original.setValue(top, {"Resources", regType::ResourceList, "\x01\x02\x03"});
    original.setValue(top, {"Foreign", 0x12345678, "\xFF"});
    // This name holds a backslash, quotes, brackets and a semicolon, all of which must be escaped
    // or read back literally.
    original.setValue(top, {"back\\slash \"quoted\" [bracket] ; semi", regType::Sz, utf16("x")});
    original.setValue(top, {"  blanks  ", regType::Sz, utf16("  y  ")});
    original.setValue(top, {"@", regType::Sz, utf16("not the default")});
    original.setValue(top, {"Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", regType::Sz, utf16("\xC3\xBC\xF0\x9F\x98\x80")});
    const Hive::Key child = original.addKey(top, "Child ]with] brackets [x]");
    original.setValue(child, {"v", regType::Dword, std::string(4, '\0')});
    const Hive::Key grandchild = original.addKey(child, "-Gr\xC3\xBC\xC3\x9F" "e \"quoted\"");
    // Key names that begin with '-' or ';', or that carry brackets or edge blanks, must come back
    // as ordinary key names.
    original.addKey(grandchild, ";not a comment");
    original.addKey(top, " Second child ");

    const std::string exported = exportKey(original, top);
    // The parsed export is compared with the original in the editor's order, the order exportKey
    // writes keys and values in.
    EXPECT_TRUE(Hive::parse(exported) == registrytest::inEditorOrder(original)) << registrytest::textOfUnicodeFile(exported);
}
