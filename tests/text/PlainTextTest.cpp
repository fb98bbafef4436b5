/*
 * Tests the ASCII-only text helpers: case folding of every byte value, also under single-byte
 * locales whose own case rules would change other bytes, case-insensitive equality, ordering and
 * prefix checks, control-character detection, UTF-8-aware cut lengths, hex digit values and binary
 * unit texts.
 */
#include "text/PlainText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

namespace {

// Every byte folds as ASCII says: only the 26 letters of each case change.
void expectAsciiFoldingOfEveryByte()
{
    for (int value = 0; value < 256; ++value) {
        // Values from 128 up become negative where char is signed; the range checks below still
        // hold, since no such value lies within 'A' to 'Z' or 'a' to 'z'.
        const char c = static_cast<char>(value);
        SCOPED_TRACE(value);
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        // The offset of 32 maps 'A' (65) to 'a' (97).
        EXPECT_EQ(plaintext::asciiLower(c), upper ? static_cast<char>(c + 32) : c);
        EXPECT_EQ(plaintext::asciiUpper(c), lower ? static_cast<char>(c - 32) : c);
    }
}

} // namespace

TEST(PlainText, FoldsOnlyAsciiLettersWhateverTheLocale)
{
    expectAsciiFoldingOfEveryByte();
    EXPECT_EQ(plaintext::asciiLower("/SILENT Ä\xC4\xD0I"), "/silent Ä\xC4\xD0i");
    EXPECT_EQ(plaintext::asciiUpper("/silent ä\xE4\xFDi"), "/SILENT ä\xE4\xFDI");

    // Where a single-byte locale is installed, its own case rules (Latin-1 "\xC4" to "\xE4",
    // Turkish "I" to a dotless "\xFD") must not reach the folding.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // A locale this machine lacks is skipped, so the test also passes with none of them installed;
    // both spellings of each codeset name are tried.
    for (const char* name : {"tr_TR.ISO-8859-9", "tr_TR.iso88599", "de_DE.ISO-8859-1", "de_DE.iso88591",
                             "en_US.ISO-8859-1", "en_US.iso88591"}) {
        if (!std::setlocale(LC_CTYPE, name))
            continue;
        SCOPED_TRACE(name);
        expectAsciiFoldingOfEveryByte();
    }
    // Restores the saved locale so later tests run under the one they started with.
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(PlainText, ComparesAndOrdersWithoutRegardToAsciiCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        bool less;
        bool aStartsWithB;
    };
    // A shorter string orders before a longer one it begins, as "ab" before "AB\xC3\xA4";
    // non-ASCII bytes are never folded, so "\xC4" and "\xE4" differ and order by byte value.
    const Case cases[] = {
        {"Package_Lab.INI", "package_lab.ini", true, false, true},
        {"abc", "ABD", false, true, false},
        {"ABD", "abc", false, false, false},
        {"ab", "AB\xC3\xA4", false, true, false},
        {"dword:0001", "DWORD:", false, false, true},
        {"hex(2):", "HEX", false, false, true},
        // Letters order as lower case, so "_" comes before them.
        {"a_", "AB", false, true, false},
        {"", "", true, false, true},
        {"x", "", false, false, true},
        {"\xC4", "\xE4", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(plaintext::equalIgnoringAsciiCase(c.a, c.b), c.equal);
        EXPECT_EQ(plaintext::lessIgnoringAsciiCase(c.a, c.b), c.less);
        EXPECT_EQ(plaintext::startsWithIgnoringAsciiCase(c.a, c.b), c.aStartsWithB);
    }
}

TEST(PlainText, FindsControlCharactersAndDeleteOnly)
{
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const std::string text = std::string("a") + static_cast<char>(value) + "b";
        // Only bytes 0 to 31 and 127 count; bytes from 128 up, e.g. 0x85, do not.
        EXPECT_EQ(plaintext::holdsControlCharacter(text), value < 0x20 || value == 0x7F);
    }
    EXPECT_FALSE(plaintext::holdsControlCharacter(""));
    // The NUL is found because the string is built with its length of 5.
    EXPECT_TRUE(plaintext::holdsControlCharacter(std::string("name\0", 5)));
}

TEST(PlainText, CutsNeverSplitAUtf8Character)
{
    // "aé€😀": 1, 2, 3 and 4 bytes.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    struct Case {
        std::size_t limit;
        std::size_t length;
    };
    // A limit inside a character falls back to where that character starts: limit 5 lands inside
    // the three-byte euro sign that begins at byte 3, so the cut is 3; limits of 10 and more keep
    // all 10 bytes.
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {10, 10}, {100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(plaintext::utf8CutLength(text, c.limit), c.length);
    }
    // Bytes that are no UTF-8 at all are cut where the limit says.
    EXPECT_EQ(plaintext::utf8CutLength("\xFF\xFF\xFF", 2), 2u);
}

TEST(PlainText, ReadsHexDigitsOfEitherCase)
{
    const std::string digits = "0123456789abcdef";
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        SCOPED_TRACE(value);
        const std::size_t lower = digits.find(static_cast<char>(plaintext::asciiLower(c)));
        // The expected value is looked up after lower-casing, so 'A' and 'a' both expect 10; every
        // byte not in the digit list expects -1.
        EXPECT_EQ(plaintext::hexDigitValue(c), lower == std::string::npos ? -1 : static_cast<int>(lower));
    }
}

TEST(PlainText, NamesByteCountsInTheLargestUnitTheyFill)
{
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Counts below 1024 give an empty text; 1024*1024-1 divided by 1024 is 1023.999, which rounds
    // to one decimal as 1024.0 KiB, and TiB is the largest unit, so 2048 TiB stays in TiB.
    const Case cases[] = {
        {0, ""},
        {1023, ""},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1024 * 1024 - 1, "1024.0 KiB"},
        {1024 * 1024, "1.0 MiB"},
        {3ull << 30, "3.0 GiB"},
        {5ull << 40, "5.0 TiB"},
        {2048ull << 40, "2048.0 TiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(plaintext::binaryUnitText(c.bytes), c.text);
    }
}
