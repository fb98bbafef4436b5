/*
 * XORs bytes with key stream made 256 blocks (4096 bytes) at a time, refilling whenever the buffer
 * is used up. Applying 5000 bytes uses one whole stream made from counters 1 to 256, then 904
 * bytes of the next, made from counters 257 to 512.
 */
#include "platform/CounterKeyStream.h"

#include <algorithm>

namespace platform {

bool CounterKeyStream::apply(unsigned char* bytes, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        if (m_used == m_size && !refill())
            return false;
        const std::size_t take = std::min(size - done, m_size - m_used);
        const unsigned char* key = m_stream.data() + m_used;
        for (std::size_t i = 0; i < take; ++i)
            bytes[done + i] ^= key[i];
        m_used += take;
        done += take;
    }
    return true;
}

bool CounterKeyStream::refill()
{
    // The blocks start zeroed, so only the low 8 bytes of each 16-byte block carry the counter,
    // least significant first: counter 1 gives 01 followed by fifteen zero bytes.
    Blocks counters{};
    for (std::size_t block = 0; block < StreamBlocks; ++block) {
        std::uint64_t value = m_counter++;
        for (std::size_t byte = 0; byte < 8; ++byte, value >>= 8)
            counters[block * BlockSize + byte] = static_cast<unsigned char>(value & 0xFF);
    }
    if (!encryptBlocks(counters, m_stream))
        return false;
    m_used = 0;
    m_size = m_stream.size();
    return true;
}

} // namespace platform
