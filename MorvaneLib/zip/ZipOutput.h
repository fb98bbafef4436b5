// Where the archive writer puts an archive's bytes: a device that takes writes at its position,
// moves to an offset and cuts itself short, and the archive file that is the device the library
// uses. Another device (one that fails on demand, say) can be handed to the writer instead.
//
// Writes return how many bytes the device took, fewer than asked meaning the write failed after
// that many; every other operation returns whether it succeeded. Nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ZipOutput {
public:
    virtual ~ZipOutput() = default;

    virtual std::size_t write(const void* data, std::size_t size) = 0;
    // Positions the device at an offset from its start.
    virtual bool seek(std::uint64_t offset) = 0;
    // Cuts the device to the given size; its position is left where it was.
    virtual bool truncate(std::uint64_t size) = 0;
    // False when earlier writes did not reach their destination. Closing twice succeeds.
    virtual bool close() = 0;
};

// Creates (or truncates) the archive file at a Windows path text, readable and writable by its
// owner only; null when it cannot be created.
std::unique_ptr<ZipOutput> createZipFile(const std::string& archivePath);
