#include "engine/FileSystemHelpers.h"

#include "DeepTree.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The Windows path text of a folder below the working folder, absolute from "C:".
std::string absoluteText(const testsupport::WorkingFolder& folder, const std::string& relative)
{
    std::string text = "C:" + (folder.path() / relative).string();
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    return text;
}

// A tree of nested folders "d" with a file "f.log" on each level that holds the level's number,
// made and read relative to open folders: its paths are longer than the system's path limit.
constexpr int DeepLevels = 2500;

// Calls the action in the folder of each level of the tree, with the level's number, until it
// returns false; the number of levels visited.
template <typename Action>
int forEachLevel(const fs::path& top, Action action)
{
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int level = 0;
    while (fd >= 0 && action(fd, level)) {
        ++level;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0)
        ::close(fd);
    return level;
}

std::string readAt(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[64];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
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
            EXPECT_EQ(modeOf(folder.path() / c.folderAfter) & 0700, 0700u);
        }
    }
    EXPECT_EQ(folder.read("file.txt"), "x");
}

class TreeFixture : public ::testing::Test {
protected:
    TreeFixture()
    {
        folder.write("Src/app.log", "app");
        folder.write("Src/.hidden", "hidden");
        folder.write("Src/Sub/trace.log", "trace");
        folder.write("Src/Sub/Deeper/core.txt", "core");
        folder.write("Src/.git/config", "git");
    }

    testsupport::WorkingFolder folder;
};

using CopyFolderTree = TreeFixture;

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
    ASSERT_EQ(::chmod((folder.path() / "Dst/a.log").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((folder.path() / "Dst/Sub/c.log").c_str(), 0444), 0);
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
        const char* reason;
    };
    const Case cases[] = {
        {"the file is gone", ".\\gone.log", ".\\copy.log", "reading: No such file or directory"},
        {"the target folder is missing", ".\\present.log", ".\\Missing\\copy.log",
         "writing the copy: No such file or directory"},
        {"the source is a folder", ".\\", ".\\copy.log", "it is not a regular file"},
        {"the source names nothing here", "D:\\x.log", ".\\copy.log", "the file's path names nothing on this system"},
    };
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

TEST_F(CopyFolderTree, PipesAndLinksToFoldersAreNeitherOpenedNorWalked)
{
    ASSERT_EQ(::mkfifo((folder.path() / "Src/queue").c_str(), 0600), 0);
    fs::create_directory_symlink(folder.path() / "Src", folder.path() / "Src/Sub/loop");
    fs::create_symlink(folder.path() / "Src/app.log", folder.path() / "Src/current.log");

    EXPECT_TRUE(copyFolderTree(".\\Src", ".\\Dst", true));

    EXPECT_FALSE(folder.exists("Dst/queue"));
    EXPECT_FALSE(folder.exists("Dst/Sub/loop"));
    EXPECT_EQ(folder.read("Dst/current.log"), "app");
    EXPECT_FALSE(fs::is_symlink(folder.path() / "Dst/current.log"));
}

// A tree deeper than the system's path limit, with links on one level far down: to a folder
// outside, to a folder up the tree, and to the level's own read-only file. It is walked with far
// fewer open files allowed than it has levels.
TEST(DeepFolderTree, IsCopiedAndDeletedWholeWithFewOpenFilesAndNothingBehindALinkToAFolder)
{
    constexpr int LinkLevel = DeepLevels - 100;
    testsupport::WorkingFolder folder;
    testsupport::makeDeepTree(folder.path() / "Deep", DeepLevels, [](int level) { return std::to_string(level); });
    folder.write("Outside/keep.txt", "keep");
    forEachLevel(folder.path() / "Deep", [&](int fd, int level) {
        if (level == LinkLevel) {
            EXPECT_EQ(::symlinkat((folder.path() / "Outside").c_str(), fd, "outside"), 0);
            EXPECT_EQ(::symlinkat("../../..", fd, "up"), 0);
            EXPECT_EQ(::symlinkat("f.log", fd, "current.log"), 0);
            EXPECT_EQ(::fchmodat(fd, "f.log", 0444, 0), 0);
        }
        return level < LinkLevel;
    });
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    struct rlimit few = previous;
    few.rlim_cur = std::min<rlim_t>(previous.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);

    const bool copied = copyFolderTree(".\\Deep", ".\\Copy", true);
    const std::uint64_t bytes = folderTreeBytes(".\\Copy");
    const int levels = forEachLevel(folder.path() / "Copy", [&](int fd, int level) {
        if (level == DeepLevels)
            return false;
        EXPECT_EQ(readAt(fd, "f.log"), std::to_string(level)) << "level " << level;
        if (level == LinkLevel) {
            struct stat status {};
            EXPECT_NE(::fstatat(fd, "outside", &status, AT_SYMLINK_NOFOLLOW), 0);
            EXPECT_NE(::fstatat(fd, "up", &status, AT_SYMLINK_NOFOLLOW), 0);
            EXPECT_EQ(readAt(fd, "current.log"), std::to_string(level));
        }
        return !::testing::Test::HasFailure();
    });
    const bool copyDeleted = deleteFolderTree(".\\Copy");
    const bool sourceDeleted = deleteFolderTree(".\\Deep");
    ::setrlimit(RLIMIT_NOFILE, &previous);

    EXPECT_TRUE(copied);
    EXPECT_EQ(levels, DeepLevels);
    std::uint64_t expectedBytes = std::to_string(LinkLevel).size(); // current.log
    for (int level = 0; level < DeepLevels; ++level)
        expectedBytes += std::to_string(level).size();
    EXPECT_EQ(bytes, expectedBytes);
    EXPECT_TRUE(copyDeleted);
    EXPECT_TRUE(sourceDeleted);
    EXPECT_FALSE(folder.exists("Copy"));
    EXPECT_FALSE(folder.exists("Deep"));
    EXPECT_EQ(folder.read("Outside/keep.txt"), "keep");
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

using WalkFolderTree = TreeFixture;

// Every entry, dot names included, with its path text and its name below the top; a folder is
// entered only when the visitor asks, and a link to a folder never is.
TEST_F(WalkFolderTree, TellsEveryEntryAndEntersTheFoldersTheVisitorAsksFor)
{
    fs::create_directory_symlink(folder.path() / "Src/Sub", folder.path() / "Src/again");
    std::vector<std::string> seen;
    const bool walked = walkFolderTree(".\\Src\\", [&](const std::string& path, const std::string& name,
                                                     const platform::FolderEntry& entry) {
        seen.push_back(path + " " + name);
        return entry.name != ".git";
    });
    std::sort(seen.begin(), seen.end());
    const std::vector<std::string> expected = {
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
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(walkFolderTree(".\\Nowhere", [](const std::string&, const std::string&, const platform::FolderEntry&) {
        return true;
    }));
}

TEST_F(WalkFolderTree, TellsTheFoldersItCannotListAndGoesOn)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder; run as another user to check this";
    ASSERT_EQ(::chmod((folder.path() / "Src/Sub/Deeper").c_str(), 0), 0);
    std::vector<std::string> files;
    std::vector<std::string> unlisted;
    walkFolderTree(
        ".\\Src",
        [&](const std::string&, const std::string& name, const platform::FolderEntry& entry) {
            if (entry.info.kind != platform::EntryKind::Folder)
                files.push_back(name);
            return true;
        },
        [&](const std::string& path) { unlisted.push_back(path); });
    ::chmod((folder.path() / "Src/Sub/Deeper").c_str(), 0755);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{".git\\config", ".hidden", "Sub\\trace.log", "app.log"}));
    EXPECT_EQ(unlisted, std::vector<std::string>{".\\Src\\Sub\\Deeper"});
}

using DeleteFolderTree = TreeFixture;

TEST_F(DeleteFolderTree, RemovesReadOnlyFilesAndFolders)
{
    fs::remove_all(folder.path() / "Src/.git");
    fs::remove(folder.path() / "Src/.hidden");
    ASSERT_EQ(::chmod((folder.path() / "Src/app.log").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((folder.path() / "Src/Sub/Deeper/core.txt").c_str(), 0400), 0);
    ASSERT_EQ(::chmod((folder.path() / "Src/Sub/Deeper").c_str(), 0555), 0);

    EXPECT_TRUE(deleteFolderTree(".\\Src"));
    EXPECT_FALSE(folder.exists("Src"));
}

TEST_F(DeleteFolderTree, APathThatDoesNotExistIsAlreadyGone)
{
    EXPECT_TRUE(deleteFolderTree(".\\Nowhere"));
    EXPECT_TRUE(deleteFolderTree(""));
}

TEST_F(DeleteFolderTree, LinksGoButWhatTheyPointAtStays)
{
    fs::remove_all(folder.path() / "Src/.git");
    fs::remove(folder.path() / "Src/.hidden");
    folder.write("Outside/precious.txt", "keep");
    ASSERT_EQ(::chmod((folder.path() / "Outside/precious.txt").c_str(), 0444), 0);
    fs::create_directory_symlink(folder.path() / "Outside", folder.path() / "Src/Sub/outside");
    fs::create_symlink(folder.path() / "Outside/precious.txt", folder.path() / "Src/precious.txt");

    EXPECT_TRUE(deleteFolderTree(".\\Src"));

    EXPECT_FALSE(folder.exists("Src"));
    EXPECT_EQ(folder.read("Outside/precious.txt"), "keep");
    EXPECT_EQ(modeOf(folder.path() / "Outside/precious.txt"), 0444u);
}

TEST_F(DeleteFolderTree, DotNamesAreNotVisitedSoTheirFolderStays)
{
    EXPECT_FALSE(deleteFolderTree(".\\Src"));
    EXPECT_EQ(folder.read("Src/.hidden"), "hidden");
    EXPECT_EQ(folder.read("Src/.git/config"), "git");
}

} // namespace
