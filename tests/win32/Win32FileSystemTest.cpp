/*
 * Tests the Win32 file-system and folder-walk calls of the platform layer on real files in a
 * temporary folder. The tests cover case-insensitive names that keep their existing spelling,
 * read-only files being refused, failure texts for copies, listing order, clean-up of temporaries
 * left by ended processes, and trees too deep for plain paths. Small helpers wrap writing, reading
 * and listing with gtest checks so each test reads as a sequence of file operations.
 */
#include "platform/FileSystem.h"
#include "platform/FolderTree.h"

#include "Win32TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

using win32test::TemporaryFolder;
using win32test::wide;

namespace {

// Returns void because ASSERT_TRUE may only be used in functions that return nothing; a failed
// write ends only this helper, not the test.
void writeFile(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(platform::replaceFile(path, bytes));
}

// Uses EXPECT rather than ASSERT because it returns a value; on failure it returns whatever was
// read, usually an empty string.
std::string contentOf(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(platform::readFile(path, bytes)) << path;
    return bytes;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<platform::FolderEntry> entries;
    EXPECT_TRUE(platform::listFolder(folder, entries));
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    return names;
}

} // namespace

TEST(Win32FileSystem, ReplacesFilesWholeKeepingTheirSpellingAndRefusesReadOnlyOnes)
{
    TemporaryFolder folder;
    const std::string file = folder.path(L"Settings \u00FC.ini");
    writeFile(file, "first");
    // The upper-case spelling names the same file, so this replaces it, and the listing below must
    // still show the first spelling.
    writeFile(folder.path(L"SETTINGS \u00FC.INI"), "second\r\n");
    EXPECT_EQ(contentOf(file), "second\r\n");
    EXPECT_EQ(namesIn(folder.path(L"")), std::vector<std::string>{"Settings \u00FC.ini"})
        << "the existing spelling stays and no temporary is left";

    // While the file is read-only, replacing, appending, rewriting and deleting must all fail and
    // leave its bytes and attributes as they were.
    ASSERT_TRUE(platform::setFileAttributes(file, fileAttribute::ReadOnly));
    EXPECT_FALSE(platform::replaceFile(file, "third"));
    EXPECT_FALSE(platform::appendToFile(file, "third"));
    EXPECT_FALSE(platform::rewriteInPlace(file, "third"));
    EXPECT_FALSE(platform::deleteFile(file));
    EXPECT_EQ(contentOf(file), "second\r\n");
    std::uint32_t attributes = 0;
    ASSERT_TRUE(platform::getFileAttributes(file, attributes));
    EXPECT_EQ(attributes, fileAttribute::ReadOnly);

    ASSERT_TRUE(platform::setFileAttributes(file, fileAttribute::Normal));
    ASSERT_TRUE(platform::getFileAttributes(file, attributes));
    EXPECT_EQ(attributes, fileAttribute::Normal);
    EXPECT_TRUE(platform::appendToFile(file, "more"));
    EXPECT_EQ(contentOf(file), "second\r\nmore");
    EXPECT_TRUE(platform::rewriteInPlace(file, "in place"));
    EXPECT_EQ(contentOf(file), "in place");
    // Rewriting 8 bytes over the 12-byte "second\r\nmore" succeeded and left exactly the new text,
    // while a 1 MiB text is refused and the file keeps "in place".
    EXPECT_FALSE(platform::rewriteInPlace(file, std::string(1 << 20, 'x'))) << "more than the file holds";
    EXPECT_EQ(contentOf(file), "in place");
    EXPECT_TRUE(platform::deleteFile(file));
    EXPECT_FALSE(platform::pathExists(file));
}

TEST(Win32FileSystem, CopiesRegularFilesWithTheirTimeAndSaysWhyOthersFail)
{
    TemporaryFolder folder;
    const std::string source = folder.path(L"source.log");
    const std::string copy = folder.path(L"copy.log");
    const std::string subfolder = folder.path(L"sub");
    const std::string locked = folder.path(L"locked.log");
    // 200000 bytes plus "end" gives the 200003 bytes checked below, so the copy must span many
    // read and write calls.
    writeFile(source, std::string(200000, 'a') + "end");
    ASSERT_TRUE(platform::createFolder(subfolder));
    writeFile(locked, "kept");
    ASSERT_TRUE(platform::setFileAttributes(locked, fileAttribute::ReadOnly));

    std::string failure;
    ASSERT_TRUE(platform::copyFile(source, copy, failure)) << failure;
    EXPECT_EQ(contentOf(copy), contentOf(source));
    platform::FileInfo original, copied;
    ASSERT_TRUE(platform::getFileInfo(source, original));
    ASSERT_TRUE(platform::getFileInfo(copy, copied));
    EXPECT_EQ(copied.modified, original.modified);
    EXPECT_EQ(copied.kind, platform::EntryKind::RegularFile);
    EXPECT_EQ(copied.size, 200003u);

    // Sources that are not regular files (a folder, the NUL device) and targets that are read-only
    // or a folder must each fail with their exact failure text.
    const struct {
        std::string source, target, failure;
    } cases[] = {
        {subfolder, copy, "it is not a regular file"},
        {"NUL", copy, "it is not a regular file"},
        {source, locked, "the copy would replace something that is not a writable file"},
        {source, subfolder, "the copy would replace something that is not a writable file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        EXPECT_FALSE(platform::copyFile(c.source, c.target, failure));
        EXPECT_EQ(failure, c.failure);
    }
    // A missing source fails while opening for reading, so only the "reading: " prefix of its text
    // is fixed.
    EXPECT_FALSE(platform::copyFile(folder.path(L"missing"), copy, failure));
    EXPECT_TRUE(failure.starts_with("reading: ")) << failure;
    // None of the failed copies may touch the read-only target or the earlier good copy.
    EXPECT_EQ(contentOf(locked), "kept");
    EXPECT_EQ(contentOf(copy), contentOf(source));
}

TEST(Win32FileSystem, ListsFoldersInListingOrderWithTheKindOfEachEntry)
{
    TemporaryFolder folder;
    for (const wchar_t* name : {L"b.txt", L"A.txt", L"_x", L"a.log"})
        writeFile(folder.path(name), "x");
    ASSERT_TRUE(platform::createFolder(folder.path(L"Logs")));
    // createFolder must fail on an existing folder and on a missing parent; it does not create
    // intermediate folders.
    EXPECT_FALSE(platform::createFolder(folder.path(L"Logs"))) << "already there";
    EXPECT_FALSE(platform::createFolder(folder.path(L"missing\\below")));

    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(platform::listFolder(folder.path(L""), entries));
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    // The expected order matches a comparison of upper-cased names: "_x" (0x5F) comes after
    // "Logs", whereas a lower-case comparison would put it first, below 'a' (0x61).
    EXPECT_EQ(names, (std::vector<std::string>{"a.log", "A.txt", "b.txt", "Logs", "_x"}));
    EXPECT_EQ(entries[3].info.kind, platform::EntryKind::Folder);
    EXPECT_EQ(entries[0].info.kind, platform::EntryKind::RegularFile);
    EXPECT_TRUE(platform::isFolder(folder.path(L"Logs")));
    EXPECT_TRUE(platform::isRealFolder(folder.path(L"Logs")));
    EXPECT_FALSE(platform::isFolder(folder.path(L"b.txt")));
    EXPECT_FALSE(platform::listFolder(folder.path(L"missing"), entries));

    // Renaming onto "A.TXT" replaces the existing "A.txt", and the listing keeps that file's
    // original spelling.
    EXPECT_TRUE(platform::renameFile(folder.path(L"b.txt"), folder.path(L"A.TXT")));
    EXPECT_EQ(namesIn(folder.path(L"")), (std::vector<std::string>{"a.log", "A.txt", "Logs", "_x"}));
    EXPECT_TRUE(platform::removeFolder(folder.path(L"Logs")));
}

TEST(Win32FileSystem, RemovesOnlyTheTemporariesOfEndedProcesses)
{
    TemporaryFolder folder;
    // Process ids are multiples of four; an odd one never names a running process.
    const std::string ours = ".morvane-" + std::to_string(::GetCurrentProcessId()) + "-00000000-0.tmp";
    const std::string ended = ".morvane-4294967293-00000000-0.tmp";
    for (const std::string& name : {ours, ended, std::string("kept.tmp")})
        writeFile(folder.path(wide(name)), "x");
    platform::removeAbandonedTemporaries(folder.path(L""));
    // "kept.tmp" does not follow the temporary-name pattern, so it stays; ours sorts first because
    // '.' comes before 'k'.
    EXPECT_EQ(namesIn(folder.path(L"")), (std::vector<std::string>{ours, "kept.tmp"}));
}

TEST(Win32FileSystem, CreatesAPrivateFolderAndTakesAnExistingOne)
{
    TemporaryFolder folder;
    const std::string path = folder.path(L"private");
    EXPECT_TRUE(platform::createPrivateFolder(path));
    // Calling again on the folder it just made still succeeds.
    EXPECT_TRUE(platform::createPrivateFolder(path));
    writeFile(path + "\\inside.txt", "x");
    folder.file(L"private\\inside.txt");
    EXPECT_EQ(contentOf(path + "\\inside.txt"), "x") << "the owner may still use it";
    const std::string file = folder.path(L"file");
    writeFile(file, "x");
    // An existing file at the path is not taken as the folder.
    EXPECT_FALSE(platform::createPrivateFolder(file));
}

// A tree deeper than the classic path limit of 260 characters, walked and copied by names.
TEST(Win32FolderTreeWalk, WalksAndCopiesATreeDeeperThanThePathLimit)
{
    TemporaryFolder folder;
    const std::string top = folder.path(L"top");
    const std::string copyTop = folder.path(L"copy");
    ASSERT_TRUE(platform::createFolder(top));
    ASSERT_TRUE(platform::createFolder(copyTop));
    // Each level name is 23 + 20 = 43 characters, so 20 levels with separators add 880 characters
    // below the top, far beyond 260.
    const std::string level = "level-with-a-long-name-" + std::string(20, 'x');
    constexpr std::size_t Depth = 20;

    platform::FolderTreeWalk source;
    platform::FolderTreeWalk target;
    ASSERT_TRUE(source.start(top, false));
    ASSERT_TRUE(target.start(copyTop, false));
    for (std::size_t i = 0; i < Depth; ++i) {
        ASSERT_TRUE(source.makeFolder(level));
        ASSERT_TRUE(source.enter(level));
        ASSERT_TRUE(target.makeFolder(level));
        ASSERT_TRUE(target.enter(level));
    }
    EXPECT_EQ(source.depth(), Depth);
    std::string failure;
    // The copy must fail because no "deep.log" has been written at the bottom yet.
    EXPECT_FALSE(source.copyFileTo("deep.log", target, "deep.log", failure)) << "nothing there yet";

    // Writes the file through a third walk's copy: a plain path would be too long for the system.
    platform::FolderTreeWalk writer;
    const std::string seed = folder.path(L"seed.log");
    writeFile(seed, "deep bytes");
    ASSERT_TRUE(writer.start(folder.path(L""), false));
    // The bytes go from the top folder to the bottom of the source tree, across to the bottom of
    // the target tree, then back up as "back.log", so matching content proves that both deep
    // copies worked.
    ASSERT_TRUE(writer.copyFileTo("seed.log", source, "deep.log", failure)) << failure;
    ASSERT_TRUE(source.copyFileTo("deep.log", target, "deep.log", failure)) << failure;
    ASSERT_TRUE(target.copyFileTo("deep.log", writer, "back.log", failure)) << failure;
    folder.file(L"back.log");
    EXPECT_EQ(contentOf(folder.path(L"back.log")), "deep bytes");

    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(target.list(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "deep.log");
    // Ten bytes, the length of "deep bytes".
    EXPECT_EQ(entries[0].info.size, 10u);
    EXPECT_TRUE(target.linkIsSafeToFollow("deep.log"));

    // Takes both trees down from the bottom, as a clean-up does.
    for (platform::FolderTreeWalk* walk : {&source, &target}) {
        // Each leave climbs one level, and removeFolder then deletes the level just left, so the
        // trees come down from the bottom up.
        ASSERT_TRUE(walk->deleteEntry("deep.log"));
        while (walk->depth() > 0) {
            ASSERT_TRUE(walk->leave());
            ASSERT_TRUE(walk->removeFolder(level));
        }
        // Once depth is zero, leave must fail because the walk cannot climb above its starting
        // folder.
        EXPECT_FALSE(walk->leave()) << "nothing above the top";
    }
    EXPECT_TRUE(namesIn(top).empty());
    EXPECT_TRUE(namesIn(copyTop).empty());
}

TEST(Win32FolderTreeWalk, EntersOnlyFoldersAndRefusesReadOnlyFilesUntilMadeWritable)
{
    TemporaryFolder folder;
    const std::string file = folder.path(L"file.txt");
    writeFile(file, "x");
    ASSERT_TRUE(platform::setFileAttributes(file, fileAttribute::ReadOnly));
    platform::FolderTreeWalk walk;
    // A walk can only start at a folder, not at a file.
    EXPECT_FALSE(walk.start(file, false));
    ASSERT_TRUE(walk.start(folder.path(L""), false));
    // enter accepts only the name of an existing subfolder: a file, a missing name, the parent
    // reference and a name containing a separator are all refused.
    for (const char* name : {"file.txt", "missing", "..", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(walk.enter(name));
    }
    // The read-only file cannot be deleted until makeWritable clears that state.
    EXPECT_FALSE(walk.deleteEntry("file.txt"));
    EXPECT_TRUE(walk.makeWritable("file.txt"));
    EXPECT_TRUE(walk.deleteEntry("file.txt"));
    EXPECT_FALSE(platform::pathExists(file));
}
