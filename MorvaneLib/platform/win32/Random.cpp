/*
 * Fills a buffer from the system-preferred random generator in pieces of at most 2^30 bytes, so
 * each size fits a ULONG. A failing piece stops the fill and leaves earlier pieces written.
 */
#include "platform/Random.h"

#include <algorithm>
#include <windows.h>
#include <bcrypt.h>

namespace platform {

bool fillRandom(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        bytes += part;
        size -= part;
    }
    return true;
}

} // namespace platform
