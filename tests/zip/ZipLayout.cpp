/*
 * Parses a zip archive held wholly in memory so the tests can check it. read loads the file and
 * requires the end record to fill the last 22 bytes. It then walks the central directory from the
 * offset that record gives, requiring each header to follow the last and the directory to end
 * exactly at the record. local reads an entry's local header on demand from the same bytes, find
 * looks entries up by name, and decrypt undoes the traditional zip cipher with zlib's CRC table.
 * Every field goes through le16 and le32, so an offset past the loaded bytes throws
 * std::out_of_range from std::string::at.
 */
#include "ZipLayout.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace ziptest {

// Little-endian pair read through at(): bytes 0x34 then 0x12 at offset give 0x1234.
std::uint16_t le16(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(offset))
                                      | static_cast<unsigned char>(bytes.at(offset + 1)) << 8);
}

// Two little-endian halves, low half first: bytes 78 56 34 12 give 0x12345678.
std::uint32_t le32(const std::string& bytes, std::size_t offset)
{
    return le16(bytes, offset) | static_cast<std::uint32_t>(le16(bytes, offset + 2)) << 16;
}

ZipLayout ZipLayout::read(const std::filesystem::path& archive, std::string& error)
{
    ZipLayout layout;
    // A file that cannot be opened leaves bytes empty, which the size check below reports as a
    // missing end record.
    std::ifstream in(archive, std::ios::binary);
    layout.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    error.clear();
    const std::string& bytes = layout.bytes;
    // The record is looked for only in the last 22 bytes, so an archive ending in a comment is
    // refused here; on this error central stays empty.
    if (bytes.size() < 22 || le32(bytes, bytes.size() - 22) != 0x06054B50) {
        error = "no end record at the end of the file";
        return layout;
    }
    const std::size_t endOffset = bytes.size() - 22;
    EndRecord& end = layout.end;
    end.disk = le16(bytes, endOffset + 4);
    end.centralDisk = le16(bytes, endOffset + 6);
    end.entriesOnDisk = le16(bytes, endOffset + 8);
    end.entries = le16(bytes, endOffset + 10);
    end.centralSize = le32(bytes, endOffset + 12);
    end.centralOffset = le32(bytes, endOffset + 16);
    end.commentLength = le16(bytes, endOffset + 20);
    // Widening to size_t keeps the sum from wrapping in 32 bits. Example: a directory at 126 of
    // 120 bytes must end at 246, where the end record starts.
    if (std::size_t{end.centralOffset} + end.centralSize != endOffset) {
        error = "the central directory does not end at the end record";
        return layout;
    }
    std::size_t offset = end.centralOffset;
    for (unsigned i = 0; i < end.entries; ++i) {
        // The fixed part of a central header is 46 bytes; requiring it before the end record keeps
        // the field reads below inside the directory.
        if (offset + 46 > endOffset || le32(bytes, offset) != 0x02014B50) {
            error = "central header " + std::to_string(i) + " missing";
            return layout;
        }
        CentralHeader entry;
        entry.versionMadeBy = le16(bytes, offset + 4);
        entry.versionNeeded = le16(bytes, offset + 6);
        entry.flags = le16(bytes, offset + 8);
        entry.method = le16(bytes, offset + 10);
        entry.dosTime = le16(bytes, offset + 12);
        entry.dosDate = le16(bytes, offset + 14);
        entry.crc = le32(bytes, offset + 16);
        entry.compressedSize = le32(bytes, offset + 20);
        entry.uncompressedSize = le32(bytes, offset + 24);
        const std::uint16_t nameLength = le16(bytes, offset + 28);
        const std::uint16_t extraLength = le16(bytes, offset + 30);
        entry.commentLength = le16(bytes, offset + 32);
        entry.diskNumber = le16(bytes, offset + 34);
        entry.internalAttributes = le16(bytes, offset + 36);
        entry.externalAttributes = le32(bytes, offset + 38);
        entry.localHeaderOffset = le32(bytes, offset + 42);
        entry.name = bytes.substr(offset + 46, nameLength);
        entry.extra = bytes.substr(offset + 46 + nameLength, extraLength);
        // The entry comment is skipped, not stored; offset lands on the next header only if the
        // name, extra and comment lengths are all right.
        offset += 46 + nameLength + extraLength + entry.commentLength;
        layout.central.push_back(entry);
    }
    // Headers read so far stay in central even when this error is set, so callers check error
    // before trusting them.
    if (offset != endOffset)
        error = "the central directory holds more than its entries";
    return layout;
}

LocalHeader ZipLayout::local(const CentralHeader& entry) const
{
    LocalHeader header;
    // The signature is stored, not checked, so the caller can compare it. The fixed part is 30
    // bytes: a header at 0 named a.txt with no extra gives dataOffset 35.
    const std::size_t offset = entry.localHeaderOffset;
    header.signature = le32(bytes, offset);
    header.versionNeeded = le16(bytes, offset + 4);
    header.flags = le16(bytes, offset + 6);
    header.method = le16(bytes, offset + 8);
    header.dosTime = le16(bytes, offset + 10);
    header.dosDate = le16(bytes, offset + 12);
    header.crc = le32(bytes, offset + 14);
    header.compressedSize = le32(bytes, offset + 18);
    header.uncompressedSize = le32(bytes, offset + 22);
    const std::uint16_t nameLength = le16(bytes, offset + 26);
    const std::uint16_t extraLength = le16(bytes, offset + 28);
    header.name = bytes.substr(offset + 30, nameLength);
    header.extra = bytes.substr(offset + 30 + nameLength, extraLength);
    header.dataOffset = offset + 30 + nameLength + extraLength;
    return header;
}

// Linear scan that returns the first entry with that name; the pointer points into central and
// holds only while central is unchanged.
const CentralHeader* ZipLayout::find(const std::string& name) const
{
    for (const CentralHeader& entry : central) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

std::string decrypt(const std::string& password, const std::string& bytes)
{
    const z_crc_t* table = get_crc_table();
    std::uint32_t keys[3] = {305419896, 591751049, 878082192};
    // Mixes one byte into the three keys: keys[0] and keys[2] go through the CRC table, and
    // keys[1] through a multiply and add fed by keys[0]'s low byte.
    const auto update = [&](unsigned char c) {
        keys[0] = table[(keys[0] ^ c) & 0xFF] ^ (keys[0] >> 8);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813 + 1;
        keys[2] = table[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
    };
    // The password only primes the keys and produces no output.
    for (const char c : password)
        update(static_cast<unsigned char>(c));
    std::string plain;
    // One output byte per input byte. The keys advance with the decrypted byte, so input must
    // start at the first encrypted byte and run in order.
    for (const char c : bytes) {
        // The keystream byte comes from the low 16 bits of keys[2], with bit 1 forced on.
        const std::uint32_t temp = (keys[2] | 2) & 0xFFFF;
        const auto value = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ ((temp * (temp ^ 1)) >> 8));
        update(value);
        plain += static_cast<char>(value);
    }
    return plain;
}

} // namespace ziptest
