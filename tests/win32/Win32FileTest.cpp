/*
 * Tests the Win32 binary file, file lock, file access and path calls of the platform layer.
 * BinaryFile tests write, seek, cut, close and then reopen the file to check its contents and
 * facts, including after the object has been moved. Other tests check that two FileLocks on one
 * file take turns across threads, classify readable and special paths, make paths absolute, and
 * compare names case-blind.
 */
#include "platform/BinaryFile.h"
#include "platform/FileAccess.h"
#include "platform/FileLock.h"
#include "platform/Path.h"

#include "Win32TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <windows.h>

using platform::BinaryFile;
using win32test::TemporaryFolder;
using win32test::wide;

namespace {

// Reads in 7-byte blocks so that a file spans several calls: the 12-byte file below comes back as
// 7 bytes, then 5, then 0, which ends the loop.
std::string readAll(BinaryFile& file)
{
    std::string read;
    char block[7];
    std::size_t count = 0;
    while (file.read(block, sizeof block, count) && count > 0)
        read.append(block, count);
    return read;
}

FILETIME fileTime(std::int64_t unixSeconds)
{
    // Adds the seconds between the Unix and FILETIME epochs, then scales to 100-nanosecond
    // intervals, the unit FILETIME counts in.
    const auto intervals = static_cast<std::uint64_t>((unixSeconds + 11644473600) * 10000000);
    return FILETIME{static_cast<DWORD>(intervals & 0xFFFFFFFF), static_cast<DWORD>(intervals >> 32)};
}

} // namespace

TEST(Win32BinaryFile, OpensOnlyFilesForReading)
{
    TemporaryFolder folder;
    const std::string file = folder.path(L"file \u65E5.txt");
    const std::string subfolder = folder.path(L"folder");
    ::CreateDirectoryW(wide(subfolder).c_str(), nullptr);
    BinaryFile created;
    ASSERT_TRUE(created.createForWriting(file));
    ASSERT_TRUE(created.close());

    const struct {
        std::string path;
        bool opens;
    } cases[] = {{file, true}, {subfolder, false}, {folder.path(L"missing"), false}, {"NUL", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        BinaryFile opened;
        EXPECT_EQ(opened.openForReading(c.path), c.opens);
        EXPECT_EQ(opened.isOpen(), c.opens);
    }
}

TEST(Win32BinaryFile, WritesSeeksCutsAndReadsBackWithTheFactsOfTheFile)
{
    TemporaryFolder folder;
    const std::string path = folder.path(L"data.bin");
    BinaryFile output;
    ASSERT_TRUE(output.createForWriting(path));
    EXPECT_EQ(output.write("0123456789abcdef", 16), 16u);
    EXPECT_TRUE(output.seek(2));
    EXPECT_EQ(output.write("XY", 2), 2u);
    // Trace: writing 16 bytes, then "XY" at offset 2, gives "01XY456789abcdef"; cutting to 12
    // gives "01XY456789ab" with the position still at 4, so "z" overwrites the '4' and leaves
    // "01XYz56789ab".
    EXPECT_TRUE(output.truncate(12));
    EXPECT_EQ(output.write("z", 1), 1u) << "the cut leaves the position where it was";
    EXPECT_TRUE(output.close());
    EXPECT_TRUE(output.close()) << "closing a closed file does nothing";

    const HANDLE handle = ::CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // Only the last-write time: reading moves the access time, and not every file system under
    // the system keeps a creation time.
    const FILETIME written = fileTime(1623060931);
    ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &written));
    ::CloseHandle(handle);

    // The read-only flag in the facts must follow the attribute, and a read-only file must still
    // open for reading.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        ::SetFileAttributesW(wide(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
        BinaryFile input;
        ASSERT_TRUE(input.openForReading(path));
        platform::FileFacts facts;
        ASSERT_TRUE(input.facts(facts));
        EXPECT_EQ(facts.size, 12u);
        EXPECT_EQ(facts.lastWriteTime, 1623060931);
        EXPECT_EQ(facts.readOnly, readOnly);
        EXPECT_FALSE(facts.folder);
        EXPECT_EQ(readAll(input), "01XYz56789ab");
    }
    BinaryFile moved;
    {
        BinaryFile input;
        ASSERT_TRUE(input.openForReading(path));
        moved = std::move(input);
        // After the move, the source object is closed, and the moved-to object still reads the
        // whole file once the source has gone out of scope.
        EXPECT_FALSE(input.isOpen());
    }
    EXPECT_EQ(readAll(moved), "01XYz56789ab");
}

TEST(Win32FileLock, TwoLocksOfOneFileTakeTurnsEvenInOneProcess)
{
    TemporaryFolder folder;
    const std::string path = folder.path(L"turn.lock");
    platform::FileLock first;
    ASSERT_TRUE(first.lock(path));

    std::atomic<bool> secondHolds = false;
    std::thread waiting([&] {
        platform::FileLock second;
        ASSERT_TRUE(second.lock(path));
        secondHolds = true;
    });
    // The 200 ms pause gives the thread time to try the lock while the first lock is still held,
    // so it must not have got through yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondHolds) << "the second lock waits while the first is held";
    first.unlock();
    waiting.join();
    EXPECT_TRUE(secondHolds);
    // Locking a file in a missing folder fails rather than creating the folder.
    EXPECT_FALSE(first.lock(folder.path(L"no folder\\x.lock")));
}

TEST(Win32FileAccess, TellsReadableFilesDevicesAndAbsolutePaths)
{
    TemporaryFolder folder;
    const std::string file = folder.path(L"readable.txt");
    BinaryFile created;
    ASSERT_TRUE(created.createForWriting(file));
    ASSERT_TRUE(created.close());
    const std::string subfolder = folder.path(L"sub");
    ::CreateDirectoryW(wide(subfolder).c_str(), nullptr);

    const struct {
        std::string path;
        bool readable;
        bool special;
    } cases[] = {
        {file, true, false}, {subfolder, false, false}, {folder.path(L"missing.txt"), false, false},
        {"NUL", false, true}, {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::isReadableFile(c.path), c.readable);
        EXPECT_EQ(platform::isSpecialFile(c.path), c.special);
        // None of these paths is a link, so none may be reported as dangling.
        EXPECT_FALSE(platform::isDanglingLink(c.path));
    }

    wchar_t current[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, current);
    std::string absolute;
    // The "." and "x\.." parts are removed, leaving the current folder followed by "y.txt".
    ASSERT_TRUE(platform::absoluteLinuxPath(".\\x\\..\\y.txt", absolute));
    std::wstring expected = current;
    // Adds a separator unless the current folder already ends with one, as a drive root does.
    if (expected.back() != L'\\')
        expected += L'\\';
    EXPECT_EQ(absolute, win32test::utf8(expected + L"y.txt"));
    ASSERT_TRUE(platform::absoluteLinuxPath(file, absolute));
    EXPECT_EQ(absolute, file);
    // An empty path has no absolute form.
    EXPECT_FALSE(platform::absoluteLinuxPath("", absolute));
}

TEST(Win32Path, PathTextsAreTheSystemsOwnAndNamesCompareCaseBlindBeyondAscii)
{
    const struct {
        const char* text;
        const char* path;
    } translations[] = {
        {"C:\\Logs\\", "C:\\Logs\\"}, {"D:/data/x.txt", "D:\\data\\x.txt"}, {".\\Morvane Package\\a.ini", ".\\Morvane Package\\a.ini"},
        {"\\\\host\\share\\f", "\\\\host\\share\\f"},
    };
    for (const auto& c : translations) {
        SCOPED_TRACE(c.text);
        std::string path;
        ASSERT_TRUE(platform::toLinuxPath(c.text, path));
        EXPECT_EQ(path, c.path);
    }
    std::string path;
    EXPECT_FALSE(platform::toLinuxPath("", path));

    const struct {
        const char* a;
        const char* b;
        bool same;
    } names[] = {
        {"Current_Package_", "CURRENT_PACKAGE_", true}, {"Caf\xC3\xA9", "CAF\xC3\x89", true},
        {"\xD0\xBB\xD0\xBE\xD0\xB3", "\xD0\x9B\xD0\x9E\xD0\x93", true}, {"a", "b", false}, {"ab", "a", false},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(platform::sameNameIgnoringCase(c.a, c.b), c.same);
    }
}
