// AES-256 entries (the AE-2 format) read back by readers written by others: 7z and bsdtar,
// and the container fields read here.
#include "zip/ZipArchiveWriter.h"

#include "WorkingFolder.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>
#include <string>
#include <vector>

using namespace ziptest;

namespace {

// The password holds a space and an ampersand, so every command line below passes it through
// quoted.
const std::string Password = "Tr0ub4dor&3 p";

struct Source {
    std::string name; // in the archive, below "work/"
    std::string bytes;
    // The method that the AES extra field must name for this entry: 8 for deflate, 0 for stored.
    std::uint16_t realMethod;
};

// A deflated text spanning many key-stream refills, a stored one, an empty file and one of
// exactly one block; written below work/ with a folder of their own.
std::vector<Source> writeSources()
{
    const std::time_t when = utc(2024, 5, 6, 7, 8, 10);
    std::vector<Source> sources = {
        {"Logs/trace.log", logText(300000, 3), 8},
        {"Logs/rotated.log.gz", randomBytes(70000, 4), 0},
        {"empty.txt", "", 8},
        {"block.txt", logText(16384, 5), 8},
    };
    // Every source gets the same modification and access time, so only names and contents set the
    // entries apart.
    for (const Source& source : sources)
        writeSource("work/" + source.name, source.bytes, when, when);
    return sources;
}

void pack(const std::vector<Source>& sources, const std::string& archive)
{
    auto writer = ZipArchiveWriter::Create(archive, Password, ZipEncryption::Aes256).handle;
    ASSERT_NE(writer, ZipArchiveWriter::Handle::None);
    // The folder is added before the files, so its entry comes first in the archive.
    ASSERT_EQ(ZipArchiveWriter::AddFolder(writer, "Logs"), ZipOk);
    for (const Source& source : sources)
        ASSERT_EQ(ZipArchiveWriter::AddFile(writer, source.name, ".\\work\\" + source.name), ZipOk) << source.name;
    ASSERT_EQ(ZipArchiveWriter::Close(writer), ZipOk);
}

// Each case runs with one thread (one deflate stream) and with the chunks of several.
class ZipAes : public ZipArchiveWriterWith {};

TEST_P(ZipAes, EveryFileEntryCarriesTheAe2FieldsAndFoldersStayPlain)
{
    testsupport::WorkingFolder folder;
    const std::vector<Source> sources = writeSources();
    pack(sources, "a.zip");

    std::string error;
    const ZipLayout layout = ZipLayout::read("a.zip", error);
    ASSERT_EQ(error, "");
    // One central record for each source, plus one for the Logs folder.
    ASSERT_EQ(layout.central.size(), sources.size() + 1);
    const CentralHeader* logs = layout.find("Logs/");
    ASSERT_NE(logs, nullptr);
    EXPECT_EQ(logs->method, 0);
    // Bit 0 of the flags is the encryption bit; a folder entry must carry neither it nor the AES
    // method.
    EXPECT_EQ(logs->flags & 1, 0);
    std::set<std::string> salts;
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const CentralHeader* central = layout.find(source.name);
        ASSERT_NE(central, nullptr);
        const LocalHeader local = layout.local(*central);
        // The expected extra field is a fixed prefix followed by the real method as two
        // little-endian bytes; both methods fit in the low byte, so the high byte is zero.
        const std::string field = std::string("\x01\x99\x07\x00\x02\x00" "AE\x03", 9)
            + static_cast<char>(source.realMethod) + '\0';
        // The local and the central header are checked alike, since a reader may trust either one.
        for (const auto& [method, flags, crc, extra, compressed] :
             {std::tuple{central->method, central->flags, central->crc, central->extra, central->compressedSize},
              std::tuple{local.method, local.flags, local.crc, local.extra, local.compressedSize}}) {
            EXPECT_EQ(method, 99);
            EXPECT_EQ(flags & 1, 1);
            // AE-2 leaves the CRC at zero; the authentication code alone checks the data.
            EXPECT_EQ(crc, 0u);
            EXPECT_NE(extra.find(field), std::string::npos);
            // The local sizes are final and equal to the central ones.
            EXPECT_EQ(compressed, central->compressedSize);
        }
        EXPECT_EQ(central->uncompressedSize, source.bytes.size());
        if (source.realMethod == 0) {
            // 28 = 16-byte salt + 2-byte password verifier + 10-byte authentication code, so the
            // stored 70000-byte file takes 70028 bytes.
            EXPECT_EQ(central->compressedSize, source.bytes.size() + 28);
        }
        // The data of an AES-256 entry begins with its 16-byte salt; the set keeps one copy of
        // each.
        salts.insert(layout.bytes.substr(local.dataOffset, 16));
    }
    // As many distinct salts as entries means no two entries share a salt.
    EXPECT_EQ(salts.size(), sources.size());
}

TEST_P(ZipAes, SevenZipAndBsdtarOpenTheArchiveByteForByteAndRefuseAWrongPassword)
{
    testsupport::WorkingFolder folder;
    const std::vector<Source> sources = writeSources();
    pack(sources, "a.zip");

    std::string output;
    // 7z t checks every entry, including its authentication code; then 7z unpacks into seven and
    // bsdtar into libarchive, so the outputs of the two readers do not mix.
    EXPECT_EQ(run("7z t -p" + quoted(Password) + " a.zip", output), 0) << output;
    EXPECT_EQ(run("7z x -y -p" + quoted(Password) + " -oseven a.zip", output), 0) << output;
    EXPECT_EQ(run("mkdir libarchive && cd libarchive && bsdtar -x --passphrase " + quoted(Password) + " -f ../a.zip",
                  output),
              0)
        << output;
    for (const char* reader : {"seven", "libarchive"}) {
        for (const Source& source : sources) {
            SCOPED_TRACE(std::string(reader) + " " + source.name);
            // EXPECT_TRUE with == keeps a failure from printing whole file contents.
            EXPECT_TRUE(folder.read(std::string(reader) + "/" + source.name) == source.bytes);
        }
    }

    // A wrong password must make both readers fail and must not yield the real bytes of any
    // non-empty file.
    EXPECT_NE(run("7z t -pwrong a.zip", output), 0) << output;
    EXPECT_NE(run("mkdir wrong && cd wrong && bsdtar -x --passphrase wrong -f ../a.zip", output), 0) << output;
    for (const Source& source : sources) {
        // An empty file is skipped, because its expected content is empty and nothing could tell a
        // failed extraction apart.
        if (!source.bytes.empty()) {
            EXPECT_NE(folder.read("wrong/" + source.name), source.bytes) << source.name;
        }
    }
}

TEST_P(ZipAes, AFlippedBitFailsTheEntrysAuthenticationCode)
{
    testsupport::WorkingFolder folder;
    const std::vector<Source> sources = writeSources();
    pack(sources, "a.zip");
    std::string error;
    const ZipLayout layout = ZipLayout::read("a.zip", error);
    ASSERT_EQ(error, "");

    // The stored entry: no CRC and no deflate stream stand guard, only the authentication code.
    for (const std::size_t into : {std::size_t{0}, std::size_t{40000}, std::size_t{69999}}) {
        SCOPED_TRACE(into);
        const LocalHeader local = layout.local(*layout.find("Logs/rotated.log.gz"));
        // Each case flips one bit in a fresh copy of the archive, so exactly one byte differs from
        // the written one.
        std::string bytes = layout.bytes;
        // 18 skips the 16-byte salt and the 2-byte password verifier, so the flip lands in the
        // encrypted file data.
        bytes[local.dataOffset + 18 + into] ^= 0x10;
        folder.write("flipped.zip", bytes);
        std::string output;
        EXPECT_NE(run("7z t -p" + quoted(Password) + " flipped.zip", output), 0) << output;
        // 7z must name the damaged entry but not the deflated log beside it, so the failure stays
        // with the entry whose bit changed.
        EXPECT_NE(output.find("Logs/rotated.log.gz"), std::string::npos) << output;
        EXPECT_EQ(output.find("Logs/trace.log"), std::string::npos) << output;
    }
}

// Runs each ZipAes case once for every value of ThreadCounts, named by threadCountName.
INSTANTIATE_TEST_SUITE_P(EveryThreadCount, ZipAes, ::testing::ValuesIn(ThreadCounts), threadCountName);

} // namespace
