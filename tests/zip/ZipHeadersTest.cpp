// The bytes the writer puts into an archive: headers, extra fields, times, attributes,
// encryption headers and data descriptors.
#include "zip/ZipArchiveWriter.h"

#include "TestClock.h"
#include "WorkingFolder.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace ziptest;
using Zip = ZipArchiveWriter;

namespace {

// Inflates raw deflate data (negative window bits: no zlib header or trailer) through a 64 KiB
// buffer until the stream ends. Any other end, such as truncated or corrupt input, gives a
// sentinel text that cannot equal real contents.
std::string inflateRaw(const std::string& compressed)
{
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    std::string plain;
    std::string buffer(65536, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    // inflate answers Z_OK while it makes progress; each round appends what it produced to plain.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        plain.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? plain : "<not a complete raw deflate stream>";
}

// Little-endian byte order, as ZIP stores numbers; for example, le32Bytes(0x08074B50) gives the
// bytes 50 4B 07 08.
std::string le16Bytes(std::uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32Bytes(std::uint32_t value)
{
    return le16Bytes(static_cast<std::uint16_t>(value)) + le16Bytes(static_cast<std::uint16_t>(value >> 16));
}

// The last-access time of a local header's extended timestamp (its second time): the source's own.
// Windows may move a file's access time when the writer opens it, so there it is the time the
// system reports then, no earlier than the one the source was given.
void expectAccessTime(const LocalHeader& local, std::time_t accessed)
{
    ASSERT_EQ(local.extra.size(), 17u);
    // Offset 9 skips the field's 4 bytes of id and size, its flags byte and the 4-byte
    // modification time.
    const auto recorded = static_cast<std::int32_t>(le32(local.extra, 9));
#ifdef _WIN32
    EXPECT_GE(recorded, static_cast<std::int32_t>(accessed));
#else
    EXPECT_EQ(recorded, static_cast<std::int32_t>(accessed));
#endif
}

// Clears the write bit for owner, group and others, leaving the read bits as they are.
void makeReadOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// An empty error means the archive parsed; the layout is returned even on failure, so the caller's
// own checks still report.
ZipLayout readLayout(const fs::path& archive)
{
    std::string error;
    ZipLayout layout = ZipLayout::read(archive, error);
    EXPECT_EQ(error, "");
    return layout;
}

// Packs a DOS date: the years since 1980 times 512 put the year in bits 9 and up, the month goes
// in bits 5 to 8 and the day in bits 0 to 4.
constexpr std::uint16_t dosDate(int year, int month, int day)
{
    return static_cast<std::uint16_t>((year - 1980) * 512 + month * 32 + day);
}

// DOS time keeps seconds in two-second steps: dosTime(10, 15, 31) = 20480 + 480 + 15 = 20975, so
// the odd second is dropped.
constexpr std::uint16_t dosTime(int hour, int minute, int second)
{
    return static_cast<std::uint16_t>(hour * 2048 + minute * 32 + second / 2);
}

// Sets TZ for the life of the object, so local-time conversions would show.
class TimeZone {
public:
    // Remembers the current TZ, if there is one, before replacing it; tzset makes the C library
    // read the new value.
    explicit TimeZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        setVariable("TZ", zone);
        ::tzset();
    }
    ~TimeZone()
    {
        // Puts back the saved value; when TZ was unset, m_previous is empty and that empty value
        // is what setVariable receives.
        setVariable("TZ", m_previous);
        ::tzset();
    }

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> m_previous;
};

} // namespace

TEST_P(ZipArchiveWriterWith, WritesFinalValuesIntoLocalHeadersWithoutPassword)
{
    testsupport::WorkingFolder folder;
    const std::time_t written = utc(2021, 6, 7, 10, 15, 31);
    const std::time_t accessed = utc(2022, 1, 2, 3, 4, 5);
    const std::string log = logText(100000, 1);
    const std::string packed = randomBytes(40000, 2);
    const std::string note = "read me, do not change me";
    writeSource("src/app.log", log, written, accessed);
    writeSource("src/Old.ZIP", packed, written, accessed);
    writeSource("src/locked.txt", note, written, accessed);
    // A read-only source, whose entry must get attributes of its own.
    makeReadOnly("src/locked.txt");

    // Without a password the writer knows each entry's CRC and sizes before its header, so the
    // local headers hold final values.
    Zip::Handle writer = Zip::Create("out.zip").handle;
    ASSERT_NE(writer, Zip::Handle::None);
    EXPECT_EQ(Zip::AddFolder(writer, "Logs"), ZipOk);
    EXPECT_EQ(Zip::AddFile(writer, "Logs\\app.log", "src\\app.log"), ZipOk);
    EXPECT_EQ(Zip::AddFile(writer, "Logs\\Old.ZIP", "src\\Old.ZIP"), ZipOk);
    EXPECT_EQ(Zip::AddFile(writer, "locked.txt", "src\\locked.txt"), ZipOk);
    EXPECT_EQ(Zip::Close(writer), ZipOk);
    // Close sets the handle back to None.
    EXPECT_EQ(writer, Zip::Handle::None);

    struct Expected {
        std::string name;
        std::uint16_t flags;
        std::uint16_t method;
        const std::string* content; // none for a folder
        std::uint32_t attributes;
    };
    // Entries in add order: the folder gains a trailing slash and backslashes become slashes.
    // Deflated entries carry flags 2, while the folder and the stored .ZIP carry none, and the
    // attribute values differ for the folder, the writable files and the read-only one.
    const Expected expected[] = {
        {"Logs/", 0, 0, nullptr, 0x41C00010},
        {"Logs/app.log", 2, 8, &log, 0x81800000},
        {"Logs/Old.ZIP", 0, 0, &packed, 0x81800000},
        {"locked.txt", 2, 8, &note, 0x81000001},
    };
    const ZipLayout layout = readLayout("out.zip");
    ASSERT_EQ(layout.central.size(), std::size(expected));
    // Without a password there is no data descriptor, so each local header starts where the
    // previous entry's data ends, and the first one at 0.
    std::size_t nextOffset = 0;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& want = expected[i];
        SCOPED_TRACE(want.name);
        const CentralHeader& central = layout.central[i];
        const LocalHeader local = layout.local(central);
        const std::uint32_t size = want.content ? static_cast<std::uint32_t>(want.content->size()) : 0;

        EXPECT_EQ(central.name, want.name);
        EXPECT_EQ(central.versionMadeBy, 0x0B17);
        EXPECT_EQ(central.versionNeeded, 20);
        EXPECT_EQ(central.flags, want.flags);
        EXPECT_EQ(central.method, want.method);
        // A folder has no content and a CRC of zero.
        EXPECT_EQ(central.crc, want.content ? crcOf(*want.content) : 0u);
        EXPECT_EQ(central.uncompressedSize, size);
        EXPECT_EQ(central.commentLength, 0);
        EXPECT_EQ(central.diskNumber, 0);
        EXPECT_EQ(central.internalAttributes, 0);
        EXPECT_EQ(central.externalAttributes, want.attributes);
        EXPECT_EQ(central.localHeaderOffset, nextOffset);
        // The central extended timestamp is 9 bytes and holds the modification time only; the
        // local one is 17 bytes, with 8 more bytes after it.
        ASSERT_EQ(central.extra.size(), 9u);
        EXPECT_EQ(central.extra.substr(0, 5), std::string("UT\x05\x00\x07", 5));

        EXPECT_EQ(local.signature, 0x04034B50u);
        EXPECT_EQ(local.versionNeeded, 20);
        EXPECT_EQ(local.flags, want.flags);
        EXPECT_EQ(local.method, want.method);
        EXPECT_EQ(local.dosTime, central.dosTime);
        EXPECT_EQ(local.dosDate, central.dosDate);
        EXPECT_EQ(local.crc, central.crc);
        EXPECT_EQ(local.compressedSize, central.compressedSize);
        EXPECT_EQ(local.uncompressedSize, central.uncompressedSize);
        EXPECT_EQ(local.name, want.name);
        ASSERT_EQ(local.extra.size(), 17u);
        EXPECT_EQ(local.extra.substr(0, 5), std::string("UT\x0D\x00\x07", 5));
        // Both headers carry the same modification time.
        EXPECT_EQ(local.extra.substr(5, 4), central.extra.substr(5, 4));

        const std::string data = layout.bytes.substr(local.dataOffset, central.compressedSize);
        if (want.content) {
            // The modification time is the source's last write, as 32-bit little-endian seconds.
            EXPECT_EQ(local.extra.substr(5, 4), le32Bytes(static_cast<std::uint32_t>(written)));
            expectAccessTime(local, accessed);
            // Deflated data must inflate to the content, and stored data must equal it byte for
            // byte.
            EXPECT_EQ(want.method == 8 ? inflateRaw(data) : data, *want.content);
        } else {
            EXPECT_EQ(central.compressedSize, 0u);
        }
        // No data descriptor: the next record follows the data directly.
        nextOffset = local.dataOffset + central.compressedSize;
    }
    EXPECT_EQ(layout.end.disk, 0);
    EXPECT_EQ(layout.end.centralDisk, 0);
    EXPECT_EQ(layout.end.entriesOnDisk, std::size(expected));
    EXPECT_EQ(layout.end.entries, std::size(expected));
    // The central directory starts right after the last entry's data.
    EXPECT_EQ(layout.end.centralOffset, nextOffset);
    EXPECT_EQ(layout.end.commentLength, 0);
}

TEST_P(ZipArchiveWriterWith, StoresNamesThatDenoteCompressedArchivesAndDeflatesTheRest)
{
    testsupport::WorkingFolder folder;
    // 5000 identical bytes deflate to far under 100 bytes, so the compressed size alone shows
    // which method was used.
    writeSource("source.txt", std::string(5000, 'a'), utc(2020, 1, 1, 0, 0, 0), utc(2020, 1, 1, 0, 0, 0));
    // Extensions match regardless of case, and only the name's final extension counts, so
    // dir.zip\file, z.gz.txt and trailingdot. are deflated; near misses such as .zipx and .7z are
    // deflated too.
    const struct {
        const char* name;
        std::uint16_t method;
    } cases[] = {
        {"a.Z", 0},          {"b.z", 0},           {"c.zip", 0},       {"D.ZIP", 0},     {"e.zoo", 0},
        {"f.Arc", 0},        {"g.lzh", 0},         {"h.ARJ", 0},       {"i.gz", 0},      {"j.TGZ", 0},
        {"noextension", 8},  {"dir.zip\\file", 8}, {"x.zipx", 8},      {"y.tar", 8},     {"z.gz.txt", 8},
        {"trailingdot.", 8}, {"k.7z", 8},
    };
    Zip::Handle writer = Zip::Create("out.zip").handle;
    for (const auto& entry : cases)
        EXPECT_EQ(Zip::AddFile(writer, entry.name, "source.txt"), ZipOk) << entry.name;
    ASSERT_EQ(Zip::Close(writer), ZipOk);

    const ZipLayout layout = readLayout("out.zip");
    ASSERT_EQ(layout.central.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(layout.central[i].method, cases[i].method);
        EXPECT_EQ(layout.local(layout.central[i]).method, cases[i].method);
        // Deflated entries carry flags 2, stored ones none.
        EXPECT_EQ(layout.central[i].flags, cases[i].method == 8 ? 2 : 0);
        if (cases[i].method == 0)
            EXPECT_EQ(layout.central[i].compressedSize, 5000u);
        else
            EXPECT_LT(layout.central[i].compressedSize, 100u);
    }
}

TEST_P(ZipArchiveWriterWith, TakesFileTimesFromTheLastWriteTimeWithoutLocalConversion)
{
    testsupport::WorkingFolder folder;
    // A POSIX TZ for a zone five and a half hours ahead of UTC, so any conversion to local time
    // would shift the minutes as well as the hours.
    const TimeZone india("IST-5:30");
    // Times outside the DOS range are clamped; the last DOS time has an even second because the
    // format counts in two-second steps.
    const struct {
        const char* label;
        std::time_t lastWrite;
        std::uint16_t date;
        std::uint16_t time;
    } cases[] = {
        {"10:15:31", utc(2021, 6, 7, 10, 15, 31), dosDate(2021, 6, 7), 10 * 2048 + 15 * 32 + 15},
        {"first day of DOS time", utc(1980, 1, 1, 0, 0, 0), dosDate(1980, 1, 1), 0},
        {"before 1980 is held at 1980", utc(1975, 3, 4, 5, 6, 7), dosDate(1980, 1, 1), 0},
        {"after 2107 is held at 2107", utc(2110, 5, 6, 7, 8, 9), dosDate(2107, 12, 31), dosTime(23, 59, 58)},
    };
    Zip::Handle writer = Zip::Create("out.zip").handle;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        // The same time serves as both last write and access, so the access check can use it too.
        writeSource(name, "x", cases[i].lastWrite, cases[i].lastWrite);
        EXPECT_EQ(Zip::AddFile(writer, name, name), ZipOk);
    }
    ASSERT_EQ(Zip::Close(writer), ZipOk);

    const ZipLayout layout = readLayout("out.zip");
    ASSERT_EQ(layout.central.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        const CentralHeader& central = layout.central[i];
        EXPECT_EQ(central.dosDate, cases[i].date);
        EXPECT_EQ(central.dosTime, cases[i].time);
        // The extended timestamp keeps the real time, also outside the DOS span.
        EXPECT_EQ(central.extra.substr(5), le32Bytes(static_cast<std::uint32_t>(cases[i].lastWrite)));
        EXPECT_EQ(layout.local(central).extra.substr(5, 4), le32Bytes(static_cast<std::uint32_t>(cases[i].lastWrite)));
        expectAccessTime(layout.local(central), cases[i].lastWrite);
    }
}

TEST_P(ZipArchiveWriterWith, FolderEntriesTakeTheLocalTimeAndOneTrailingSlash)
{
    testsupport::WorkingFolder folder;
    // The fixed local time that the folder entries must show.
    const testsupport::TestClock clock({2006, 11, 16, 8, 35, 42});
    Zip::Handle writer = Zip::Create("out.zip").handle;
    EXPECT_EQ(Zip::AddFolder(writer, "CoreLogs"), ZipOk);
    // Three spellings: no separator, backslashes with a trailing one, and slashes with a trailing
    // one; each entry must end in exactly one slash.
    EXPECT_EQ(Zip::AddFolder(writer, "CoreLogs\\Logs\\"), ZipOk);
    EXPECT_EQ(Zip::AddFolder(writer, "CoreLogs/Logs/App/"), ZipOk);
    ASSERT_EQ(Zip::Close(writer), ZipOk);

    const ZipLayout layout = readLayout("out.zip");
    const char* names[] = {"CoreLogs/", "CoreLogs/Logs/", "CoreLogs/Logs/App/"};
    ASSERT_EQ(layout.central.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        const CentralHeader& central = layout.central[i];
        EXPECT_EQ(central.name, names[i]);
        EXPECT_EQ(central.dosDate, dosDate(2006, 11, 16));
        EXPECT_EQ(central.dosTime, dosTime(8, 35, 42));
        // The same folder attributes as in the first test, whatever the spelling.
        EXPECT_EQ(central.externalAttributes, 0x41C00010u);
        EXPECT_EQ(central.method, 0);
        EXPECT_EQ(central.flags, 0);
        EXPECT_EQ(central.compressedSize, 0u);
        EXPECT_EQ(central.uncompressedSize, 0u);
    }
}

TEST_P(ZipArchiveWriterWith, EncryptsFileEntriesBehindAHeaderAndDescribesThemAfterTheirData)
{
    testsupport::WorkingFolder folder;
    const std::string password = "pass word!";
    const std::string log = logText(70000, 3);
    const std::string packed = randomBytes(20000, 4);
    writeSource("src/a.log", log, utc(2021, 6, 7, 10, 15, 31), utc(2021, 6, 7, 10, 15, 31));
    writeSource("src/b.gz", packed, utc(2021, 6, 7, 10, 15, 31), utc(2021, 6, 7, 10, 15, 31));

    // The checks below expect traditional encryption: a 12-byte header before the data, read back
    // with decrypt.
    Zip::Handle writer = Zip::Create("out.zip", password).handle;
    EXPECT_EQ(Zip::AddFolder(writer, "Dir"), ZipOk);
    EXPECT_EQ(Zip::AddFile(writer, "Dir\\a.log", "src\\a.log"), ZipOk);
    EXPECT_EQ(Zip::AddFile(writer, "Dir\\b.gz", "src\\b.gz"), ZipOk);
    ASSERT_EQ(Zip::Close(writer), ZipOk);

    const ZipLayout layout = readLayout("out.zip");
    ASSERT_EQ(layout.central.size(), 3u);

    {
        SCOPED_TRACE("a folder stays unencrypted");
        const CentralHeader& central = layout.central[0];
        const LocalHeader local = layout.local(central);
        EXPECT_EQ(central.flags, 0);
        EXPECT_EQ(local.flags, 0);
        EXPECT_EQ(central.compressedSize, 0u);
        // A folder's data is empty and has no descriptor, so the next local header follows its
        // header directly.
        EXPECT_EQ(local.dataOffset, layout.central[1].localHeaderOffset);
    }

    const struct {
        const char* label;
        const std::string* content;
        std::uint16_t method;
        // What the local header states before the data: 0 for deflated data, whose size is not yet
        // known, and the size plus the 12-byte header for stored data.
        std::uint32_t announcedCompressedSize;
    } files[] = {
        {"deflated", &log, 8, 0},
        {"stored", &packed, 0, static_cast<std::uint32_t>(packed.size() + 12)},
    };
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].label);
        const CentralHeader& central = layout.central[i + 1];
        const LocalHeader local = layout.local(central);
        const std::string& content = *files[i].content;

        // Flags 9 is the encryption bit 0 plus bit 3, which says that a data descriptor follows
        // the data.
        EXPECT_EQ(local.flags, 9);
        EXPECT_EQ(central.flags, 9);
        EXPECT_EQ(local.method, files[i].method);
        EXPECT_EQ(central.method, files[i].method);
        // The local CRC is left at zero for the descriptor and the central record to carry; the
        // uncompressed size is known up front.
        EXPECT_EQ(local.crc, 0u);
        EXPECT_EQ(local.compressedSize, files[i].announcedCompressedSize);
        EXPECT_EQ(local.uncompressedSize, content.size());
        EXPECT_EQ(central.crc, crcOf(content));
        EXPECT_EQ(central.uncompressedSize, content.size());

        // The compressed size counts the 12-byte encryption header; the descriptor follows.
        const std::size_t descriptorOffset = local.dataOffset + central.compressedSize;
        EXPECT_EQ(layout.bytes.substr(descriptorOffset, 16),
                  le32Bytes(0x08074B50) + le32Bytes(central.crc) + le32Bytes(central.compressedSize)
                      + le32Bytes(central.uncompressedSize));
        const std::size_t next = i + 2 < layout.central.size() ? layout.central[i + 2].localHeaderOffset
                                                               : layout.end.centralOffset;
        // The descriptor is the last thing before the next local header, or before the central
        // directory after the last entry.
        EXPECT_EQ(descriptorOffset + 16, next);

        const std::string plain = decrypt(password, layout.bytes.substr(local.dataOffset, central.compressedSize));
        ASSERT_GE(plain.size(), 12u);
        // The last header byte is the check byte, the high byte of the DOS time when a descriptor
        // is used.
        EXPECT_EQ(static_cast<unsigned char>(plain[11]), central.dosTime >> 8);
        EXPECT_EQ(files[i].method == 8 ? inflateRaw(plain.substr(12)) : plain.substr(12), content);
    }
}

TEST_P(ZipArchiveWriterWith, EncryptionHeadersAreNeverRepeated)
{
    testsupport::WorkingFolder folder;
    writeSource("same.txt", "the same bytes", utc(2021, 6, 7, 10, 15, 31), utc(2021, 6, 7, 10, 15, 31));
    // Collects the first 11 decrypted header bytes of each entry: two entries in each of two
    // archives.
    std::vector<std::string> headers;
    for (const char* archive : {"first.zip", "second.zip"}) {
        Zip::Handle writer = Zip::Create(archive, "pw").handle;
        EXPECT_EQ(Zip::AddFile(writer, "a.txt", "same.txt"), ZipOk);
        EXPECT_EQ(Zip::AddFile(writer, "b.txt", "same.txt"), ZipOk);
        ASSERT_EQ(Zip::Close(writer), ZipOk);
        const ZipLayout layout = readLayout(archive);
        // The 12th byte is left out because it is the check byte, taken from the time and equal
        // for every entry here.
        for (const CentralHeader& central : layout.central)
            headers.push_back(decrypt("pw", layout.bytes.substr(layout.local(central).dataOffset, 12)).substr(0, 11));
    }
    ASSERT_EQ(headers.size(), 4u);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        // A header of all zeros would mean its bytes were never filled.
        EXPECT_NE(headers[i], std::string(11, '\0'));
        for (std::size_t j = i + 1; j < headers.size(); ++j)
            EXPECT_NE(headers[i], headers[j]) << i << " and " << j;
    }
}

TEST_P(ZipArchiveWriterWith, AnArchiveWithoutEntriesIsTheEndRecordAlone)
{
    testsupport::WorkingFolder folder;
    for (const char* password : {"", "secret"}) {
        SCOPED_TRACE(password);
        Zip::Handle writer = Zip::Create("empty.zip", password).handle;
        ASSERT_EQ(Zip::Close(writer), ZipOk);
        // 22 bytes: the end-record signature and 18 zero bytes, since there is no entry, central
        // directory or comment; a password changes nothing when nothing is encrypted.
        EXPECT_EQ(folder.read("empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    }
}

// The writer's tests of every file of this program run for each thread count.
INSTANTIATE_TEST_SUITE_P(EveryThreadCount, ZipArchiveWriterWith, ::testing::ValuesIn(ThreadCounts), threadCountName);
