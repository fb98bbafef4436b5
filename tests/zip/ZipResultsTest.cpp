// The writer's result codes: refused calls, failed writes and seeks, entries that do not fit,
// and the archive that remains readable after each of them.
#include "zip/ZipArchiveWriter.h"

#include "PipeWithoutWriter.h"
#include "WorkingFolder.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace fs = std::filesystem;
using namespace ziptest;
using Zip = ZipArchiveWriter;

namespace {

// A 22-byte end record with every field after its signature zero. This is the whole file a writer
// leaves when closed with no entries, and the tests compare against it to show refused calls wrote
// nothing.
const std::string emptyArchive = std::string("PK\x05\x06", 4) + std::string(18, '\0');

// Passes when unzip's test exits with 0 and Python's check reports ok. The -P option is added only
// for a nonempty password, and the archive path is quoted.
void expectReadersAccept(const fs::path& archive, const std::string& password,
                         const std::vector<std::pair<std::string, std::string>>& expected)
{
    std::string output;
    EXPECT_EQ(run("unzip -t " + (password.empty() ? std::string() : "-P " + quoted(password) + " ")
                      + quoted(archive.string()),
                  output),
              0)
        << output;
    EXPECT_EQ(checkWithPython(archive, password, expected), "ok");
}

} // namespace

TEST_P(ZipArchiveWriterWith, CallsAfterCloseGiveZipEnded)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "a");
    Zip::Handle writer = Zip::Create("out.zip").handle;
    // A copy of the handle outlives Close, which resets only the variable it is given.
    const Zip::Handle kept = writer;
    ASSERT_EQ(Zip::Close(writer), ZipOk);
    EXPECT_EQ(writer, Zip::Handle::None);

    // Every later call on the stale copy gives ZipEnded, Close included, and the file stays the
    // empty archive Close wrote.
    EXPECT_EQ(Zip::AddFile(kept, "a.txt", "a.txt"), ZipEnded);
    EXPECT_EQ(Zip::AddFolder(kept, "Dir"), ZipEnded);
    Zip::Handle again = kept;
    EXPECT_EQ(Zip::Close(again), ZipEnded);
    EXPECT_EQ(again, Zip::Handle::None);
    EXPECT_EQ(folder.read("out.zip"), emptyArchive);
}

TEST_P(ZipArchiveWriterWith, CallsWithoutAWritersHandleAreRefused)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "a");
    // The largest 64-bit value is a handle Create never gave in this test, unlike None, which is
    // treated as no handle at all.
    const Zip::Handle neverGiven = static_cast<Zip::Handle>(std::numeric_limits<std::uint64_t>::max());
    const struct {
        Zip::Handle handle;
        ZipResult result;
    } cases[] = {{Zip::Handle::None, ZipBadArguments}, {neverGiven, ZipWrongHandle}};
    // None gives ZipBadArguments and the unknown handle ZipWrongHandle; Close resets its argument
    // to None in both cases.
    for (const auto& entry : cases) {
        SCOPED_TRACE(static_cast<std::uint64_t>(entry.handle));
        EXPECT_EQ(Zip::AddFile(entry.handle, "a.txt", "a.txt"), entry.result);
        EXPECT_EQ(Zip::AddFolder(entry.handle, "Dir"), entry.result);
        Zip::Handle handle = entry.handle;
        EXPECT_EQ(Zip::Close(handle), entry.result);
        EXPECT_EQ(handle, Zip::Handle::None);
    }
}

TEST_P(ZipArchiveWriterWith, CreateGivesNoWriterWhenTheArchiveCannotBeMade)
{
    testsupport::WorkingFolder folder;
    fs::create_directory("existing folder");
    // A path under a missing folder, an existing folder, a path on another drive and an empty path
    // must each give ZipNoFile and no handle.
    for (const char* path : {"missing\\folder\\out.zip", "existing folder", "D:\\out.zip", ""}) {
        SCOPED_TRACE(path);
        const Zip::Created created = Zip::Create(path);
        EXPECT_EQ(created.handle, Zip::Handle::None);
        EXPECT_EQ(created.result, ZipNoFile);
    }
    // An empty output pointer is refused in the same way.
    const Zip::Created withoutOutput = Zip::Create(std::unique_ptr<ZipOutput>());
    EXPECT_EQ(withoutOutput.handle, Zip::Handle::None);
    EXPECT_EQ(withoutOutput.result, ZipNoFile);
    // Create made no parent folder for the first path.
    EXPECT_FALSE(folder.exists("missing"));
}

TEST_P(ZipArchiveWriterWith, RefusedAddsWriteNothing)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "a");
    fs::create_directory("folder");
    const testsupport::PipeWithoutWriter pipe("pipe");
    // 260 characters, one over the limit; the folder case uses 259 because its trailing slash
    // brings it to 260.
    const std::string tooLong(260, 'n');
    const struct {
        const char* label;
        bool folderEntry;
        std::string name;
        std::string source;
        ZipResult result;
    } cases[] = {
        {"empty file name", false, "", "a.txt", ZipBadArguments},
        {"empty folder name", true, "", "", ZipBadArguments},
        {"file name over 259 characters", false, tooLong, "a.txt", ZipBadArguments},
        {"folder name over 259 characters with its slash", true, std::string(259, 'n'), "", ZipBadArguments},
        {"missing source", false, "a.txt", "missing.txt", ZipNoFile},
        {"source in a missing folder", false, "a.txt", "missing\\a.txt", ZipNoFile},
        {"folder as source", false, "folder", "folder", ZipNoFile},
        {"named pipe as source", false, "pipe", pipe.path(), ZipNoFile},
        {"source on another drive", false, "a.txt", "D:\\a.txt", ZipNoFile},
    };
    // The same refusals run without and with a password. After all of them Close must still leave
    // only the empty archive, so no refused add wrote a byte.
    for (const char* password : {"", "secret"}) {
        Zip::Handle writer = Zip::Create("out.zip", password).handle;
        for (const auto& entry : cases) {
            SCOPED_TRACE(std::string(entry.label) + (*password ? " with a password" : ""));
            const ZipResult result = entry.folderEntry ? Zip::AddFolder(writer, entry.name)
                                                       : Zip::AddFile(writer, entry.name, entry.source);
            EXPECT_EQ(result, entry.result);
        }
        ASSERT_EQ(Zip::Close(writer), ZipOk);
        EXPECT_EQ(folder.read("out.zip"), emptyArchive);
    }
}

TEST_P(ZipArchiveWriterWith, AcceptsNamesOf259Characters)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "a");
    const std::string fileName(259, 'f');
    // 258 characters plus the folder's slash make 259, the longest name accepted; readers see the
    // folder with that slash.
    const std::string folderName(258, 'd');
    Zip::Handle writer = Zip::Create("out.zip").handle;
    EXPECT_EQ(Zip::AddFile(writer, fileName, "a.txt"), ZipOk);
    EXPECT_EQ(Zip::AddFolder(writer, folderName), ZipOk);
    ASSERT_EQ(Zip::Close(writer), ZipOk);
    expectReadersAccept("out.zip", "", {{fileName, "a.txt"}, {folderName + "/", ""}});
}

TEST_P(ZipArchiveWriterWith, AShortWriteFailsOnlyTheEntryItMeets)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", logText(3000, 1));
    folder.write("b.log", logText(200000, 2) + randomBytes(50000, 3));
    folder.write("c.txt", logText(3000, 4));

    OutputFaults faults;
    // pack captures faults by reference, so setting faults.write between its calls changes only
    // how the second run's output behaves.
    const auto pack = [&faults](const std::string& password, ZipResult& resultOfB) {
        Zip::Handle writer = Zip::Create(failingOutput("out.zip", faults), password).handle;
        EXPECT_EQ(Zip::AddFile(writer, "a.txt", "a.txt"), ZipOk);
        resultOfB = Zip::AddFile(writer, "b.log", "b.log");
        EXPECT_EQ(Zip::AddFile(writer, "c.txt", "c.txt"), ZipOk);
        EXPECT_EQ(Zip::Close(writer), ZipOk);
    };

    enum class Where { LocalHeader, Data, Descriptor, RewrittenHeader };
    const struct {
        const char* label;
        const char* password;
        Where where;
    } cases[] = {
        {"local header", "", Where::LocalHeader},
        {"data", "", Where::Data},
        {"rewritten local header", "", Where::RewrittenHeader},
        {"encrypted local header", "pw", Where::LocalHeader},
        {"encrypted data", "pw", Where::Data},
        {"data descriptor", "pw", Where::Descriptor},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        ZipResult resultOfB = ZipOk;
        // The first run has no faults and yields the layout the cut positions are taken from, so
        // the second run must lay out a.txt and b.log the same way up to the cut.
        faults = {};
        pack(entry.password, resultOfB);
        ASSERT_EQ(resultOfB, ZipOk);
        std::string error;
        const ZipLayout clean = ZipLayout::read("out.zip", error);
        ASSERT_EQ(error, "");
        // b.log was added second, so it is central header 1.
        const CentralHeader& b = clean.central.at(1);
        const LocalHeader local = clean.local(b);

        // Where the write to cut starts or what it covers, and which write touching it is cut.
        std::uint64_t cutAt = 0;
        int touch = 1;
        // LocalHeader cuts 10 bytes into b's local header, and Data cuts halfway through its
        // compressed data. Descriptor, used only with a password, cuts 4 bytes past the end of the
        // data. RewrittenHeader cuts the same header byte, but only on the second write that
        // covers it.
        switch (entry.where) {
        case Where::LocalHeader: cutAt = b.localHeaderOffset + 10; break;
        case Where::Data: cutAt = local.dataOffset + b.compressedSize / 2; break;
        case Where::Descriptor: cutAt = local.dataOffset + b.compressedSize + 4; break;
        case Where::RewrittenHeader: cutAt = b.localHeaderOffset + 10; touch = 2; break;
        }
        int touches = 0;
        // When a write covers cutAt and is the touch-th such write, it reports only the bytes
        // before cutAt: 30 bytes at 100 with cutAt 110 report 10. Every other write reports its
        // full size.
        faults.write = [&](std::uint64_t offset, std::size_t size) -> std::size_t {
            if (offset <= cutAt && cutAt < offset + size && ++touches == touch)
                return static_cast<std::size_t>(cutAt - offset);
            return size;
        };
        pack(entry.password, resultOfB);
        EXPECT_EQ(resultOfB, ZipWriteError);
        // At least touch writes covered cutAt, so the cut was really applied.
        EXPECT_GE(touches, touch);
        // a.txt and c.txt must read back intact, with b.log left out.
        expectReadersAccept("out.zip", entry.password, {{"a.txt", "a.txt"}, {"c.txt", "c.txt"}});
    }
}

TEST_P(ZipArchiveWriterWith, AShortWriteInTheCentralDirectoryFailsClose)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "some text");
    // Two entries of 63 bytes, central headers of 60 bytes each from 126, the end record at 246.
    for (const std::uint64_t cutAt : {std::uint64_t{150}, std::uint64_t{200}, std::uint64_t{250}}) {
        SCOPED_TRACE(cutAt);
        OutputFaults faults;
        Zip::Handle writer = Zip::Create(failingOutput("out.zip", faults)).handle;
        EXPECT_EQ(Zip::AddFile(writer, "a.txt", "a.txt"), ZipOk);
        EXPECT_EQ(Zip::AddFile(writer, "b.txt", "a.txt"), ZipOk);
        // Set only after both adds, so only the writes Close makes can be cut: 150 and 200 fall in
        // the central headers at 126 to 245, and 250 falls in the end record from 246.
        faults.write = [&](std::uint64_t offset, std::size_t size) -> std::size_t {
            return offset <= cutAt && cutAt < offset + size ? cutAt - offset : size;
        };
        EXPECT_EQ(Zip::Close(writer), ZipWriteError);
    }
}

TEST_P(ZipArchiveWriterWith, AFailedSeekLeavesTheEntryOut)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", logText(3000, 1));
    folder.write("b.txt", logText(3000, 2));
    folder.write("c.txt", logText(3000, 3));

    // The first seek of an unencrypted add returns to its local header; the second comes back.
    const struct {
        const char* label;
        int failingSeek;
        ZipResult resultOfC;
        std::vector<std::pair<std::string, std::string>> kept;
    } cases[] = {
        {"back to the local header", 1, ZipOk, {{"a.txt", "a.txt"}, {"c.txt", "c.txt"}}},
        {"forward to the end", 2, ZipPreviousError, {{"a.txt", "a.txt"}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        OutputFaults faults;
        Zip::Handle writer = Zip::Create(failingOutput("out.zip", faults)).handle;
        EXPECT_EQ(Zip::AddFile(writer, "a.txt", "a.txt"), ZipOk);
        int seeks = 0;
        // Fails only the failingSeek-th seek and lets every other seek through.
        faults.seek = [&](std::uint64_t) { return ++seeks != entry.failingSeek; };
        EXPECT_EQ(Zip::AddFile(writer, "b.txt", "b.txt"), ZipSeekFailed);
        // Cleared before c.txt, so any failure for c comes from the state b's failed seek left.
        faults.seek = {};
        // When the seek back to the local header fails, the writer is still at the end and c.txt
        // goes in. When the seek forward fails, c.txt gets ZipPreviousError and only a.txt stays.
        EXPECT_EQ(Zip::AddFile(writer, "c.txt", "c.txt"), entry.resultOfC);
        EXPECT_EQ(Zip::Close(writer), ZipOk);
        expectReadersAccept("out.zip", "", entry.kept);
    }
}

TEST_P(ZipArchiveWriterWith, RefusesEntriesThatWouldNotFitTheClassicContainer)
{
    testsupport::WorkingFolder folder;
    folder.write("small.txt", "small");
    const std::uint64_t fourGiB = std::uint64_t{1} << 32;
    // Sparse sources: measured, never read. They are made once and kept: on Windows a name stays
    // taken until every reader of a refused source has let go of it.
    const struct {
        const char* label;
        const char* name;
        std::uint64_t size;
    } cases[] = {
        {"a source of 4 GiB", "big.log", fourGiB},
        {"a source of 4 GiB less one byte", "nearly-big.log", fourGiB - 1},
        {"a stored source that fits alone but not with its headers", "big.zip", fourGiB - 100},
        {"a deflated source that fits alone but not with the compressor's bound", "big.txt", fourGiB - 1'000'000},
    };
    for (const auto& entry : cases) {
        // Each source is created empty and extended with resize_file, once, before both password
        // passes.
        std::ofstream(entry.name).close();
        fs::resize_file(entry.name, entry.size);
    }
    for (const char* password : {"", "pw"}) {
        Zip::Handle writer = Zip::Create("out.zip", password).handle;
        EXPECT_EQ(Zip::AddFile(writer, "small.txt", "small.txt"), ZipOk);
        // The size after small.txt is the baseline that each refusal must leave unchanged.
        const std::uint64_t before = fs::file_size("out.zip");
        for (const auto& entry : cases) {
            SCOPED_TRACE(std::string(entry.label) + (*password ? " with a password" : ""));
            EXPECT_EQ(Zip::AddFile(writer, entry.name, entry.name), ZipTooLarge);
            EXPECT_EQ(fs::file_size("out.zip"), before);
        }
        // The writer stays usable after the refusals: another add and Close succeed, and readers
        // find both entries.
        EXPECT_EQ(Zip::AddFile(writer, "again.txt", "small.txt"), ZipOk);
        EXPECT_EQ(Zip::Close(writer), ZipOk);
        expectReadersAccept("out.zip", password, {{"small.txt", "small.txt"}, {"again.txt", "small.txt"}});
    }
}

TEST_P(ZipArchiveWriterWith, RefusesEntriesBeyond65534)
{
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "a");
    Zip::Handle writer = Zip::Create("out.zip").handle;
    std::vector<std::pair<std::string, std::string>> expected;
    // Names d0 to d65533 make 65534 entries, each of which must be accepted.
    for (int i = 0; i < 65534; ++i) {
        const std::string name = "d" + std::to_string(i);
        ASSERT_EQ(Zip::AddFolder(writer, name), ZipOk) << i;
        expected.emplace_back(name + "/", "");
    }
    // The next entry, folder or file, gives ZipTooLarge.
    EXPECT_EQ(Zip::AddFolder(writer, "one more"), ZipTooLarge);
    EXPECT_EQ(Zip::AddFile(writer, "a.txt", "a.txt"), ZipTooLarge);
    EXPECT_EQ(Zip::Close(writer), ZipOk);

    std::string error;
    const ZipLayout layout = ZipLayout::read("out.zip", error);
    EXPECT_EQ(error, "");
    // The end record counts exactly the 65534 accepted entries.
    EXPECT_EQ(layout.end.entries, 65534);
    EXPECT_EQ(checkWithPython("out.zip", "", expected), "ok");
}

TEST_P(ZipArchiveWriterWith, ASourceThatDiffersFromItsMeasuredSizeIsStoredAsRead)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file that reads back more than its size says, as Linux's /proc files do";
#endif
    // The kernel reports size 0 for this file, and it reads as several hundred bytes.
    const std::string source = "C:\\proc\\self\\status";
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "a");
    const struct {
        const char* password;
        ZipResult stored;
    } cases[] = {{"", ZipOk}, {"pw", ZipCannotCorrect}};
    // Without a password the .zip entry succeeds; with one it gives ZipCannotCorrect and is left
    // out. status.txt succeeds either way.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.password);
        Zip::Handle writer = Zip::Create("out.zip", entry.password).handle;
        EXPECT_EQ(Zip::AddFile(writer, "status.zip", source), entry.stored);
        EXPECT_EQ(Zip::AddFile(writer, "status.txt", source), ZipOk);
        EXPECT_EQ(Zip::AddFile(writer, "a.txt", "a.txt"), ZipOk);
        EXPECT_EQ(Zip::Close(writer), ZipOk);

        std::string output;
        EXPECT_EQ(run("unzip -t " + (*entry.password ? std::string("-P pw ") : "") + "out.zip", output), 0) << output;
        std::string error;
        const ZipLayout layout = ZipLayout::read("out.zip", error);
        EXPECT_EQ(error, "");
        const CentralHeader* status = layout.find("status.txt");
        ASSERT_NE(status, nullptr);
        // More than 100 bytes shows the entry holds what was read, not the measured size of 0.
        EXPECT_GT(status->uncompressedSize, 100u);
        // status.zip is in the directory exactly when its add gave ZipOk.
        EXPECT_EQ(layout.find("status.zip") != nullptr, entry.stored == ZipOk);
    }
}

TEST_P(ZipArchiveWriterWith, ASourceThatCannotBeReadFailsItsEntry)
{
#ifdef _WIN32
    // A byte range locked by another handle would fail the read on Windows, but Wine does not enforce it.
    GTEST_SKIP() << "Windows has no file that opens and fails its first read, as Linux's /proc/self/mem does";
#endif
    // Opens as a regular file; reading its first page fails.
    const std::string source = "C:\\proc\\self\\mem";
    testsupport::WorkingFolder folder;
    folder.write("a.txt", "a");
    // Both a .txt and a .zip name must fail with ZipNoFile.
    for (const char* name : {"mem.txt", "mem.zip"}) {
        SCOPED_TRACE(name);
        Zip::Handle writer = Zip::Create("out.zip").handle;
        EXPECT_EQ(Zip::AddFile(writer, name, source), ZipNoFile);
        EXPECT_EQ(Zip::AddFile(writer, "a.txt", "a.txt"), ZipOk);
        EXPECT_EQ(Zip::Close(writer), ZipOk);
        // The failed entry leaves nothing behind, so the archive holds only a.txt.
        expectReadersAccept("out.zip", "", {{"a.txt", "a.txt"}});
    }
}
