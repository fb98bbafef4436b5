// Writes an archive of arbitrary entries (names, sizes, contents, times, announced or not) with
// an arbitrary password and encryption on one to four threads, then reads it back with the
// tests' own reader: every add must give the result its name calls for, and every kept entry's
// headers and contents must be what was added.
#include "ZipLayout.h"

#include "platform/Crypto.h"
#include "zip/ZipArchiveWriter.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ziptest;

namespace {

// Longest stored name an add accepts. A folder's stored name counts its added slash, so a
// 259-character folder name typed without one becomes 260 and must be refused.
constexpr std::size_t MaxNameLength = 259;
// External attributes every folder's central header must carry; WritableFileAttributes is the same
// check for every file.
constexpr std::uint32_t FolderAttributes = 0x41C00010;
constexpr std::uint32_t WritableFileAttributes = 0x81800000;

// A failed expectation aborts, which the fuzzing engine reports as a crash for this input.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What one successful add must leave in the archive. The two times are the seconds set on the
// source file and stay 0 for folders.
struct Added {
    std::string name;     // as stored
    bool folder = false;
    std::string content;
    std::int64_t lastWrite = 0;
    std::int64_t lastAccess = 0;
};

// Decides from the name alone whether the writer must store an entry rather than deflate it, using
// the text from the last dot on. Example: "logs.TGZ" gives ".tgz" and is stored, "a.zip.log" gives
// ".log" and is deflated, and a name without a dot is deflated.
bool storedByName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    // Only A to Z are lowered, by adding 32; every other byte, non-ASCII ones included, passes
    // unchanged.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const char* known : {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"}) {
        if (extension == known)
            return true;
    }
    return false;
}

// zlib CRC-32 of the whole string, started from 0, as the headers record it.
std::uint32_t crcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Inflates raw deflate data, which has no zlib header or trailer (hence the negative window bits),
// in a single call. The buffer has one byte more than expected, so data that inflates to too much
// still shows a longer result and fails the caller's comparison.
std::string inflated(const std::string& compressed, std::size_t expectedSize)
{
    z_stream stream{};
    check(inflateInit2(&stream, -MAX_WBITS) == Z_OK);
    std::string output(expectedSize + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int status = inflate(&stream, Z_FINISH);
    // The stream ends exactly where the entry's data end.
    check(status == Z_STREAM_END && stream.avail_in == 0);
    // Keeps only the bytes inflate actually wrote.
    output.resize(output.size() - stream.avail_out);
    inflateEnd(&stream);
    return output;
}

// The DOS fields of a time in UTC (of 1970 to 2106 here); times before 1980 are held at its start.
void expectDosTime(const CentralHeader& entry, std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    check(gmtime_r(&time, &parts) != nullptr);
    // Before 1980 only midnight of 1 January 1980 is accepted: year 0, month 1, day 1.
    if (parts.tm_year + 1900 < 1980) {
        check(entry.dosDate == 1 * 32 + 1 && entry.dosTime == 0);
        return;
    }
    // Example: 15 March 2000 at 13:45:31 gives date 20*512+3*32+15 = 10351 and time
    // 13*2048+45*32+15 = 28079; the seconds are halved.
    check(entry.dosDate == (parts.tm_year - 80) * 512 + (parts.tm_mon + 1) * 32 + parts.tm_mday);
    check(entry.dosTime == parts.tm_hour * 2048 + parts.tm_min * 32 + parts.tm_sec / 2);
}

// The AE-2 data: salt, password verifier, encrypted data, authentication code. Returns the
// compressed or stored bytes.
std::string aesData(const std::string& password, const std::string& data)
{
    // The smallest valid data: a 16-byte salt, a 2-byte verifier and a 10-byte code around an
    // empty payload.
    check(data.size() >= 16 + 2 + 10);
    const auto* salt = reinterpret_cast<const unsigned char*>(data.data());
    std::array<unsigned char, 66> keys{};
    // 1000 PBKDF2-SHA1 rounds over the salt give 66 bytes: 32 for the AES key, 32 for the HMAC key
    // and 2 that must equal the stored verifier.
    check(platform::deriveKeyPbkdf2Sha1(password, salt, 16, 1000, keys.data(), keys.size()));
    check(data.compare(16, 2, reinterpret_cast<const char*>(keys.data() + 64), 2) == 0);
    // Everything between the verifier and the 10-byte code, so 28 bytes shorter than the data.
    std::string payload = data.substr(18, data.size() - 28);
    // Counter mode undoes itself; encrypting the plain bytes again gives the code to compare.
    platform::AesCtrHmacSha1 decryption;
    check(decryption.begin(keys.data(), keys.data() + 32));
    check(decryption.encrypt(reinterpret_cast<unsigned char*>(payload.data()), payload.size()));
    std::string again = payload;
    platform::AesCtrHmacSha1 encryption;
    check(encryption.begin(keys.data(), keys.data() + 32));
    check(encryption.encrypt(reinterpret_cast<unsigned char*>(again.data()), again.size()));
    unsigned char mac[platform::AesCtrHmacSha1::MacSize];
    check(encryption.finish(mac));
    // The re-encrypted bytes must equal the stored ones, so the code matches what lies in the
    // archive; only its first 10 bytes are stored.
    check(again == data.substr(18, data.size() - 28));
    check(data.compare(data.size() - 10, 10, reinterpret_cast<const char*>(mac), 10) == 0);
    return payload;
}

// Checks one file entry in one of three shapes chosen by the encryption: AES with method 99 and
// CRC 0, traditional with a data descriptor after the data, or plain with matching headers. In
// every shape the unwrapped bytes must equal the content, directly if stored by name, otherwise
// after inflating.
void checkFile(const ZipLayout& layout, const CentralHeader& central, const Added& added, const std::string& password,
               bool aes)
{
    const LocalHeader local = layout.local(central);
    const bool stored = storedByName(added.name);
    const bool encrypted = !password.empty();
    check(central.uncompressedSize == added.content.size());
    check(central.externalAttributes == WritableFileAttributes);
    expectDosTime(central, added.lastWrite);
    // The central extra holds the last write time at offset 5 in 9 bytes, and the local extra adds
    // the last access time at offset 9 in 17 bytes. AES adds an 11-byte 0x9901 field to each,
    // giving 20 and 28.
    check(central.extra.size() == (aes ? 20u : 9u));
    check(le32(central.extra, 5) == static_cast<std::uint32_t>(added.lastWrite));
    check(local.extra.size() == (aes ? 28u : 17u));
    check(le32(local.extra, 5) == static_cast<std::uint32_t>(added.lastWrite));
    check(le32(local.extra, 9) == static_cast<std::uint32_t>(added.lastAccess));
    check(local.dosTime == central.dosTime && local.dosDate == central.dosDate);

    // substr stops at the end of the archive, so the size check catches data claimed past it.
    const std::string data = layout.bytes.substr(local.dataOffset, central.compressedSize);
    check(data.size() == central.compressedSize);
    std::string packed;
    if (aes) {
        check(central.method == 99 && central.crc == 0);
        check(central.flags == (stored ? 1 : 3));
        // The 0x9901 field: vendor version 2, "AE", strength 3, the real method.
        check(central.extra.substr(9) == local.extra.substr(17));
        check(le16(central.extra, 9) == 0x9901 && le16(central.extra, 11) == 7 && le16(central.extra, 13) == 2);
        check(central.extra.substr(15, 3) == "AE\x03" && le16(central.extra, 18) == (stored ? 0 : 8));
        check(local.flags == central.flags && local.method == 99 && local.crc == 0);
        check(local.compressedSize == central.compressedSize && local.uncompressedSize == central.uncompressedSize);
        packed = aesData(password, data);
    } else if (encrypted) {
        // Value 9 adds the descriptor bit to the encryption bit: the CRC and sizes follow the
        // data, which is why the local header holds CRC 0.
        check(central.flags == 9 && central.method == (stored ? 0 : 8));
        check(central.crc == crcOf(added.content));
        // The first header stays as written; the descriptor after the data has the final values.
        check(local.flags == 9 && local.crc == 0);
        // A stored entry's size is known before writing (content plus the 12-byte encryption
        // header), a deflated one's only afterwards, so its local header holds 0.
        check(local.compressedSize == (stored ? central.compressedSize : 0));
        const std::size_t descriptor = local.dataOffset + central.compressedSize;
        check(le32(layout.bytes, descriptor) == 0x08074B50);
        check(le32(layout.bytes, descriptor + 4) == central.crc);
        check(le32(layout.bytes, descriptor + 8) == central.compressedSize);
        check(le32(layout.bytes, descriptor + 12) == central.uncompressedSize);
        const std::string plain = decrypt(password, data);
        // The last of the 12 decrypted header bytes is the check byte; with a descriptor it is the
        // high byte of the DOS time.
        check(plain.size() >= 12 && static_cast<unsigned char>(plain[11]) == central.dosTime >> 8);
        packed = plain.substr(12);
    } else {
        // Without encryption there is no descriptor, so the local and central headers agree field
        // for field.
        check(central.flags == (stored ? 0 : 2) && central.method == (stored ? 0 : 8));
        check(central.crc == crcOf(added.content));
        check(local.flags == central.flags && local.method == central.method && local.crc == central.crc);
        check(local.compressedSize == central.compressedSize && local.uncompressedSize == central.uncompressedSize);
        packed = data;
    }
    check((stored ? packed : inflated(packed, added.content.size())) == added.content);
}

// Folders carry no data, flags, method or CRC; names and signatures are checked by the caller.
void checkFolder(const ZipLayout& layout, const CentralHeader& central)
{
    const LocalHeader local = layout.local(central);
    check(central.flags == 0 && central.method == 0 && central.crc == 0);
    check(central.compressedSize == 0 && central.uncompressedSize == 0);
    check(central.externalAttributes == FolderAttributes);
    check(local.flags == 0 && local.method == 0 && local.compressedSize == 0);
}

// Contents that exercise the chunks: bytes taken from the input, or a long run of a pattern
// across several chunks.
std::string content(FuzzedDataProvider& input)
{
    if (input.ConsumeBool())
        return input.ConsumeRandomLengthString(4096);
    const std::size_t size = input.ConsumeIntegralInRange<std::size_t>(0, 300000);
    const std::string pattern = input.ConsumeRandomLengthString(64);
    std::string bytes(size, 'x');
    // Each 50000-byte block adds its block number to the pattern byte, so blocks differ: byte
    // 120000 is pattern[120000 % n] + 2. An empty pattern leaves all 'x'.
    for (std::size_t i = 0; !pattern.empty() && i < size; ++i)
        bytes[i] = static_cast<char>(pattern[i % pattern.size()] + static_cast<char>(i / 50000));
    return bytes;
}

// Made once per process by mkdtemp, which fills in XXXXXX in place. Every run reuses it,
// overwriting the source files and the archive.
const fs::path& workFolder()
{
    static const fs::path folder = [] {
        std::string path = (fs::temp_directory_path() / "ZipWriterFuzzer.XXXXXX").string();
        check(::mkdtemp(path.data()) != nullptr);
        return fs::path(path);
    }();
    return folder;
}

// "/tmp/a/b" becomes "C:\tmp\a\b", the form in which paths are handed to the writer.
std::string windowsPath(const fs::path& path)
{
    std::string text = "C:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

} // namespace

// The order of the Consume calls below fixes how the input bytes map to choices; reordering them
// changes what every saved input means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const fs::path& folder = workFolder();
    ::setenv("MORVANE_ZIP_THREADS", std::to_string(input.ConsumeIntegralInRange(1, 4)).c_str(), 1);
    const std::string password = input.ConsumeBool() ? input.ConsumeRandomLengthString(24) : std::string();
    // AES needs a password; an empty password means no encryption, and checkFile then expects
    // plain entries.
    const bool aes = !password.empty() && input.ConsumeBool();
    // How many entries ahead of the current add get announced before it.
    const std::size_t ahead = input.ConsumeIntegralInRange<std::size_t>(0, 8);

    struct Planned {
        std::string name;
        std::string source;
        Added added;
        ZipResult expected = ZipOk;
    };
    std::vector<Planned> plan(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::size_t i = 0; i < plan.size(); ++i) {
        Planned& entry = plan[i];
        entry.added.folder = input.ConsumeIntegralInRange(0, 4) == 0;
        entry.name = input.ConsumeRandomLengthString(300);
        if (input.ConsumeBool())
            entry.name += input.PickValueInArray({".gz", ".ZIP", ".log", "\\", "/x.tgz"});
        // Example: a file named "a\\b" is stored as "a/b", a folder "logs" as "logs/".
        entry.added.name = entry.name;
        std::replace(entry.added.name.begin(), entry.added.name.end(), '\\', '/');
        if (entry.added.folder && (entry.added.name.empty() || entry.added.name.back() != '/'))
            entry.added.name += '/';
        // An empty typed name is refused even for a folder, whose stored name would be "/".
        if (entry.name.empty() || entry.added.name.size() > MaxNameLength)
            entry.expected = ZipBadArguments;
        // Folders take no source, content or times, and consume no more input.
        if (entry.added.folder)
            continue;
        const fs::path source = folder / ("source" + std::to_string(i));
        entry.source = windowsPath(source);
        entry.added.content = content(input);
        entry.added.lastWrite = input.ConsumeIntegralInRange<std::int64_t>(0, 0xFFFFFFFF);
        entry.added.lastAccess = input.ConsumeIntegralInRange<std::int64_t>(0, 0xFFFFFFFF);
        std::ofstream(source, std::ios::binary | std::ios::trunc) << entry.added.content;
        // utimensat takes the access time first and the modification time second; with nanoseconds
        // 0 the seconds compare exactly.
        const struct timespec times[2] = {{static_cast<time_t>(entry.added.lastAccess), 0},
                                          {static_cast<time_t>(entry.added.lastWrite), 0}};
        check(::utimensat(AT_FDCWD, source.c_str(), times, 0) == 0);
    }

    const fs::path archive = folder / "out.zip";
    auto created = ZipArchiveWriter::Create(windowsPath(archive), password,
                                            aes ? ZipEncryption::Aes256 : ZipEncryption::Traditional);
    check(created.result == ZipOk);
    std::vector<const Added*> kept;
    std::size_t announced = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // Example with ahead 3: before add 0 entries 0 to 2 are announced, before add 1 entry 3,
        // and so on. With ahead 0 nothing is announced.
        for (; announced < plan.size() && announced < i + ahead; ++announced) {
            if (!plan[announced].added.folder)
                ZipArchiveWriter::Announce(created.handle, plan[announced].name, plan[announced].source);
        }
        const Planned& entry = plan[i];
        const ZipResult result = entry.added.folder ? ZipArchiveWriter::AddFolder(created.handle, entry.name)
                                                    : ZipArchiveWriter::AddFile(created.handle, entry.name, entry.source);
        check(result == entry.expected);
        // kept points into plan, which is not resized after this point.
        if (result == ZipOk)
            kept.push_back(&entry.added);
    }
    check(ZipArchiveWriter::Close(created.handle) == ZipOk);

    std::string error;
    const ZipLayout layout = ZipLayout::read(archive, error);
    check(error.empty());
    // Central headers must appear in add order, one for each successful add.
    check(layout.central.size() == kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const CentralHeader& central = layout.central[i];
        const Added& added = *kept[i];
        check(central.name == added.name && layout.local(central).name == added.name);
        // 0x04034B50 is the local header signature of the ZIP format.
        check(layout.local(central).signature == 0x04034B50 && central.versionNeeded == 20);
        if (added.folder)
            checkFolder(layout, central);
        else
            checkFile(layout, central, added, password, aes);
    }
    return 0;
}
