// The folder-tree helpers on what only Linux has here: named pipes, symbolic links and their
// owners, folders this user may not list, and trees deeper than the path limit walked with few
// open files allowed.
#include "engine/FileSystemHelpers.h"

#include "DeepTree.h"
#include "FolderTreeFixture.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

using CopyFolderTree = enginetest::TreeFixture;
using WalkFolderTree = enginetest::TreeFixture;
using DeleteFolderTree = enginetest::TreeFixture;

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

} // namespace
