#include "platform/Processors.h"

#include <algorithm>
#include <bit>
#include <thread>
#include <windows.h>

namespace platform {

// Windows has no control groups; a job object's CPU rate limit is not read.
unsigned usableProcessorCount()
{
    unsigned count = 0;
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &processMask, &systemMask))
        count = static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(processMask)));
    if (count == 0)
        count = std::thread::hardware_concurrency();
    return std::max(1u, count);
}

} // namespace platform
