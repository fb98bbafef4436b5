/*
 * Checks how platform paths translate between Windows-style texts and the host's paths, through
 * toLinuxPath, toWindowsPath and sameNameIgnoringCase. Each test works in a
 * testsupport::WorkingFolder, and relative texts are expected to resolve below that folder's path,
 * as the "sub\\dir" cases show. On Linux each component is expected to be matched against its
 * folder's listing without regard to case. ExactNamesBelow and ResolutionCache are scoped objects
 * that change that matching only while they live. On Windows the system resolves letter case, so
 * texts come back as written except that "/" becomes "\\".
 */
#include "platform/Path.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Takes its argument by value and returns the altered copy, so a host path such as /tmp/x can be
// put inside a Windows-style text as \tmp\x.
std::string backslashed(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

} // namespace

TEST(Path, TranslatesDrivesSeparatorsAndRelativeTexts)
{
    // Relative texts here name nothing in this folder, so no listing can change how they are
    // spelled.
    testsupport::WorkingFolder folder;
    // On Windows a path text is the system's own: only "/" becomes the separator it also is.
    struct Case {
        const char* windows;
        const char* linux;   // none when the text names nothing on Linux
        const char* onWindows; // none when refused there
    };
    // Drive C and a rooted text both map to the Linux root, and "C:a.ini" drops its drive and
    // stays relative. Other drive letters, UNC shares and the empty text have no Linux meaning.
    // The doubled backslash and doubled slash in a\\b//c collapse to single separators on Linux,
    // while on Windows each slash becomes a backslash, so both stay doubled.
    const Case cases[] = {
        {"C:\\", "/", "C:\\"},
        {"c:\\", "/", "c:\\"},
        {"C:\\nothing-here\\x.txt", "/nothing-here/x.txt", "C:\\nothing-here\\x.txt"},
        {"C:\\nothing-here\\sub\\", "/nothing-here/sub/", "C:\\nothing-here\\sub\\"},
        {"\\nothing-here", "/nothing-here", "\\nothing-here"},
        {".\\", "./", ".\\"},
        {".\\Morvane Package\\a.ini", "Morvane Package/a.ini", ".\\Morvane Package\\a.ini"},
        {"Morvane Package\\a.ini", "Morvane Package/a.ini", "Morvane Package\\a.ini"},
        {"C:a.ini", "a.ini", "C:a.ini"},
        {"a\\\\b//c", "a/b/c", "a\\\\b\\\\c"},
        {"a/b", "a/b", "a\\b"},
        {"..\\up", "../up", "..\\up"},
        {"D:\\x", nullptr, "D:\\x"},
        {"z:\\", nullptr, "z:\\"},
        {"\\\\host\\share\\x", nullptr, "\\\\host\\share\\x"},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
#ifdef _WIN32
        const char* expected = c.onWindows;
#else
        const char* expected = c.linux;
#endif
        // Starting from "untouched" lets the test see that a refused text leaves the output as it
        // was rather than clearing it.
        std::string linux = "untouched";
        // The call must return true exactly when the case expects a text on this platform. The
        // empty text has none on either platform, so it is refused everywhere.
        EXPECT_EQ(platform::toLinuxPath(c.windows, linux), expected != nullptr);
        EXPECT_EQ(linux, expected ? expected : "untouched");
    }
}

TEST(Path, ComparesNamesWithoutRegardToLetterCase)
{
    // Only letter case may differ: a different letter or an extra trailing letter makes the names
    // differ.
    EXPECT_TRUE(platform::sameNameIgnoringCase("Current_Package_", "current_PACKAGE_"));
    EXPECT_FALSE(platform::sameNameIgnoringCase("abc", "abd"));
    EXPECT_FALSE(platform::sameNameIgnoringCase("abc", "abcd"));
}

#ifdef _WIN32

TEST(Path, OnWindowsLetterCaseIsTheSystemsToResolve)
{
    testsupport::WorkingFolder folder;
    folder.write("Morvane Package/Current_Package_Lab.ini", "found");
    for (const char* text : {".\\morvane package\\current_package_lab.ini", ".\\MORVANE PACKAGE\\Current_package_Lab.INI"}) {
        SCOPED_TRACE(text);
        std::string path;
        ASSERT_TRUE(platform::toLinuxPath(text, path));
        // The text is returned with no case correction, and opening it still reaches the file
        // stored under other letter case.
        EXPECT_EQ(path, text);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "found");
    }
}

TEST(Path, OnWindowsFoldersMapToAbsolutePathsOfTheSystem)
{
    testsupport::WorkingFolder folder;
    const std::string here = folder.path().string();
    // The first two characters of the folder's path are its drive, e.g. "C:", which a rooted text
    // without a drive takes on.
    const std::string drive = here.substr(0, 2);
    struct Case {
        const char* path;
        std::string windows;
    };
    // "." and ".." are resolved, rooted texts gain the working folder's drive, relative texts are
    // joined below the working folder, and a forward slash becomes a backslash.
    const Case cases[] = {
        {"C:\\", "C:\\"},
        {"D:\\logs\\", "D:\\logs\\"},
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"\\a\\.\\b\\..\\c", drive + "\\a\\c"},
        {"sub\\dir", here + "\\sub\\dir"},
        {"sub/dir", here + "\\sub\\dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string windows = "untouched";
        EXPECT_TRUE(platform::toWindowsPath(c.path, windows));
        EXPECT_EQ(windows, c.windows);
    }
    std::string windows = "untouched";
    // An empty text is refused and leaves the output as it was.
    EXPECT_FALSE(platform::toWindowsPath("", windows));
    EXPECT_EQ(windows, "untouched");
}

TEST(Path, OnWindowsFolderScopesLeaveTextsAsWritten)
{
    testsupport::WorkingFolder folder;
    folder.write("Work/Logs/app.log", "x");
    // Even with both scopes alive, the Windows result keeps the text's own letter case.
    const platform::ExactNamesBelow own(".\\work");
    const platform::ResolutionCache cache;
    std::string path;
    ASSERT_TRUE(platform::toLinuxPath(".\\Work\\LOGS\\App.log", path));
    EXPECT_EQ(path, ".\\Work\\LOGS\\App.log");
}

#endif

TEST(Path, ResolvesEachComponentWithoutRegardToCaseExactSpellingFirst)
{
#ifdef _WIN32
    GTEST_SKIP() << "the system resolves letter case on Windows, and a folder there cannot hold two names that differ in case alone";
#endif
    testsupport::WorkingFolder folder;
    folder.write("Morvane Package/Current_Package_Lab.ini", "");
    folder.write("Twins/abc", "");
    folder.write("Twins/ABC", "");
    folder.write("Twins/Abd", "");

    struct Case {
        const char* windows;
        const char* linux;
    };
    // An exact spelling wins; otherwise the first case-insensitive match in listing order is
    // taken. A component with no match, like new.txt or Missing, keeps its written spelling, and
    // so does everything below it.
    const Case cases[] = {
        {".\\morvane package\\current_package_lab.ini", "Morvane Package/Current_Package_Lab.ini"},
        {".\\MORVANE PACKAGE\\Current_package_Lab.INI", "Morvane Package/Current_Package_Lab.ini"},
        {".\\Twins\\abc", "Twins/abc"},
        {".\\Twins\\ABC", "Twins/ABC"},
        {".\\Twins\\aBc", "Twins/ABC"}, // first in listing order: "ABC" before "abc"
        {".\\twins\\ABD", "Twins/Abd"},
        {".\\twins\\new.txt", "Twins/new.txt"},
        {".\\Missing\\twins\\abc", "Missing/twins/abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        std::string linux;
        ASSERT_TRUE(platform::toLinuxPath(c.windows, linux));
        EXPECT_EQ(linux, c.linux);
    }

    std::string absolute;
    // Drive C is the Linux root, so "C:" plus the folder's path in backslashes resolves to the
    // folder itself. TWINS\abd is then matched case-insensitively to Twins/Abd.
    ASSERT_TRUE(platform::toLinuxPath("C:" + backslashed(folder.path().string()) + "\\TWINS\\abd", absolute));
    EXPECT_EQ(absolute, (folder.path() / "Twins/Abd").string());
}

TEST(Path, NeverMatchesNamesHoldingABackslash)
{
#ifdef _WIN32
    GTEST_SKIP() << "no Windows file name holds a backslash";
#endif
    testsupport::WorkingFolder folder;
    // On Linux a single file may be named a\b. The text .\A\B splits at its backslash into A and
    // B, no folder A exists, so the written case is kept.
    folder.write("a\\b", "");
    std::string linux;
    ASSERT_TRUE(platform::toLinuxPath(".\\A\\B", linux));
    EXPECT_EQ(linux, "A/B");
}

TEST(Path, MapsLinuxFoldersBackToDriveC)
{
#ifdef _WIN32
    GTEST_SKIP() << "drive C is the Linux root only on Linux";
#endif
    testsupport::WorkingFolder folder;
    struct Case {
        const char* linux;
        bool expressible;
        std::string windows;
    };
    // A trailing slash is dropped, "." and ".." are resolved, and relative paths are made absolute
    // below the working folder. A name holding a backslash cannot be expressed, so the call
    // returns false and leaves the output as it was.
    const Case cases[] = {
        {"/", true, "C:\\"},
        {"/home/ann/logs", true, "C:\\home\\ann\\logs"},
        {"/home/ann/logs/", true, "C:\\home\\ann\\logs"},
        {"/a/./b/../c", true, "C:\\a\\c"},
        {"sub/dir", true, "C:" + backslashed(folder.path().string()) + "\\sub\\dir"},
        {"/odd/na\\me", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linux);
        std::string windows = "untouched";
        EXPECT_EQ(platform::toWindowsPath(c.linux, windows), c.expressible);
        EXPECT_EQ(windows, c.expressible ? c.windows : "untouched");
    }
}

namespace {

TEST(Path, NamesBelowAFolderOfTheRunsOwnAreTakenAsWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows resolves names without listing folders, so the scope has nothing to spare";
#endif
    testsupport::WorkingFolder folder;
    folder.write("Work/Logs/app.log", "x");
    folder.write("Other/app.log", "x");
    std::string linux;
    {
        // While own lives, names below .\work are taken as written, so LOGS and App.log keep their
        // case even though Logs/app.log exists. OTHER lies outside the scope and is still
        // resolved.
        const platform::ExactNamesBelow own(".\\work");
        ASSERT_TRUE(platform::toLinuxPath(".\\Work\\LOGS\\App.log", linux));
        EXPECT_EQ(linux, "Work/LOGS/App.log");
        ASSERT_TRUE(platform::toLinuxPath(".\\OTHER\\App.log", linux));
        EXPECT_EQ(linux, "Other/app.log");
    }
    // Once own has been destroyed at the closing brace, the same text resolves to the names on
    // disk.
    ASSERT_TRUE(platform::toLinuxPath(".\\Work\\LOGS\\App.log", linux));
    EXPECT_EQ(linux, "Work/Logs/app.log");
}

TEST(Path, AResolutionStartedFromTheFolderBeforeItFindsTheSameNames)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows resolves names without listing folders, so there is no resolution to start over";
#endif
    testsupport::WorkingFolder folder;
    folder.write("Deep/One/Two/Three/file.log", "x");
    folder.write("Deep/One/Side/other.log", "x");
    // The cache is shared by every case below. Each result must equal a fresh resolution, whether
    // the cached folder is the text itself, a prefix of it, a sibling, or a name missing on disk
    // like twos.
    const platform::ResolutionCache cache;
    struct Case {
        const char* windows;
        const char* linux;
    };
    const Case cases[] = {
        {".\\deep\\one\\two\\", "Deep/One/Two/"},
        {".\\deep\\one\\two\\three\\FILE.LOG", "Deep/One/Two/Three/file.log"},
        {".\\deep\\one\\two\\three\\new.log", "Deep/One/Two/Three/new.log"},
        {".\\deep\\one\\side\\OTHER.log", "Deep/One/Side/other.log"},
        {".\\deep\\one\\twos\\x", "Deep/One/twos/x"},
        {".\\deep\\one\\two\\..\\side", "Deep/One/Two/../Side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        std::string linux;
        ASSERT_TRUE(platform::toLinuxPath(c.windows, linux));
        EXPECT_EQ(linux, c.linux);
    }
}

} // namespace
