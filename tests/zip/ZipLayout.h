// The tests' own reading of an archive: its end record, central directory and local headers
// taken byte by byte, and the traditional decryption, written out independently of the writer.
// Used by the writer's tests and by its fuzzer, so it needs nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ziptest {

std::uint16_t le16(const std::string& bytes, std::size_t offset);
std::uint32_t le32(const std::string& bytes, std::size_t offset);

struct LocalHeader {
    std::uint32_t signature = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::string name;
    std::string extra;
    std::size_t dataOffset = 0; // first byte after the header
};

struct CentralHeader {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t diskNumber = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
    std::string name;
    std::string extra;
};

struct EndRecord {
    std::uint16_t disk = 0;
    std::uint16_t centralDisk = 0;
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t entries = 0;
    std::uint32_t centralSize = 0;
    std::uint32_t centralOffset = 0;
    std::uint16_t commentLength = 0;
};

// An archive read by its end record and central directory, with its local headers on demand.
struct ZipLayout {
    std::string bytes;
    EndRecord end;
    std::vector<CentralHeader> central;

    // Reads the archive file; an empty error when its records are where they say they are.
    static ZipLayout read(const std::filesystem::path& archive, std::string& error);

    LocalHeader local(const CentralHeader& entry) const;
    const CentralHeader* find(const std::string& name) const;
};

// The traditional zip decryption, written out independently of the writer.
std::string decrypt(const std::string& password, const std::string& bytes);

} // namespace ziptest
