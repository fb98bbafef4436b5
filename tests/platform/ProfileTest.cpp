/*
 * Checks the reader and writer of sectioned key=value profile text. profileValue looks a key up in
 * a string, and readProfileString reads one from a file into a bounded buffer. withProfileValue
 * returns the text with a key set, and writeProfileString does the same to a file. Section and key
 * names match without regard to case, and the first matching section and key win. A file named
 * with backslashes and in other letter cases reaches the file as it is spelled in the working
 * folder, and a missing key, section or file reads as empty.
 */
#include "platform/Profile.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(Profile, ReadsKeysTheWayThePlatformDoes)
{
    // Lines end in CRLF or LF alike and the last line has none. The text holds a key before any
    // section, a repeated key, a line with no '=', blanks and tabs around names and values, a
    // header with blanks inside its brackets, and a section that appears twice.
    const std::string text =
        "orphan=before any section\r\n"
        "[CONFIGURATION]\r\n"
        "Local Directory = .\\BugReports\\ \r\n"
        "FTP Path=\r\n"
        "Perform FTP\t=\t1\t\r\n"
        "Perform FTP=second\r\n"
        "line without equals\r\n"
        "  Spaced Key  =value = with equals\r\n"
        "[ Files ]\n"
        "0)Filenum=5\n"
        "[configuration]\r\n"
        "Late=repeated section is never read\r\n"
        "[REGISTRY]\r\n"
        "0)HKEY=HKEY_CURRENT_USER\\Software\\Morvane";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Names and values lose surrounding blanks and tabs, and only the first '=' separates, so "
    // Spaced Key  =value = with equals" gives "value = with equals". The first "Perform FTP" wins
    // over the second. The later "[configuration]" is not read, so "Late" is empty. "[ Files ]"
    // answers to "FILES", and a key before any section belongs to none.
    const Case cases[] = {
        {"CONFIGURATION", "Local Directory", ".\\BugReports\\"},
        {"configuration", "LOCAL DIRECTORY", ".\\BugReports\\"},
        {"CONFIGURATION", "FTP Path", ""},
        {"CONFIGURATION", "Perform FTP", "1"},
        {"CONFIGURATION", "line without equals", ""},
        {"CONFIGURATION", "Spaced Key", "value = with equals"},
        {"CONFIGURATION", "orphan", ""},
        {"CONFIGURATION", "Late", ""},
        {"FILES", "0)Filenum", "5"},
        {"FILES", "0)filenum", "5"},
        {"registry", "0)HKEY", "HKEY_CURRENT_USER\\Software\\Morvane"},
        {"REGISTRY", "1)HKEY", ""},
        {"MISSING", "0)HKEY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        // An absent key and an empty value both come back as the empty string, so these cases
        // cannot tell the two apart.
        EXPECT_EQ(platform::profileValue(text, c.section, c.key), c.value);
    }
}

TEST(Profile, ReadsAreCutAtTheBufferSize)
{
    testsupport::WorkingFolder folder;
    // Both texts are longer than the buffer sizes used below, so the cut is what is checked.
    const std::string longDirectory(2500, 'd');
    const std::string longSetting(5000, 's');
    folder.write("p.ini", "[FILES]\r\n0)Filenum=1234\r\n0)Recursive=10\r\n0)Directory=" + longDirectory +
                              "\r\n0)FileFormat=" + std::string(80, 'f') + "\r\n[CONFIGURATION]\r\nX=" +
                              longSetting + "\r\nU=a\xC3\xA9z\r\n");
    struct Case {
        const char* section;
        const char* key;
        std::size_t size;
        std::string value;
    };
    // The size keeps room for a terminator, so at most size minus one bytes come back: a size of 4
    // gives "123" of "1234". A multi-byte UTF-8 sequence is not split: size 3 leaves room for "a"
    // and only the first byte of the next character, so just "a" returns, while size 4 holds all
    // three bytes. Sizes 1 and 0 leave room for nothing.
    const Case cases[] = {
        {"FILES", "0)Filenum", 4, "123"},
        {"FILES", "0)Recursive", 2, "1"},
        {"FILES", "0)Directory", 2000, std::string(1999, 'd')},
        {"FILES", "0)FileFormat", 60, std::string(59, 'f')},
        {"CONFIGURATION", "X", 4000, std::string(3999, 's')},
        {"CONFIGURATION", "U", 3, "a"}, // the two bytes of the accented letter stay together
        {"CONFIGURATION", "U", 4, "a\xC3\xA9"},
        {"CONFIGURATION", "U", 1, ""},
        {"CONFIGURATION", "U", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
        // The value starts non-empty, so each check shows it was replaced rather than appended to
        // or left alone.
        std::string value = "untouched";
        // The path uses a backslash and capitals yet finds "p.ini" in the working folder; the
        // return value is the length of what was stored.
        EXPECT_EQ(platform::readProfileString(c.section, c.key, ".\\P.INI", value, c.size), c.value.size());
        EXPECT_EQ(value, c.value);
    }

    std::string value = "untouched";
    // A missing file returns 0 and clears the value instead of keeping what it held.
    EXPECT_EQ(platform::readProfileString("FILES", "0)Filenum", ".\\missing.ini", value, 4), 0u);
    EXPECT_EQ(value, "");
}

TEST(Profile, WritesKeysInPlaceAtTheEndOfTheirSectionOrInANewSection)
{
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A new key goes after the section's last key line, ahead of any blank lines that follow it. A
    // new section goes at the end, with a CRLF added first when the last line has none. An
    // existing key keeps its spelling and the text up to '=', and only its value changes, so "Key
    // = old value" becomes "Key =new". Only the first of repeated keys is changed. In these cases
    // inserted lines end in CRLF even among LF lines. Each CR or LF in a value becomes one blank,
    // so "\r\n" turns into two.
    const Case cases[] = {
        {"empty text", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"new section at the end", "[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"new section after a last line without line end", "[A]\r\nx=1", "B", "y", "2",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"new key after the last key, before empty lines", "[A]\r\nx=1\r\n\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n\r\n[B]\r\ny=2\r\n"},
        {"new key in the last section", "[A]\r\nx=1\r\n[B]\r\ny=2", "B", "w", "4",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\nw=4\r\n"},
        {"new key below a bare header", "\r\n\r\n[FILES]\r\n", "FILES", "0)Filenum", "5",
         "\r\n\r\n[FILES]\r\n0)Filenum=5\r\n"},
        {"existing key keeps its line and spelling", "[A]\r\nKey = old value\r\nnext=1\r\n", "a", "KEY", "new",
         "[A]\r\nKey =new\r\nnext=1\r\n"},
        {"first of repeated keys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
        {"LF lines keep their ends", "[A]\nx=1\n[B]\ny=2\n", "A", "z", "3", "[A]\nx=1\nz=3\r\n[B]\ny=2\n"},
        {"line ends in a value become blanks", "", "S", "k", "one\r\ntwo\nthree", "[S]\r\nk=one  two three\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on the text alone, with no file involved.
        const std::string written = platform::withProfileValue(c.before, c.section, c.key, c.value);
        EXPECT_EQ(written, c.after);
    }
}

TEST(Profile, WriterCreatesAndReplacesTheFileUnderItsExistingSpelling)
{
    testsupport::WorkingFolder folder;
    // No file exists yet, so the write creates it with the section and key.
    ASSERT_TRUE(platform::writeProfileString("SELECT PACKAGE", "0)Name", "System Logs", ".\\Current_Morvane.ini"));
    EXPECT_EQ(folder.read("Current_Morvane.ini"), "[SELECT PACKAGE]\r\n0)Name=System Logs\r\n");

    // The section and file are named in other letter cases, yet the key joins the existing section
    // of the existing file.
    ASSERT_TRUE(platform::writeProfileString("select package", "1)Name", "Lab", ".\\CURRENT_MORVANE.INI"));
    EXPECT_EQ(folder.read("Current_Morvane.ini"), "[SELECT PACKAGE]\r\n0)Name=System Logs\r\n1)Name=Lab\r\n");
    // Listing the folder shows that no second file appeared under the other spelling.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Current_Morvane.ini"});

    std::string value;
    // A third spelling of section, key and file reads the value back; 3 is the length of "Lab".
    EXPECT_EQ(platform::readProfileString("Select Package", "1)NAME", ".\\current_morvane.ini", value, 120), 3u);
    EXPECT_EQ(value, "Lab");
}

TEST(Profile, WriteToAReadOnlyFileIsLost)
{
    testsupport::WorkingFolder folder;
    folder.write("ro.ini", "[A]\r\nx=1\r\n");
    // Mode 0444 lets everyone read and no one write.
    fs::permissions(folder.path() / "ro.ini", fs::perms(0444));
    // The write fails and neither changes the text nor loosens the mode to get through.
    EXPECT_FALSE(platform::writeProfileString("A", "x", "2", ".\\ro.ini"));
    EXPECT_EQ(folder.read("ro.ini"), "[A]\r\nx=1\r\n");
    EXPECT_EQ(fs::status(folder.path() / "ro.ini").permissions() & fs::perms::mask, fs::perms(0444));
}

TEST(Profile, BadInputReadsWhatTheRulesGive)
{
    std::string garbage;
    // 4096 bytes from a fixed formula make input with no structure; looking a key up in it must
    // just return empty.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    EXPECT_EQ(platform::profileValue(garbage, "A", "k"), "");

    // The length is given so the embedded NULs stay in the string. A NUL ends a value, so "ab\0cd"
    // reads as "ab", and a value that starts with NUL is empty.
    const std::string withNul("[A]\r\nk=ab\0cd\r\nk2=\0\r\n", 19);
    EXPECT_EQ(platform::profileValue(withNul, "A", "k"), "ab");
    EXPECT_EQ(platform::profileValue(withNul, "A", "k2"), "");

    // A 1 MiB line without '=' and a 1 MiB value check that long lines neither cut the value nor
    // hide the section after them.
    const std::string hugeLine(1 << 20, 'x');
    const std::string huge = "[A]\r\n" + hugeLine + "\r\nk=" + hugeLine + "\r\n[B]\r\nb=1";
    EXPECT_EQ(platform::profileValue(huge, "A", "k"), hugeLine);
    EXPECT_EQ(platform::profileValue(huge, "B", "b"), "1");
    // A header alone holds no keys. A header missing its ']' has none when nothing follows it, yet
    // "[A\nk=1" shows it still opens section A. Text made only of line ends holds nothing.
    EXPECT_EQ(platform::profileValue("[A]", "A", "k"), "");
    EXPECT_EQ(platform::profileValue("[A", "A", "k"), "");
    EXPECT_EQ(platform::profileValue("[A\nk=1", "a", "k"), "1");
    EXPECT_EQ(platform::profileValue("\r\n\n\r", "A", "k"), "");

    // Replacing "1" by "2" keeps the size, so the rest of the long text passes through with its
    // length unchanged.
    const std::string rewritten = platform::withProfileValue(huge, "B", "b", "2");
    EXPECT_EQ(platform::profileValue(rewritten, "B", "b"), "2");
    EXPECT_EQ(rewritten.size(), huge.size());
}
