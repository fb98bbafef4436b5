/*
 * Checks that Hive::parse reads registry export text correctly. It covers every value kind in each
 * accepted file encoding, names matched without regard to case while first spellings and file
 * order are kept, removal lines, skipped malformed lines, files rejected for their format line,
 * quoted-text escapes, and very large or damaged input. Each test builds the file text inline,
 * parses it, and finds keys through keyAt and the Hive accessors. The Encoding table runs one text
 * through five byte-level encoders, so the same expected values must hold for all of them.
 */
#include "HiveTestSupport.h"

#include <gtest/gtest.h>

using registry::Hive;
using registry::HiveValue;
using registrytest::keyAt;
using registrytest::unicodeFile;
using registrytest::utf16;

namespace {

// One file encoding under test: the format line that opens the text, and the encoder that turns
// the 8-bit test text into the file's bytes.
struct Encoding {
    const char* name;
    const char* header;
    bool unicodeHex;  // hex(2)/hex(7) data in UTF-16LE as the Unicode format holds it
    std::string (*encode)(std::string_view);
};

std::string asIs(std::string_view text) { return std::string(text); }
std::string withUtf8Mark(std::string_view text) { return "\xEF\xBB\xBF" + std::string(text); }
// Puts a CR before every LF, so "a\nb" becomes "a\r\nb".
std::string withCrLf(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
// CR LF is added before widening, so the UTF-16LE file carries CR LF line ends after the
// byte-order mark from unicodeFile.
std::string unicodeWithCrLf(std::string_view text) { return unicodeFile(withCrLf(text)); }

} // namespace

TEST(HiveReader, ReadsEveryValueKindInEachFileEncoding)
{
    const Encoding encodings[] = {
        {"REGEDIT4, 8-bit", "REGEDIT4", false, asIs},
        {"REGEDIT4, 8-bit, CR LF", "REGEDIT4", false, withCrLf},
        {"version 5, UTF-16LE", "Windows Registry Editor Version 5.00", true, unicodeWithCrLf},
        {"version 5, 8-bit", "Windows Registry Editor Version 5.00", true, asIs},
        {"version 5, UTF-8 mark", "Windows Registry Editor Version 5.00", true, withUtf8Mark},
    };
    for (const Encoding& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        // The version 5 format holds hex(2) and hex(7) data as UTF-16LE whatever the file's own
        // encoding, so the two-byte form is used even for the 8-bit and UTF-8 files. REGEDIT4
        // takes one byte per character: 4 bytes here against 8, and both must read to the same
        // UTF-16LE data.
        const std::string expand = encoding.unicodeHex ? "25,00,54,00,25,00,00,00" : "25,54,25,00";
        // Same split for the multi-string: 5 bytes in the one-byte form, 10 in the UTF-16LE form.
        const std::string multi = encoding.unicodeHex ? "61,00,00,00,62,00,00,00,00,00" : "61,00,62,00,00";
        // The text covers a default value (@), an escaped backslash and quotes inside a string, a
        // hex line continued by a trailing backslash and an indented next line, an empty hex(0), a
        // kind number with no name, and a value name and data beyond ASCII written in UTF-8.
        const std::string text = std::string(encoding.header) + "\n\n"
            "; a comment\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n"
            "@=\"default\"\n"
            "\"Text\"=\"C:\\\\Data \\\"x\\\"\"\n"
            "\"Number\"=dword:ffffffff\n"
            "\"Big\"=hex(b):01,00,00,00,00,00,00,80\n"
            "\"Blob\"=hex:de,ad,\\\n"
            "  be,ef\n"
            "\"Expand\"=hex(2):" + expand + "\n"
            "\"Multi\"=hex(7):" + multi + "\n"
            "\"None\"=hex(0):\n"
            "\"Other\"=hex(ffff0010):01\n"
            "\"Gr\xC3\xBC\xC3\x9F" "e\"=\"\xC3\x9C" "ber\"\n";
        const Hive hive = Hive::parse(encoding.encode(text));
        const Hive::Key key = keyAt(hive, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
        ASSERT_NE(key, Hive::noKey);
        // Data is expected as stored: strings as UTF-16LE with a two-byte terminator from utf16,
        // the dword as its 4 bytes, the qword as 8, the continued Blob joined into one run of 4
        // bytes, and the unknown kind kept with its number and raw byte.
        const std::vector<HiveValue> expected = {
            {"", regType::Sz, utf16("default")},
            {"Text", regType::Sz, utf16("C:\\Data \"x\"")},
            {"Number", regType::Dword, std::string(4, '\xFF')},
            {"Big", regType::Qword, std::string("\x01\0\0\0\0\0\0\x80", 8)},
            {"Blob", regType::Binary, "\xDE\xAD\xBE\xEF"},
            {"Expand", regType::ExpandSz, utf16("%T%")},
            {"Multi", regType::MultiSz, utf16(std::string("a\0b\0", 4))},
            {"None", regType::None, ""},
            {"Other", 0xFFFF0010, "\x01"},
            {"Gr\xC3\xBC\xC3\x9F" "e", regType::Sz, utf16("\xC3\x9C" "ber")},
        };
        // Comparing the whole vector also checks that values come back in file order.
        EXPECT_EQ(hive.values(key), expected);
    }
}

TEST(HiveReader, KeepsFileOrderAndFindsNamesWithoutRegardToCase)
{
    // Software is first named on the Zeta line and so takes that spelling. The later key lines
    // name existing keys in other cases and must reuse them rather than make new ones.
    const Hive hive = Hive::parse(
        "REGEDIT4\n"
        "[HKEY_CURRENT_USER\\Software\\Zeta]\n"
        "\"Second\"=\"2\"\n"
        "\"First\"=\"1\"\n"
        "[hkey_current_user\\SOFTWARE\\Alpha\\\xC3\x84rger]\n"
        "[HKEY_CURRENT_USER\\software\\zeta]\n"
        "\"SECOND\"=\"two\"\n"
        "\"Third\"=\"3\"\n");
    const Hive::Key software = keyAt(hive, "HKEY_CURRENT_USER\\Software");
    ASSERT_NE(software, Hive::noKey);
    EXPECT_EQ(hive.name(software), "Software") << "a key keeps the spelling it was first given";
    ASSERT_EQ(hive.subkeys(software).size(), 2u) << "a key named twice is one key";
    // Sub-keys keep the order they were first made in, not name order: Zeta appears before Alpha.
    EXPECT_EQ(hive.name(hive.subkeys(software)[0]), "Zeta");
    EXPECT_EQ(hive.name(hive.subkeys(software)[1]), "Alpha");

    const Hive::Key zeta = keyAt(hive, "HKEY_CURRENT_USER\\SOFTWARE\\ZETA");
    ASSERT_NE(zeta, Hive::noKey);
    // "SECOND" overwrites the data of "Second" in place, so the value keeps its first spelling and
    // position, and Third is appended after First.
    const std::vector<HiveValue> expected = {
        {"Second", regType::Sz, utf16("two")},
        {"First", regType::Sz, utf16("1")},
        {"Third", regType::Sz, utf16("3")},
    };
    EXPECT_EQ(hive.values(zeta), expected);
    ASSERT_NE(hive.findValue(zeta, "third"), nullptr);
    EXPECT_EQ(hive.findValue(zeta, "third")->name, "Third");
    EXPECT_NE(keyAt(hive, "HKEY_CURRENT_USER\\Software\\ALPHA\\\xC3\xA4RGER"), Hive::noKey)
        << "letters beyond ASCII are compared without regard to case too";
    // path rebuilds the stored spellings, so a lowercase lookup yields the root's full name plus
    // "Software" and "Alpha" as first written.
    EXPECT_EQ(hive.path(keyAt(hive, "hkey_current_user\\software\\alpha")), "HKEY_CURRENT_USER\\Software\\Alpha");
}

TEST(HiveReader, RemovesKeysAndValuesMarkedForRemoval)
{
    // Gone\Child is made with a value before Gone is removed through a differently cased path.
    // After the removal line no key is current, so Orphan is dropped. The root removal line leaves
    // the root and its Kept sub-key in place.
    const Hive hive = Hive::parse(
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone\\Child]\n"
        "\"a\"=\"1\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n"
        "\"Stays\"=\"1\"\n"
        "\"Goes\"=\"1\"\n"
        "\"Goes\"=-\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\GONE]\n"
        "\"Orphan\"=\"values after a removal belong to no key\"\n"
        "[-HKEY_LOCAL_MACHINE]\n");
    EXPECT_EQ(keyAt(hive, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone"), Hive::noKey);
    const Hive::Key kept = keyAt(hive, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept");
    ASSERT_NE(kept, Hive::noKey) << "a root is never removed";
    // Only Stays remains, because Goes was added and then removed by its =- line.
    EXPECT_EQ(hive.values(kept), (std::vector<HiveValue>{{"Stays", regType::Sz, utf16("1")}}));
}

TEST(HiveReader, SkipsLinesItCannotUnderstandAndKeepsTheRest)
{
    struct Case {
        const char* name;
        const char* lines;
    };
    const Case cases[] = {
        {"odd hex digits", "\"Bad\"=hex:1,234,5\n"},
        {"hex that is no number", "\"Bad\"=hex:0g\n"},
        {"unknown hex kind", "\"Bad\"=hex(zz):00\n"},
        {"dword of nine digits", "\"Bad\"=dword:123456789\n"},
        {"dword with no digits", "\"Bad\"=dword:\n"},
        {"text without its closing quote", "\"Bad\"=\"abc\n"},
        {"name without quotes", "Bad=\"abc\"\n"},
        {"no equals sign", "\"Bad\" \"abc\"\n"},
        {"unknown kind", "\"Bad\"=word:1\n"},
        {"garbage after the text", "\"Bad\"=\"abc\" x\n"},
        {"key line without its bracket", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Open\n\"Bad\"=\"abc\"\n"},
        {"key under an unknown root", "[HKLM\\SOFTWARE\\Short]\n\"Bad\"=\"abc\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad fragment sits between two lines for T. T is named again after the fragment, so
        // After lands in T even when the fragment is a key line that changed or ended the current
        // key.
        const Hive hive = Hive::parse(std::string("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"Before\"=\"1\"\n") +
                                      c.lines + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"After\"=\"2\"\n");
        const Hive::Key key = keyAt(hive, "HKEY_LOCAL_MACHINE\\SOFTWARE\\T");
        ASSERT_NE(key, Hive::noKey);
        // Only Before and After: each bad value line is dropped whole, and a value after a bad key
        // line goes to no key rather than to T.
        EXPECT_EQ(hive.values(key), (std::vector<HiveValue>{{"Before", regType::Sz, utf16("1")}, {"After", regType::Sz, utf16("2")}}));
        EXPECT_EQ(keyAt(hive, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Open"), Hive::noKey);
        // Neither failed key line makes a key, so the root still has only its SOFTWARE sub-key.
        EXPECT_EQ(hive.subkeys(keyAt(hive, "HKEY_LOCAL_MACHINE")).size(), 1u);
    }
}

TEST(HiveReader, ReadsNothingWithoutTheFormatLine)
{
    const std::string body = "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"a\"=\"1\"\n";
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"another format line", "REGEDIT5" + body},
        {"format line not first", "\nREGEDIT4" + body},
        {"UTF-16 mark before 8-bit text", "\xFF\xFE" "REGEDIT4" + body},
        {"UTF-16 big-endian", "\xFE\xFF" + std::string("\0R\0E\0G\0E\0D\0I\0T\0" "4\0\n", 18)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Each of these inputs must give an empty Hive, equal to a default one. Behind a UTF-16LE
        // mark, 8-bit text is read as UTF-16 and yields no format line. A big-endian mark is not
        // taken as an accepted encoding.
        EXPECT_TRUE(Hive::parse(bytes) == Hive());
    }
}

TEST(HiveReader, ReadsLineBreakEscapesInQuotedTextsAsTheCharacters)
{
    struct Case {
        const char* name;
        const char* quoted; // as it stands between the quotes of the file
        std::string text;
    };
    const Case cases[] = {
        {"CR LF", "one\\r\\ntwo", "one\r\ntwo"},
        {"LF at the end", "last\\n", "last\n"},
        {"an escaped backslash before n", "C:\\\\new", "C:\\new"},
        {"any other escape kept", "C:\\temp", "C:\\temp"},
        {"a quote after an escape", "\\n\\\"", "\n\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 5 header with CR LF line ends, in 8-bit form.
        const Hive hive = Hive::parse("Windows Registry Editor Version 5.00\r\n[HKEY_USERS\\T]\r\n\"Text\"=\""
                                      + std::string(c.quoted) + "\"\r\n");
        const HiveValue* value = hive.findValue(keyAt(hive, "HKEY_USERS\\T"), "Text");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data, utf16(c.text));
    }
}

TEST(HiveReader, ReadsHostileInputAsFarAsItMakesSense)
{
    SCOPED_TRACE("a value of 1 MiB");
    {
        // 1 << 20 gives 1,048,576 bytes of data.
        const std::string data(1 << 20, '\x5a');
        std::string line = "\"Large\"=hex:";
        // Every 25th byte ends the line with a continuation. The last index, 1,048,575, is 25 ×
        // 41,943, so it falls on an ordinary "5a,", and the resize below drops just that trailing
        // comma.
        for (std::size_t i = 0; i < data.size(); ++i)
            line += (i % 25 == 24) ? "5a,\\\n  " : "5a,";
        line.resize(line.size() - 1);
        const Hive hive = Hive::parse(unicodeFile("Windows Registry Editor Version 5.00\r\n[HKEY_USERS\\L]\r\n" + line + "\r\n"));
        const HiveValue* value = hive.findValue(keyAt(hive, "HKEY_USERS\\L"), "Large");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data, data);
    }
    SCOPED_TRACE("a key path 10,000 levels deep");
    {
        std::string path = "HKEY_USERS";
        // Ten thousand levels give a path of 10 + 2 × 10,000 = 20,010 characters, which parse,
        // keyAt and path must all handle.
        for (int i = 0; i < 10000; ++i)
            path += "\\k";
        const Hive hive = Hive::parse("REGEDIT4\n[" + path + "]\n\"Deep\"=dword:00000001\n");
        const Hive::Key deepest = keyAt(hive, path);
        ASSERT_NE(deepest, Hive::noKey);
        EXPECT_NE(hive.findValue(deepest, "Deep"), nullptr);
        EXPECT_EQ(hive.path(deepest), path);
    }
    SCOPED_TRACE("a UTF-16 file cut in the middle of a character and of a line");
    {
        std::string bytes = unicodeFile("Windows Registry Editor Version 5.00\r\n[HKEY_USERS\\T]\r\n\"Whole\"=\"1\"\r\n\"Cut\"=\"abc");
        // pop_back removes the high byte of the last UTF-16 unit, leaving half a character. The
        // Cut line also has no closing quote and no line end, so only Whole may be kept.
        bytes.pop_back();
        const Hive hive = Hive::parse(bytes);
        const Hive::Key key = keyAt(hive, "HKEY_USERS\\T");
        ASSERT_NE(key, Hive::noKey);
        EXPECT_EQ(hive.values(key), (std::vector<HiveValue>{{"Whole", regType::Sz, utf16("1")}}));
    }
    SCOPED_TRACE("unpaired surrogates, NUL bytes and invalid 8-bit text");
    {
        std::string bytes = unicodeFile("Windows Registry Editor Version 5.00\r\n[HKEY_USERS\\T]\r\n\"");
        // The surrogate's bytes are appended directly inside the value name's quotes, without
        // passing through toUtf16le.
        bytes += std::string("\x00\xD8", 2);  // an unpaired high surrogate
        bytes += registry::toUtf16le(std::string("\"=\"a\0b\"\r\n", 10));
        const Hive hive = Hive::parse(bytes);
        const Hive::Key key = keyAt(hive, "HKEY_USERS\\T");
        ASSERT_NE(key, Hive::noKey);
        ASSERT_EQ(hive.values(key).size(), 1u);
        // The unpaired surrogate reads as the UTF-8 replacement character instead of ending the
        // name or the file.
        EXPECT_EQ(hive.values(key)[0].name, "\xEF\xBF\xBD");
        // The NUL inside the quoted data is kept rather than ending the text.
        EXPECT_EQ(hive.values(key)[0].data, utf16(std::string("a\0b", 3)));

        // The key name's last byte is not valid UTF-8 on its own, so it is read as Latin-1 and
        // stored in its UTF-8 form.
        const Hive ansi = Hive::parse("REGEDIT4\n[HKEY_USERS\\Caf\xE9]\n");
        EXPECT_NE(keyAt(ansi, "HKEY_USERS\\Caf\xC3\xA9"), Hive::noKey) << "an invalid 8-bit byte reads as Latin-1";
    }
}
