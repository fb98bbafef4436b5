// The key stream of the counter mode AES-encrypted zip entries use, apart from the cipher
// itself: a 16-byte little-endian counter that starts at 1 for an entry's first block, 256
// counter blocks turned into key stream at a time, and that stream combined with the bytes in
// order. Each back-end derives its cipher state from it and encrypts the counter blocks with
// its own crypto library (AES in ECB mode over whole blocks); a failure there fails apply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

class CounterKeyStream {
public:
    static constexpr std::size_t BlockSize = 16;
    static constexpr std::size_t StreamBlocks = 256;
    using Blocks = std::array<unsigned char, BlockSize * StreamBlocks>;

    CounterKeyStream() = default;
    virtual ~CounterKeyStream() = default;
    CounterKeyStream(const CounterKeyStream&) = delete;
    CounterKeyStream& operator=(const CounterKeyStream&) = delete;

    // Combines the bytes in place with the next size bytes of key stream.
    bool apply(unsigned char* bytes, std::size_t size);

protected:
    // Encrypts the counter blocks one by one into the same number of key stream bytes.
    virtual bool encryptBlocks(const Blocks& counters, Blocks& stream) = 0;

private:
    bool refill();

    std::uint64_t m_counter = 1; // the next block's counter; its high 8 bytes stay 0
    Blocks m_stream{};
    std::size_t m_used = 0; // bytes of the stream already used
    std::size_t m_size = 0;
};

} // namespace platform
