// Entries deflated in chunks on several threads: sizes around the chunk boundaries read back by
// every independent reader, archives that do not depend on the number of threads, and files
// announced ahead that change neither results nor bytes.
#include "zip/DeflatePipeline.h"
#include "zip/ZipArchiveWriter.h"

#include "PipeWithoutWriter.h"
#include "WorkingFolder.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using namespace ziptest;
using Zip = ZipArchiveWriter;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Repeats one short line whose trailing digit is the current length mod 7, then cuts the result to
// exactly size bytes; for example, the first line ends in 0 because the string is still empty
// then. Such input deflates to a small fraction of its size, unlike randomBytes.
std::string repetitiveBytes(std::size_t size)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += "The same line again and again, " + std::to_string(bytes.size() % 7) + "\n";
    return bytes.substr(0, size);
}

// Creates out.zip without a password, lets add put the entries in, closes it and returns the whole
// file. Every call overwrites out.zip, so a later check of out.zip sees the archive of the last
// call.
std::string archiveOf(const std::function<void(Zip::Handle)>& add)
{
    Zip::Handle writer = Zip::Create("out.zip").handle;
    add(writer);
    EXPECT_EQ(Zip::Close(writer), ZipOk);
    std::ifstream in("out.zip", std::ios::binary);
    // The file is read in binary mode so that archives compare byte for byte.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_P(ZipArchiveWriterWith, FilesAroundChunkBoundariesRoundTrip)
{
    testsupport::WorkingFolder folder;
    // The sizes sit where chunking changes: nothing, one byte, exactly one chunk, one byte past
    // it, and five whole chunks.
    const std::size_t chunk = DeflateChunkSize;
    const struct {
        const char* label;
        std::size_t size;
    } sizes[] = {{"empty", 0}, {"one byte", 1}, {"one chunk", chunk}, {"one chunk and one byte", chunk + 1},
                 {"five chunks", 5 * chunk}};
    Entries expected;
    for (const auto& size : sizes) {
        for (const bool random : {true, false}) {
            const std::string name = std::string(size.label) + (random ? " random" : " repetitive") + ".bin";
            // Random data is seeded with its size, so each size gets its own bytes; the repetitive
            // files give chunks that compress well, the random ones chunks that do not.
            folder.write("src/" + name, random ? randomBytes(size.size, static_cast<unsigned>(size.size)) : repetitiveBytes(size.size));
            expected.emplace_back(name, "src/" + name);
        }
    }

    // Each pass rebuilds out.zip, once without a password and once with one.
    for (const std::string password : {"", "chunk pass"}) {
        SCOPED_TRACE(password.empty() ? "without password" : "with password");
        Zip::Handle writer = Zip::Create("out.zip", password).handle;
        for (const auto& [name, source] : expected)
            EXPECT_EQ(Zip::AddFile(writer, name, source), ZipOk) << name;
        ASSERT_EQ(Zip::Close(writer), ZipOk);

        std::string output;
        // unzip takes the password with -P; an empty password adds no option at all.
        const std::string passwordOption = password.empty() ? "" : "-P " + quoted(password) + " ";
        EXPECT_EQ(run("unzip -t " + passwordOption + "out.zip", output), 0) << output;
        EXPECT_EQ(run("zipinfo out.zip", output), 0) << output;
        // The Python check must answer ok and the 7z check must report nothing.
        EXPECT_EQ(checkWithPython("out.zip", password, expected), "ok");
        EXPECT_EQ(checkWith7z("out.zip", password), "");
        // Any earlier unpacking is removed first, so files left by the previous pass cannot
        // satisfy the comparison.
        EXPECT_EQ(run("rm -rf unpacked && unzip -q " + passwordOption + "-d unpacked out.zip", output), 0) << output;
        for (const auto& [name, source] : expected)
            EXPECT_EQ(folder.read("unpacked/" + name), folder.read(source)) << name;
    }
}

TEST(ZipArchiveWriterChunks, ArchivesAreTheSameForEveryThreadCountAboveOneAndAsSmall)
{
    testsupport::WorkingFolder folder;
    // An access time ahead of now, which reading the sources leaves as it is.
    const std::time_t when = utc(2021, 6, 7, 10, 15, 31);
    const std::time_t accessed = utc(2100, 1, 1, 0, 0, 0);
    // Nine chunks plus 1234 bytes leaves a short last chunk; noise.bin is exactly three chunks of
    // random bytes.
    writeSource("big.log", logText(9 * DeflateChunkSize + 1234, 21), when, accessed);
    writeSource("small.log", logText(5000, 22), when, accessed);
    writeSource("noise.bin", randomBytes(3 * DeflateChunkSize, 23), when, accessed);
    // Adds the same three files in the same order for every archive compared below.
    const auto pack = [](Zip::Handle writer) {
        for (const char* name : {"big.log", "small.log", "noise.bin"})
            EXPECT_EQ(Zip::AddFile(writer, name, name), ZipOk) << name;
    };
    std::string single;
    {
        // Each ZipThreads lives only in its block, so every archive is built under a single
        // setting.
        const ZipThreads threads("1");
        single = archiveOf(pack);
    }
    std::string chunked;
    {
        const ZipThreads threads("2");
        chunked = archiveOf(pack);
    }
    // One thread deflates each entry as one stream, while two deflate it in chunks, so the bytes
    // must differ.
    EXPECT_NE(chunked, single);
    // Within half a percent of the single stream.
    EXPECT_LT(static_cast<double>(chunked.size()), 1.005 * static_cast<double>(single.size()));
    for (const char* count : {"3", "8", "64"}) {
        SCOPED_TRACE(count);
        const ZipThreads threads(count);
        // From two threads up the archive does not depend on the count: 3, 8 and 64 must give the
        // bytes of 2.
        EXPECT_EQ(archiveOf(pack), chunked);
    }

    // A setting that is not a whole number from 1 leaves the choice to the machine.
    std::string unset;
    {
        // An empty setting counts as no setting.
        const ZipThreads threads("");
        unset = archiveOf(pack);
    }
    // Zero, a negative number, a word, a number with trailing text and a blank must all give the
    // same archive as no setting.
    for (const char* setting : {"0", "-2", "two", "2x", " "}) {
        SCOPED_TRACE(setting);
        const ZipThreads threads(setting);
        EXPECT_EQ(archiveOf(pack), unset);
    }
}

TEST_P(ZipArchiveWriterWith, AnnouncedFilesChangeNeitherResultsNorBytes)
{
    testsupport::WorkingFolder folder;
    // An access time ahead of now, which reading the sources leaves as it is.
    const std::time_t when = utc(2021, 6, 7, 10, 15, 31);
    const std::time_t accessed = utc(2100, 1, 1, 0, 0, 0);
    // Forty small logs of 200, 297, 394 and more bytes, each with its own seed, so they differ in
    // both size and content.
    for (int i = 0; i < 40; ++i)
        writeSource("src/small" + std::to_string(i) + ".log", logText(200 + 97 * i, i), when, accessed);
    writeSource("src/large.log", logText(4 * DeflateChunkSize + 5, 99), when, accessed);
    writeSource("src/packed.gz", randomBytes(20000, 98), when, accessed);
    // A pipe that no one writes to stands at src/pipe; adding it must give ZipNoFile, just like
    // the missing file.
    const testsupport::PipeWithoutWriter pipe("src/pipe");

    // Files only: a folder entry carries the time of its add, to the second.
    struct Add {
        std::string name;
        std::string source;
    };
    // Names and sources use backslashes, while the entries come out with forward slashes, as the
    // expected list shows. Entry 2 is a missing source and entry 3 the pipe.
    std::vector<Add> adds = {{"Dir\\large.log", "src\\large.log"}, {"packed.gz", "src\\packed.gz"},
                             {"missing.log", "src\\missing.log"}, {"pipe", pipe.path()}};
    for (int i = 0; i < 40; ++i)
        adds.push_back({"Dir\\small" + std::to_string(i) + ".log", "src\\small" + std::to_string(i) + ".log"});
    // The large source again under a second name, so one source is read twice.
    adds.push_back({"large again.log", "src\\large.log"});

    // Builds the archive with or without announcing, collecting every AddFile result in order so
    // that the two runs can be compared result by result.
    const auto pack = [&](bool announce, std::vector<ZipResult>& results) {
        return archiveOf([&](Zip::Handle writer) {
            if (announce) {
                // Everything up front, a file that is never added among them.
                for (const Add& add : adds) {
                    Zip::Announce(writer, add.name, add.source);
                    // The extra announcement comes in the middle of the list and is never followed
                    // by an add.
                    if (add.name == "Dir\\small10.log")
                        Zip::Announce(writer, "never added.log", "src\\small3.log");
                }
            }
            for (const Add& add : adds) {
                // One announced file is skipped, and one that was not announced is added.
                if (add.name == "Dir\\small20.log")
                    continue;
                if (add.name == "Dir\\small30.log")
                    results.push_back(Zip::AddFile(writer, "unannounced.log", "src\\small1.log"));
                results.push_back(Zip::AddFile(writer, add.name, add.source));
            }
        });
    };
    std::vector<ZipResult> plainResults;
    std::vector<ZipResult> announcedResults;
    const std::string plain = pack(false, plainResults);
    const std::string announced = pack(true, announcedResults);
    // The results must match one for one, the failures included.
    EXPECT_EQ(announcedResults, plainResults);
    // Results 2 and 3 are the missing file and the pipe; the unannounced add comes later, at
    // small30, so it does not shift them.
    EXPECT_EQ(plainResults[2], ZipNoFile);
    EXPECT_EQ(plainResults[3], ZipNoFile);
    // Compared under EXPECT_TRUE so that a failure does not print both archives.
    EXPECT_TRUE(announced == plain);

    // The expected entries follow the adds: small20 left out, unannounced.log just before small30,
    // and no entry for the failed adds.
    Entries expected = {{"Dir/large.log", "src/large.log"}, {"packed.gz", "src/packed.gz"}};
    for (int i = 0; i < 40; ++i) {
        if (i == 30)
            expected.emplace_back("unannounced.log", "src/small1.log");
        if (i != 20)
            expected.emplace_back("Dir/small" + std::to_string(i) + ".log", "src/small" + std::to_string(i) + ".log");
    }
    expected.emplace_back("large again.log", "src/large.log");
    // out.zip holds the archive of the announced run, the last one built.
    EXPECT_EQ(checkWithPython("out.zip", "", expected), "ok");
}

TEST_P(ZipArchiveWriterWith, AShortWriteAmongAnnouncedFilesFailsOnlyTheEntryItMeets)
{
    testsupport::WorkingFolder folder;
    Entries names;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "f" + std::to_string(i) + ".log";
        // Entry 12 is three chunks long and the others 3000 bytes each, so the cut lands inside an
        // entry of several chunks.
        folder.write(name, logText(i == 12 ? 3 * DeflateChunkSize : 3000, i));
        names.emplace_back(name, name);
    }
    OutputFaults faults;
    // Packs all 30 files with every one announced first; the writer must still close with ZipOk,
    // whatever the result of a single entry.
    const auto pack = [&](const std::string& password, std::vector<ZipResult>& results) {
        results.clear();
        // The archive's writes go through faults, so changing faults.write changes what the writes
        // of the next run do.
        Zip::Handle writer = Zip::Create(failingOutput("out.zip", faults), password).handle;
        for (const auto& [name, source] : names)
            Zip::Announce(writer, name, source);
        for (const auto& [name, source] : names)
            results.push_back(Zip::AddFile(writer, name, source));
        EXPECT_EQ(Zip::Close(writer), ZipOk);
    };
    for (const std::string password : {"", "pw"}) {
        SCOPED_TRACE(password);
        std::vector<ZipResult> results;
        // Clears the hook left by the previous password, so the first run writes the whole
        // archive.
        faults = {};
        pack(password, results);
        std::string error;
        const ZipLayout clean = ZipLayout::read("out.zip", error);
        ASSERT_EQ(error, "");
        // Central records follow the order of the adds, so record 12 is f12.log.
        const CentralHeader& failing = clean.central.at(12);
        // Half way into entry 12's data; this relies on the second run writing the earlier entries
        // to the same sizes, so that the offset falls inside the same entry.
        const std::uint64_t cutAt = clean.local(failing).dataOffset + failing.compressedSize / 2;

        bool cut = false;
        // A write that covers cutAt is cut short once, at cutAt; for example, a 500-byte write at
        // offset 1000 with cutAt 1200 reports 200 bytes written. Every other write, before or
        // after it, reports full success.
        faults.write = [&](std::uint64_t offset, std::size_t size) -> std::size_t {
            // Lets through writes that start after cutAt, that end at or before it, and any write
            // once the cut has happened.
            if (cut || offset > cutAt || cutAt >= offset + size)
                return size;
            cut = true;
            return static_cast<std::size_t>(cutAt - offset);
        };
        pack(password, results);
        // The cut must really have happened, or the checks below would prove nothing.
        EXPECT_TRUE(cut);
        Entries kept;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Only f12.log may fail, with ZipWriteError; every later entry must still be written
            // in full.
            EXPECT_EQ(results[i], i == 12 ? ZipWriteError : ZipOk) << names[i].first;
            if (i != 12)
                kept.push_back(names[i]);
        }
        // The archive must read back with every entry except f12.log.
        EXPECT_EQ(checkWithPython("out.zip", password, kept), "ok");
        EXPECT_EQ(checkWith7z("out.zip", password), "");
    }
}

TEST_P(ZipArchiveWriterWith, ManySmallFilesAnnouncedAheadPackAsTheyDoOneByOne)
{
    testsupport::WorkingFolder folder;
    const std::time_t when = utc(2021, 6, 7, 10, 15, 31);
    const std::time_t accessed = utc(2100, 1, 1, 0, 0, 0);
    // Small files fill jobs of many; the chunk-sized ones among them end a job or take one alone.
    std::vector<std::size_t> sizes;
    // i * 37 % 3001 spreads the sizes over 0 to 3000; for example, i = 82 gives 3034 % 3001 = 33.
    for (int i = 0; i < 400; ++i)
        sizes.push_back(static_cast<std::size_t>(i * 37 % 3001));
    // Sizes of one chunk, one chunk and a byte, and two chunks, set among the small files.
    sizes[100] = DeflateChunkSize;
    sizes[101] = DeflateChunkSize + 1;
    sizes[250] = 2 * DeflateChunkSize;
    Entries expected;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Every fifth file is random bytes named .bin, the others log text named .log.
        const std::string name = "f" + std::to_string(i) + (i % 5 ? ".log" : ".bin");
        writeSource("src/" + name, i % 5 ? logText(sizes[i], static_cast<unsigned>(i)) : randomBytes(sizes[i], 7),
                    when, accessed);
        expected.emplace_back(name, "src/" + name);
    }
    // As packing does: each add with the files up to 64 ahead of it announced.
    const auto pack = [&](std::size_t ahead) {
        return archiveOf([&](Zip::Handle writer) {
            std::size_t announced = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // announced counts the files announced so far; before file i is added it catches
                // up to index i + ahead - 1. With ahead 64 the first add announces files 0 to 63
                // and each later add one more; with ahead 0 nothing is announced.
                for (; ahead > 0 && announced < expected.size() && announced < i + ahead; ++announced)
                    Zip::Announce(writer, expected[announced].first, expected[announced].second);
                EXPECT_EQ(Zip::AddFile(writer, expected[i].first, expected[i].second), ZipOk) << expected[i].first;
            }
        });
    };
    const std::string oneByOne = pack(0);
    // Announcing ahead must not change a single byte.
    EXPECT_TRUE(pack(64) == oneByOne);
    // out.zip holds the archive of the run with ahead 64, the last one built.
    EXPECT_EQ(checkWithPython("out.zip", "", expected), "ok");
}
