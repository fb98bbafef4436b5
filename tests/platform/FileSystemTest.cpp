/*
 * Exercises the platform file layer through the engine's path form: backslash-separated, relative
 * to the current folder through ".\", matched without regard to case, with "C:\" reaching the root
 * on Linux, as the /proc cases show. Each test makes a WorkingFolder, which these tests rely on
 * being the current folder, builds files with std::filesystem, calls a platform function and
 * checks both its result and the disk. Failures are expected to leave output arguments and
 * existing files unchanged and to leave no extra names behind. The helpers set and read
 * modification times and permissions, measure a file's allocated bytes and list names sorted.
 */
#include "platform/FileSystem.h"
#include "platform/FolderTree.h"

#include "PipeWithoutWriter.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include "FileSizeLimit.h"
#include "SpecialFiles.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

void setModified(const fs::path& path, std::time_t when)
{
    // from_sys converts between the system clock and the file clock used by last_write_time.
    const auto system = std::chrono::system_clock::from_time_t(when);
    fs::last_write_time(path, std::chrono::file_clock::from_sys(system));
}

std::time_t modifiedOf(const fs::path& path)
{
    // The cast is needed because the file clock's duration may be finer than the system clock's.
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(fs::last_write_time(path))));
}

fs::perms permissionsOf(const fs::path& path)
{
    // Keeps only the 07777 bits, so perms::unknown cannot spoil the comparisons.
    return fs::status(path).permissions() & fs::perms::mask;
}

void makeReadOnly(const fs::path& path)
{
    // Removes the write bit for owner, group and others, and leaves the read and execute bits as
    // they were.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// The bytes of the disk a file holds: its clusters on Windows, its blocks on Linux.
std::size_t heldBytes(const fs::path& path)
{
#ifdef _WIN32
    // Opens for attributes only and shares every access, so a file held open elsewhere can still
    // be queried.
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    FILE_STANDARD_INFO standard{};
    const bool known = file != INVALID_HANDLE_VALUE
        && ::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    // Takes the larger of the allocation and the length, so the result is never below the file's
    // size. It is 0 when the query failed.
    return known ? static_cast<std::size_t>(std::max(standard.AllocationSize.QuadPart, standard.EndOfFile.QuadPart)) : 0;
#else
    struct stat status;
    ::stat(path.c_str(), &status);
    // st_blocks counts 512-byte units; for example, 8 blocks give 4096 bytes.
    return static_cast<std::size_t>(status.st_blocks) * 512;
#endif
}

// Names in the folder other than those the test made: leftovers of a rewrite.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    // directory_iterator yields no "." or ".." and has no set order, hence the sort.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FileSystem, ListsEntriesInListingOrderWithTheirKinds)
{
#ifdef _WIN32
    GTEST_SKIP() << "links, FIFOs, names holding a backslash and names differing in case alone are Linux's";
#else
    testsupport::WorkingFolder folder;
    folder.write("dir/b.txt", "bb");
    folder.write("dir/A.log", "a");
    folder.write("dir/a.log", "aaa");
    folder.write("dir/C/inner", "");
    // A name holding a backslash cannot be reached by a backslash path and must not appear in the
    // listing.
    folder.write("dir/back\\slash", "hidden");
    fs::create_symlink("b.txt", folder.path() / "dir/link-to-file");
    fs::create_symlink("C", folder.path() / "dir/link-to-folder");
    fs::create_symlink("missing", folder.path() / "dir/dangling");
    testsupport::makeFifo(folder.path() / "dir/pipe");
    setModified(folder.path() / "dir/b.txt", 1173103629);

    std::vector<platform::FolderEntry> entries;
    // ".\DIR\" reaches "dir", showing that both a case difference and a trailing backslash are
    // accepted.
    ASSERT_TRUE(platform::listFolder(".\\DIR\\", entries));

    struct Expected {
        const char* name;
        platform::EntryKind kind;
    };
    // The expected order is case-insensitive, with "A.log" before "a.log" and "C" after "b.txt".
    // Links to folders, dangling links and pipes are all Other.
    const Expected expected[] = {
        {"A.log", platform::EntryKind::RegularFile},
        {"a.log", platform::EntryKind::RegularFile},
        {"b.txt", platform::EntryKind::RegularFile},
        {"C", platform::EntryKind::Folder},
        {"dangling", platform::EntryKind::Other},
        {"link-to-file", platform::EntryKind::LinkToRegularFile},
        {"link-to-folder", platform::EntryKind::Other},
        {"pipe", platform::EntryKind::Other},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].info.kind, expected[i].kind);
    }
    // Index 2 is b.txt, with its 2 bytes and the fixed time set above.
    EXPECT_EQ(entries[2].info.size, 2u);
    EXPECT_EQ(entries[2].info.modified, 1173103629);
    EXPECT_EQ(entries[5].info.size, 2u);            // the link reports its target
    EXPECT_EQ(entries[5].info.modified, 1173103629);

    // The one element checks that a failed listing leaves the vector unchanged.
    std::vector<platform::FolderEntry> untouched(1);
    EXPECT_FALSE(platform::listFolder(".\\no such folder", untouched));
    EXPECT_EQ(untouched.size(), 1u);
    // A drive other than C: is not found.
    EXPECT_FALSE(platform::listFolder("D:\\", untouched));
#endif
}

TEST(FileSystem, ReportsFileInfoAndReadOnly)
{
    testsupport::WorkingFolder folder;
    folder.write("f.txt", "12345");
    makeReadOnly(folder.path() / "f.txt");

    platform::FileInfo info;
    // The upper-case name finds f.txt, and readOnly follows from the removed write bits.
    ASSERT_TRUE(platform::getFileInfo(".\\F.TXT", info));
    EXPECT_EQ(info.kind, platform::EntryKind::RegularFile);
    EXPECT_EQ(info.size, 5u);
    EXPECT_TRUE(info.readOnly);
    EXPECT_TRUE(platform::pathExists(".\\f.txt"));
    EXPECT_FALSE(platform::isFolder(".\\f.txt"));
    EXPECT_TRUE(platform::isFolder(".\\"));
    EXPECT_FALSE(platform::pathExists(".\\g.txt"));
    EXPECT_FALSE(platform::getFileInfo(".\\g.txt", info));
}

TEST(FileSystem, CopyKeepsTheModificationTimeAndPermissionsAndOverwrites)
{
    testsupport::WorkingFolder folder;
    folder.write("src/log.txt", "new content");
    fs::permissions(folder.path() / "src/log.txt", fs::perms(0640));
    setModified(folder.path() / "src/log.txt", 1173103629);
    folder.write("dst/LOG.TXT", "old content that was longer");

    // The destination already exists as "LOG.TXT". The copy writes into that file rather than
    // creating a second name, and it drops the longer old content.
    ASSERT_TRUE(platform::copyFile(".\\src\\log.txt", ".\\dst\\log.txt"));
    EXPECT_EQ(namesIn(folder.path() / "dst"), std::vector<std::string>{"LOG.TXT"});
    EXPECT_EQ(folder.read("dst/LOG.TXT"), "new content");
    EXPECT_EQ(modifiedOf(folder.path() / "dst/LOG.TXT"), 1173103629);
    EXPECT_EQ(permissionsOf(folder.path() / "dst/LOG.TXT"), permissionsOf(folder.path() / "src/log.txt"));
#ifndef _WIN32
    // On Linux the exact 0640 mode is kept.
    EXPECT_EQ(permissionsOf(folder.path() / "dst/LOG.TXT"), fs::perms(0640));
#endif
}

TEST(FileSystem, CopyReadsFilesToTheirEndWhateverSizeTheyReport)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file that reads back more than its size says, as Linux's /proc files do";
#endif
    testsupport::WorkingFolder folder;
    platform::FileInfo info;
    // The /proc file reports size 0, yet the copy reads it to its end.
    ASSERT_TRUE(platform::getFileInfo("C:\\proc\\self\\status", info));
    EXPECT_EQ(info.size, 0u);

    ASSERT_TRUE(platform::copyFile("C:\\proc\\self\\status", ".\\status"));
    EXPECT_NE(folder.read("status").find("Name:"), std::string::npos);
}

TEST(FileSystem, CopyThroughALinkCopiesItsTarget)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine makes no symbolic links, and Windows lets only the privileged make them";
#endif
    testsupport::WorkingFolder folder;
    folder.write("target.txt", "through the link");
    fs::create_symlink("target.txt", folder.path() / "link.txt");
    ASSERT_TRUE(platform::copyFile(".\\link.txt", ".\\copy.txt"));
    EXPECT_EQ(folder.read("copy.txt"), "through the link");
    // The copy is a regular file, not another link.
    EXPECT_FALSE(fs::is_symlink(folder.path() / "copy.txt"));
}

TEST(FileSystem, CopyRefusesWhatItMustNotTouch)
{
    testsupport::WorkingFolder folder;
    folder.write("src.txt", "source");
    folder.write("readonly.txt", "keep me");
    makeReadOnly(folder.path() / "readonly.txt");
    const testsupport::PipeWithoutWriter pipe("pipe");
    fs::create_directory(folder.path() / "folder");

    EXPECT_FALSE(platform::copyFile(pipe.path(), ".\\from-pipe"));     // would block if opened
    EXPECT_FALSE(platform::copyFile(".\\folder", ".\\from-folder"));
    EXPECT_FALSE(platform::copyFile(".\\missing.txt", ".\\from-missing"));
    // A read-only destination is refused, and its content stays as it was.
    EXPECT_FALSE(platform::copyFile(".\\src.txt", ".\\readonly.txt"));
    EXPECT_FALSE(platform::copyFile(".\\src.txt", ".\\folder"));
    EXPECT_FALSE(platform::copyFile(".\\src.txt", ".\\no folder\\x.txt"));
    EXPECT_EQ(folder.read("readonly.txt"), "keep me");
#ifdef _WIN32
    const std::vector<std::string> names = {"folder", "readonly.txt", "src.txt"}; // the pipe is in no folder
#else
    const std::vector<std::string> names = {"folder", "pipe", "readonly.txt", "src.txt"};
#endif
    // Exactly the test's names remain, so no failed copy left a file behind.
    EXPECT_EQ(namesIn(folder.path()), names);
}

TEST(FileSystem, ReadsWholeRegularFilesOnly)
{
    testsupport::WorkingFolder folder;
    // The 6 bytes hold a NUL and a CRLF, and they must come back unchanged.
    const std::string binary("a\0b\r\nc", 6);
    folder.write("bin.dat", binary);
    const testsupport::PipeWithoutWriter pipe("pipe");

    std::string bytes = "untouched";
    ASSERT_TRUE(platform::readFile(".\\BIN.DAT", bytes));
    EXPECT_EQ(bytes, binary);
#ifndef _WIN32
    // Linux's /proc files report size 0.
    ASSERT_TRUE(platform::readFile("C:\\proc\\self\\status", bytes));
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
#endif

    bytes = "untouched";
    EXPECT_FALSE(platform::readFile(pipe.path(), bytes));
    EXPECT_FALSE(platform::readFile(".\\", bytes));
    EXPECT_FALSE(platform::readFile(".\\missing", bytes));
    // Every failed read leaves the output string as it was.
    EXPECT_EQ(bytes, "untouched");
}

TEST(FileSystem, ReplaceKeepsTheExistingSpellingAndPermissions)
{
    testsupport::WorkingFolder folder;
    folder.write("Store/Current_Package_Lab.ini", "old");
    fs::permissions(folder.path() / "Store/Current_Package_Lab.ini", fs::perms(0604));
    const fs::perms before = permissionsOf(folder.path() / "Store/Current_Package_Lab.ini");

    // The lower-case path replaces the existing file under its own spelling and keeps its 0604
    // mode.
    ASSERT_TRUE(platform::replaceFile(".\\store\\current_package_lab.ini", "new bytes"));
    EXPECT_EQ(namesIn(folder.path() / "Store"), std::vector<std::string>{"Current_Package_Lab.ini"});
    EXPECT_EQ(folder.read("Store/Current_Package_Lab.ini"), "new bytes");
    EXPECT_EQ(permissionsOf(folder.path() / "Store/Current_Package_Lab.ini"), before);
#ifndef _WIN32
    EXPECT_EQ(before, fs::perms(0604));
#endif

    // Empty content creates an empty file where none existed.
    ASSERT_TRUE(platform::replaceFile(".\\Store\\fresh.ini", ""));
    EXPECT_TRUE(folder.exists("Store/fresh.ini"));
    EXPECT_EQ(folder.read("Store/fresh.ini"), "");
}

TEST(FileSystem, ReplaceThroughALinkReplacesItsTarget)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine makes no symbolic links, and Windows lets only the privileged make them";
#endif
    testsupport::WorkingFolder folder;
    folder.write("real.ini", "old");
    fs::create_symlink("real.ini", folder.path() / "link.ini");
    ASSERT_TRUE(platform::replaceFile(".\\link.ini", "new"));
    // The link stays a link, and its target receives the new bytes.
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.ini"));
    EXPECT_EQ(folder.read("real.ini"), "new");
}

TEST(FileSystem, AFailedReplaceLeavesThePreviousFileWhole)
{
    testsupport::WorkingFolder folder;
    folder.write("settings.ini", "previous content");
    folder.write("readonly.ini", "read-only content");
    makeReadOnly(folder.path() / "readonly.ini");

    EXPECT_FALSE(platform::replaceFile(".\\readonly.ini", "lost"));
    EXPECT_EQ(folder.read("readonly.ini"), "read-only content");
    // A folder and a path in a missing folder are refused.
    EXPECT_FALSE(platform::replaceFile(".\\", "lost"));
    EXPECT_FALSE(platform::replaceFile(".\\missing folder\\x.ini", "lost"));

#ifndef _WIN32
    // A full disk, as a file size limit makes one; Windows sets no such limit for a process.
    {
        testsupport::FileSizeLimit diskFull(8);
        // Under the size limit, a 4096-byte replace and a copy of the 17-byte read-only file both
        // fail, and settings.ini keeps its previous content.
        EXPECT_FALSE(platform::replaceFile(".\\settings.ini", std::string(4096, 'x')));
        EXPECT_FALSE(platform::copyFile(".\\readonly.ini", ".\\settings.ini"));
    }
#endif
    EXPECT_EQ(folder.read("settings.ini"), "previous content");
    // No leftover name remains from the failed writes.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"readonly.ini", "settings.ini"}));
}

TEST(FileSystem, RewritesInPlaceOnlyWithinTheSpaceTheFileHolds)
{
    testsupport::WorkingFolder folder;
    const auto held = [&](const char* name) { return heldBytes(folder.path() / name); };
    folder.write("status.ini", std::string(3000, 'a'));
    const std::string shorter = "[Statusmorvane]\r\n0)ID=083513\r\n";
    EXPECT_TRUE(platform::rewriteInPlace(".\\status.ini", shorter));
    // A shorter text leaves the file exactly that long, with nothing of the old 3000 bytes after
    // it.
    EXPECT_EQ(folder.read("status.ini"), shorter);

    // A text of exactly the allocated size fits, and one byte more is refused with the content
    // kept.
    const std::string longest(held("status.ini"), 'b');
    EXPECT_TRUE(platform::rewriteInPlace(".\\status.ini", longest));
    EXPECT_EQ(folder.read("status.ini"), longest);
    EXPECT_FALSE(platform::rewriteInPlace(".\\status.ini", longest + "c")) << "more than the file holds";
    EXPECT_EQ(folder.read("status.ini"), longest);

    EXPECT_FALSE(platform::rewriteInPlace(".\\absent.ini", "x"));
    // A missing file is not created.
    EXPECT_FALSE(fs::exists(folder.path() / "absent.ini"));
    folder.write("locked.ini", "locked");
    // Mode 0400, so the owner cannot write.
    fs::permissions(folder.path() / "locked.ini", fs::perms::owner_read);
    EXPECT_FALSE(platform::rewriteInPlace(".\\locked.ini", "x"));
    EXPECT_EQ(folder.read("locked.ini"), "locked");
}

TEST(FileSystem, AppendsExactBytesAndRefusesReadOnlyFiles)
{
    testsupport::WorkingFolder folder;
    ASSERT_TRUE(platform::appendToFile(".\\log.txt", "one\r\n"));
    // The differently cased name appends to the same file.
    ASSERT_TRUE(platform::appendToFile(".\\LOG.txt", "two\r\n"));
    EXPECT_EQ(folder.read("log.txt"), "one\r\ntwo\r\n");

    makeReadOnly(folder.path() / "log.txt");
    EXPECT_FALSE(platform::appendToFile(".\\log.txt", "three\r\n"));
    EXPECT_EQ(folder.read("log.txt"), "one\r\ntwo\r\n");
    // Appending to a folder fails.
    EXPECT_FALSE(platform::appendToFile(".\\", "x"));
}

TEST(FileSystem, CreatesRemovesAndDeletes)
{
    testsupport::WorkingFolder folder;
    EXPECT_TRUE(platform::createFolder(".\\New"));
    // Creation fails for an existing name in any case and for a missing parent.
    EXPECT_FALSE(platform::createFolder(".\\new"));
    EXPECT_FALSE(platform::createFolder(".\\a\\b"));
    folder.write("New/file.txt", "x");
    // A non-empty folder cannot be removed, and deleteFile refuses a folder.
    EXPECT_FALSE(platform::removeFolder(".\\New"));
    EXPECT_FALSE(platform::deleteFile(".\\New"));

    makeReadOnly(folder.path() / "New/file.txt");
    EXPECT_FALSE(platform::deleteFile(".\\new\\FILE.txt"));
    // Setting Archive alone clears read-only, which lets the delete succeed.
    ASSERT_TRUE(platform::setFileAttributes(".\\New\\file.txt", fileAttribute::Archive));
    EXPECT_TRUE(platform::deleteFile(".\\new\\FILE.txt"));
    EXPECT_FALSE(platform::deleteFile(".\\new\\FILE.txt"));
    EXPECT_TRUE(platform::removeFolder(".\\NEW"));
    EXPECT_FALSE(folder.exists("New"));
}

TEST(FileSystem, AttributesMapToTheOwnerWriteBit)
{
    testsupport::WorkingFolder folder;
    folder.write("f.txt", "");
    fs::permissions(folder.path() / "f.txt", fs::perms(0664));
    fs::create_directory(folder.path() / "d");

#ifdef _WIN32
    // The modes Windows gives for its read-only attribute, the same for everyone.
    const fs::perms writable = fs::perms(0666);
#else
    // Clearing read-only restores only the owner's write bit: 0664 becomes 0444, and then 0644.
    const fs::perms writable = fs::perms(0644);
#endif
    struct Step {
        std::uint32_t set;
        std::uint32_t reads;
        fs::perms mode;
    };
    const Step steps[] = {
        {fileAttribute::ReadOnly, fileAttribute::ReadOnly, fs::perms(0444)},
        {fileAttribute::Normal, fileAttribute::Normal, writable},
        {fileAttribute::ReadOnly | fileAttribute::Archive, fileAttribute::ReadOnly, fs::perms(0444)},
        {fileAttribute::Archive, fileAttribute::Normal, writable},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.set);
        ASSERT_TRUE(platform::setFileAttributes(".\\F.txt", step.set));
        std::uint32_t attributes = 0;
        ASSERT_TRUE(platform::getFileAttributes(".\\f.TXT", attributes));
        EXPECT_EQ(attributes, step.reads);
        EXPECT_EQ(permissionsOf(folder.path() / "f.txt"), step.mode);
    }

    std::uint32_t attributes = 0;
    ASSERT_TRUE(platform::getFileAttributes(".\\d", attributes));
    EXPECT_EQ(attributes, fileAttribute::Directory);
    attributes = 12345;
    EXPECT_FALSE(platform::getFileAttributes(".\\missing", attributes));
    // A failed read leaves the attributes untouched.
    EXPECT_EQ(attributes, 12345u);
    EXPECT_FALSE(platform::setFileAttributes(".\\missing", fileAttribute::Normal));
}

#ifndef _WIN32
// A cleanup removes the rewrite temporaries whose writer has ended, and leaves every name that
// does not say so: a live process, no process, a number past any process, another pattern. The
// ended process is a forked child here; the Windows cleanup has a case in its back-end's suite.
TEST(FileSystem, RemovesOnlyTheRewriteTemporariesOfEndedProcesses)
{
    testsupport::WorkingFolder folder;
    // The child exits at once, and waitpid reaps it, so its pid names a process that has ended.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string endedText = std::to_string(ended);
    // Cut to a process number, this one would name the ended process.
    const std::string pastAnyProcess = std::to_string((1ULL << 32) + static_cast<unsigned long long>(ended));
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".morvane-" + endedText + "-0badc0de-1.tmp", true},
        {".morvane-" + std::to_string(::getpid()) + "-0badc0de-2.tmp", false},
        {".morvane-0-0badc0de-3.tmp", false},
        {".morvane-" + pastAnyProcess + "-0badc0de-4.tmp", false},
        {".morvane--" + endedText + "-0badc0de-5.tmp", false},
        {".morvane-" + endedText + "-0badc0de-6.txt", false},
    };
    for (const auto& c : cases)
        folder.write(c.name, "half a copy");

    platform::removeAbandonedTemporaries(".\\");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folder.exists(c.name), !c.removed);
    }
}
#endif

// A walk deeper than the folders it keeps open climbs back through the ones it closed, opening
// each again, and stops where a folder it left was moved away from under the one above it.
TEST(FolderTreeWalk, ClimbsBackThroughClosedFoldersUnlessOneWasMovedAway)
{
    constexpr std::size_t depth = 20;
    struct Case {
        const char* name;
        bool moveFourthLevel;
        std::size_t leaves; // leave() calls that succeed
    };
    // Untouched, all 20 leave calls succeed.
    std::vector<Case> cases = {{"untouched", false, depth}};
#ifndef _WIN32
    // The walk climbs through ".." of the folder below, which leads elsewhere once that folder
    // was moved. Windows opens the folder above again by its path, and keeps the folders below
    // from being moved while they are open.
    cases.push_back({"fourth level moved", true, depth - 4});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder folder;
        fs::path deepest = "Deep";
        for (std::size_t level = 0; level < depth; ++level)
            deepest /= "d";
        fs::create_directories(deepest);
        fs::create_directory("Elsewhere");

        platform::FolderTreeWalk walk;
        ASSERT_TRUE(walk.start(".\\Deep", false));
        for (std::size_t level = 0; level < depth; ++level)
            ASSERT_TRUE(walk.enter("d"));
        ASSERT_EQ(walk.depth(), depth);
        // The fourth-level folder is moved while the walk sits at depth 20. The walk then leaves
        // 16 times and stops at depth 4, inside the moved folder.
        if (c.moveFourthLevel)
            fs::rename("Deep/d/d/d/d", "Elsewhere/d");

        std::size_t leaves = 0;
        // leave also fails at the top, so the untouched case counts exactly depth leaves.
        while (walk.leave())
            ++leaves;
        EXPECT_EQ(leaves, c.leaves);
        EXPECT_EQ(walk.depth(), depth - c.leaves);
    }
}
