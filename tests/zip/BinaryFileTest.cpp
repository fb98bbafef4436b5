// The platform's binary file access (what opens for reading, the facts of an open file, short
// writes on a full disk), the archive file the writer writes to, and the output that fails on
// demand in the writer's tests.
#include "platform/BinaryFile.h"
#include "zip/ZipOutput.h"

#include "PipeWithoutWriter.h"
#include "WorkingFolder.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>
#ifndef _WIN32
#include "FileSizeLimit.h"
#endif

namespace fs = std::filesystem;
using platform::BinaryFile;

TEST(BinaryFile, OpensOnlyRegularFilesForReading)
{
    testsupport::WorkingFolder folder;
    folder.write("file.txt", "content");
    fs::create_directory("folder");
    const testsupport::PipeWithoutWriter pipe("pipe");
    struct Case {
        std::string path;
        bool opens;
    };
    std::vector<Case> cases = {{"file.txt", true}, {"folder", false}, {pipe.path(), false}, {"missing", false}};
#ifndef _WIN32
    // Wine makes no symbolic links, and Windows lets only the privileged make them.
    fs::create_symlink("file.txt", "link to file");
    fs::create_symlink("folder", "link to folder");
    cases.insert(cases.end(), {{"link to file", true}, {"link to folder", false}});
#endif
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.path);
        BinaryFile file;
        EXPECT_EQ(file.openForReading(entry.path), entry.opens);
        EXPECT_EQ(file.isOpen(), entry.opens);
    }
}

TEST(BinaryFile, ReadsBlocksToTheEndAndTellsTheFactsOfTheOpenFile)
{
    testsupport::WorkingFolder folder;
    const std::string content = ziptest::randomBytes(40000, 1);
    const std::time_t written = ziptest::utc(2021, 6, 7, 10, 15, 31);
    const std::time_t accessed = ziptest::utc(2022, 2, 3, 4, 5, 6);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        ziptest::writeSource("data.bin", content, written, accessed);
        fs::permissions("data.bin", fs::perms::owner_write,
                        readOnly ? fs::perm_options::remove : fs::perm_options::add);
        BinaryFile file;
        ASSERT_TRUE(file.openForReading("data.bin"));
        platform::FileFacts facts;
        ASSERT_TRUE(file.facts(facts));
        EXPECT_EQ(facts.size, content.size());
        EXPECT_EQ(facts.lastWriteTime, written);
#ifdef _WIN32
        // Windows may move a file's last-access time when it is opened, as Wine does: no earlier than the one set.
        EXPECT_GE(facts.lastAccessTime, accessed);
#else
        EXPECT_EQ(facts.lastAccessTime, accessed);
#endif
        EXPECT_EQ(facts.readOnly, readOnly);
        EXPECT_FALSE(facts.folder);

        std::string read;
        std::string block(16384, '\0');
        std::size_t count = 0;
        while (file.read(block.data(), block.size(), count) && count > 0)
            read.append(block.data(), count);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(read, content);
        EXPECT_TRUE(file.close());
    }
}

#ifndef _WIN32
// A file size limit stands for a full disk (Windows sets no such limit for a process): the write
// that crosses it says how much the file took, the next one takes nothing, and what was taken is
// in the file.
TEST(BinaryFile, AWritePastWhatTheDiskTakesComesUpShortWithWhatWasWritten)
{
    testsupport::WorkingFolder folder;
    BinaryFile output;
    ASSERT_TRUE(output.createForWriting("out.bin"));
    {
        testsupport::FileSizeLimit diskFull(6);
        EXPECT_EQ(output.write("abcd", 4), 4u);
        EXPECT_EQ(output.write("efgh", 4), 2u);
        EXPECT_EQ(output.write("ijkl", 4), 0u);
        EXPECT_TRUE(output.seek(1));
        EXPECT_EQ(output.write("XY", 2), 2u);
    }
    EXPECT_TRUE(output.close());
    EXPECT_EQ(folder.read("out.bin"), "aXYdef");
}
#endif

TEST(ZipOutput, TheArchiveFileWritesAtItsPositionAndCutsItselfShort)
{
    testsupport::WorkingFolder folder;
    EXPECT_EQ(createZipFile("missing\\out.zip"), nullptr);
    folder.write("out.bin", "old content that is longer");
    const std::unique_ptr<ZipOutput> output = createZipFile("out.bin");
    ASSERT_NE(output, nullptr);
#ifdef _WIN32
    // Windows gives the file the access list of its folder; the modes say only that it is not read-only.
    EXPECT_EQ(fs::status("out.bin").permissions() & fs::perms::owner_write, fs::perms::owner_write);
#else
    EXPECT_EQ(fs::status("out.bin").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_EQ(output->write("abcdefgh", 8), 8u);
    EXPECT_TRUE(output->seek(1));
    EXPECT_EQ(output->write("XY", 2), 2u);
    EXPECT_TRUE(output->truncate(6));
    EXPECT_EQ(output->write("Z", 1), 1u);
    EXPECT_TRUE(output->close());
    EXPECT_TRUE(output->close());
    EXPECT_EQ(folder.read("out.bin"), "aXYZef");
}

TEST(ZipOutput, AFailingOutputCutsWritesAndFailsSeeksWhereItsFaultsSay)
{
    testsupport::WorkingFolder folder;
    std::vector<std::pair<std::uint64_t, std::size_t>> writes;
    ziptest::OutputFaults faults;
    faults.write = [&](std::uint64_t offset, std::size_t size) {
        writes.emplace_back(offset, size);
        return offset == 0 ? size : size / 2;
    };
    faults.seek = [](std::uint64_t offset) { return offset != 3; };
    EXPECT_EQ(ziptest::failingOutput("missing\\out.bin", faults), nullptr);
    const std::unique_ptr<ZipOutput> output = ziptest::failingOutput("out.bin", faults);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->write("abcd", 4), 4u);
    EXPECT_EQ(output->write("efgh", 4), 2u);
    EXPECT_FALSE(output->seek(3));
    EXPECT_TRUE(output->seek(1));
    EXPECT_EQ(output->write("XY", 2), 1u);
    faults = {};
    EXPECT_EQ(output->write("cd", 2), 2u);
    EXPECT_TRUE(output->close());
    EXPECT_EQ(folder.read("out.bin"), "aXcdef");
    EXPECT_EQ(writes, (std::vector<std::pair<std::uint64_t, std::size_t>>{{0, 4}, {4, 4}, {1, 2}}));
}
