#include "engine/FileSystemHelpers.h"
#include "platform/Path.h"

#include "FolderTreeFixture.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The Windows path text of a folder below the working folder, absolute from its drive ("C:" on
// Linux).
std::string absoluteText(const testsupport::WorkingFolder& folder, const std::string& relative)
{
    std::string text;
    platform::toWindowsPath((folder.path() / relative).string(), text);
    return text;
}

#ifdef _WIN32
// The system's text for an error, as the file functions give it: without the closing full stop.
std::string systemText(DWORD error)
{
    std::string text = std::system_category().message(static_cast<int>(error));
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
#endif

// Takes the write permission away: the file or folder becomes read-only.
void makeReadOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

TEST(MakeFolderPath, CreatesEveryMissingLevel)
{
    struct Case {
        const char* name;
        std::string path;
        bool result;
        const char* folderAfter;  // nullptr: nothing to look at
    };
    testsupport::WorkingFolder folder;
    fs::create_directory(folder.path() / "A");
    folder.write("file.txt", "x");
    const std::vector<Case> cases = {
        {"existing folder", ".\\A", true, "A"},
        {"two levels below an existing one", ".\\A\\B\\C", true, "A/B/C"},
        {"trailing backslash", ".\\T\\U\\", true, "T/U"},
        {"relative without a dot", "Plain\\Deep", true, "Plain/Deep"},
        {"Linux separators", "Lin/One/Two", true, "Lin/One/Two"},
        {"mixed separators", ".\\A/Mixed\\Level", true, "A/Mixed/Level"},
        {"absolute from the drive", absoluteText(folder, "Abs/X"), true, "Abs/X"},
        {"below a file", ".\\file.txt\\sub", false, nullptr},
        {"another drive", "D:\\Reports", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeFolderPath(c.path), c.result);
        if (c.folderAfter) {
            EXPECT_TRUE(fs::is_directory(folder.path() / c.folderAfter));
            EXPECT_EQ(fs::status(folder.path() / c.folderAfter).permissions() & fs::perms::owner_all, fs::perms::owner_all);
        }
    }
    EXPECT_EQ(folder.read("file.txt"), "x");
}

using CopyFolderTree = enginetest::TreeFixture;

TEST_F(CopyFolderTree, RecursiveCopyKeepsTheStructureSkipsDotNamesAndOverwrites)
{
    folder.write("Dst/Logs/app.log", "old");

    EXPECT_TRUE(copyFolderTree(".\\Src", ".\\Dst\\Logs\\", true));

    EXPECT_EQ(folder.read("Dst/Logs/app.log"), "app");
    EXPECT_EQ(folder.read("Dst/Logs/Sub/trace.log"), "trace");
    EXPECT_EQ(folder.read("Dst/Logs/Sub/Deeper/core.txt"), "core");
    EXPECT_FALSE(folder.exists("Dst/Logs/.hidden"));
    EXPECT_FALSE(folder.exists("Dst/Logs/.git"));
}

TEST_F(CopyFolderTree, PlainCopyTakesOnlyTheFilesOfTheFolderItself)
{
    EXPECT_TRUE(copyFolderTree(".\\Src\\", ".\\Dst\\A\\B", false));

    EXPECT_EQ(folder.read("Dst/A/B/app.log"), "app");
    EXPECT_FALSE(folder.exists("Dst/A/B/Sub"));
}

TEST_F(CopyFolderTree, AMissingSourceStillLeavesTheTargetFolder)
{
    EXPECT_FALSE(copyFolderTree(".\\Nowhere", ".\\Dst\\Empty", true));
    EXPECT_TRUE(fs::is_directory(folder.path() / "Dst/Empty"));
}

TEST_F(CopyFolderTree, GoesOnPastAFileThatCannotBeCopiedAndTellsEachOne)
{
    folder.write("Flat/a.log", "a");
    folder.write("Flat/b.log", "b");
    folder.write("Flat/Sub/c.log", "c");
    folder.write("Flat/Sub/d.log", "d");
    folder.write("Dst/a.log", "locked");
    folder.write("Dst/Sub/c.log", "locked");
    makeReadOnly(folder.path() / "Dst/a.log");
    makeReadOnly(folder.path() / "Dst/Sub/c.log");
    std::vector<std::pair<std::string, std::string>> told;

    EXPECT_FALSE(copyFolderTree(".\\Flat", ".\\Dst", true, {}, nullptr, [&](const std::string& source, const std::string& reason) {
        told.emplace_back(source, reason);
    }));

    EXPECT_EQ(folder.read("Dst/a.log"), "locked");
    EXPECT_EQ(folder.read("Dst/b.log"), "b");
    EXPECT_EQ(folder.read("Dst/Sub/d.log"), "d");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].first, ".\\Flat\\a.log");
    EXPECT_EQ(told[1].first, ".\\Flat\\Sub\\c.log");
    for (const auto& [source, reason] : told)
        EXPECT_EQ(reason, "the copy would replace something that is not a writable file") << source;
}

TEST(CopyFile, AFailureIsToldWithItsReason)
{
    testsupport::WorkingFolder folder;
    folder.write("present.log", "x");
    struct Case {
        const char* name;
        const char* source;
        const char* target;
        std::string reason;
    };
#ifdef _WIN32
    // The system's own texts for its errors; another drive letter is a drive there.
    const std::string fileNotFound = systemText(ERROR_FILE_NOT_FOUND);
    const Case cases[] = {
        {"the file is gone", ".\\gone.log", ".\\copy.log", "reading: " + fileNotFound},
        {"the target folder is missing", ".\\present.log", ".\\Missing\\copy.log",
         "writing the copy: " + systemText(ERROR_PATH_NOT_FOUND)},
        {"the source is a folder", ".\\", ".\\copy.log", "it is not a regular file"},
    };
#else
    const Case cases[] = {
        {"the file is gone", ".\\gone.log", ".\\copy.log", "reading: No such file or directory"},
        {"the target folder is missing", ".\\present.log", ".\\Missing\\copy.log",
         "writing the copy: No such file or directory"},
        {"the source is a folder", ".\\", ".\\copy.log", "it is not a regular file"},
        {"the source names nothing here", "D:\\x.log", ".\\copy.log", "the file's path names nothing on this system"},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> reasons;
        EXPECT_FALSE(copyFile(c.source, c.target, [&](const std::string& source, const std::string& reason) {
            EXPECT_EQ(source, c.source);
            reasons.push_back(reason);
        }));
        EXPECT_EQ(reasons, std::vector<std::string>{c.reason});
    }
    EXPECT_TRUE(copyFile(".\\present.log", ".\\copy.log", [](const std::string&, const std::string&) {
        ADD_FAILURE() << "a copy that succeeds tells nothing";
    }));
}

TEST(CopyFile, OverwritesAnExistingTarget)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "new");
    folder.write("b.txt", "old and longer");

    EXPECT_TRUE(copyFile(".\\a.txt", ".\\b.txt"));
    EXPECT_EQ(folder.read("b.txt"), "new");
    EXPECT_FALSE(copyFile(".\\missing.txt", ".\\c.txt"));
}

using WalkFolderTree = enginetest::TreeFixture;

// Every entry, dot names included, with its path text and its name below the top; a folder is
// entered only when the visitor asks, and a link to a folder never is.
TEST_F(WalkFolderTree, TellsEveryEntryAndEntersTheFoldersTheVisitorAsksFor)
{
    // Wine makes no links, and Windows makes them only with a right of their own.
    std::error_code linkError;
    fs::create_directory_symlink(folder.path() / "Src/Sub", folder.path() / "Src/again", linkError);
#ifndef _WIN32
    ASSERT_FALSE(linkError) << linkError.message();
#endif
    std::vector<std::string> seen;
    const bool walked = walkFolderTree(".\\Src\\", [&](const std::string& path, const std::string& name,
                                                     const platform::FolderEntry& entry) {
        seen.push_back(path + " " + name);
        return entry.name != ".git";
    });
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected = {
        ".\\Src\\.git .git",
        ".\\Src\\.hidden .hidden",
        ".\\Src\\Sub Sub",
        ".\\Src\\Sub\\Deeper Sub\\Deeper",
        ".\\Src\\Sub\\Deeper\\core.txt Sub\\Deeper\\core.txt",
        ".\\Src\\Sub\\trace.log Sub\\trace.log",
        ".\\Src\\again again",
        ".\\Src\\app.log app.log",
    };
    EXPECT_TRUE(walked);
    if (linkError) {
        expected.erase(std::find(expected.begin(), expected.end(), ".\\Src\\again again"));
        EXPECT_EQ(seen, expected);
        GTEST_SKIP() << "no link to a folder can be made here (" << linkError.message() << "): the link is not walked into";
    }
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(walkFolderTree(".\\Nowhere", [](const std::string&, const std::string&, const platform::FolderEntry&) {
        return true;
    }));
}

using DeleteFolderTree = enginetest::TreeFixture;

TEST_F(DeleteFolderTree, RemovesReadOnlyFilesAndFolders)
{
    fs::remove_all(folder.path() / "Src/.git");
    fs::remove(folder.path() / "Src/.hidden");
    makeReadOnly(folder.path() / "Src/app.log");
    makeReadOnly(folder.path() / "Src/Sub/Deeper/core.txt");
    makeReadOnly(folder.path() / "Src/Sub/Deeper");

    EXPECT_TRUE(deleteFolderTree(".\\Src"));
    EXPECT_FALSE(folder.exists("Src"));
}

TEST_F(DeleteFolderTree, APathThatDoesNotExistIsAlreadyGone)
{
    EXPECT_TRUE(deleteFolderTree(".\\Nowhere"));
    EXPECT_TRUE(deleteFolderTree(""));
}

TEST_F(DeleteFolderTree, DotNamesAreNotVisitedSoTheirFolderStays)
{
    EXPECT_FALSE(deleteFolderTree(".\\Src"));
    EXPECT_EQ(folder.read("Src/.hidden"), "hidden");
    EXPECT_EQ(folder.read("Src/.git/config"), "git");
}

} // namespace
