/*
 * Keeps the installed write faults behind one mutex; readers get a copy, and setting swaps in new
 * faults and returns the ones they replaced.
 */
#include "platform/WriteFaults.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex faultsMutex;
WriteFaults installedFaults;

} // namespace

WriteFaults currentWriteFaults()
{
    std::lock_guard lock(faultsMutex);
    return installedFaults;
}

WriteFaults setWriteFaults(WriteFaults faults)
{
    std::lock_guard lock(faultsMutex);
    std::swap(installedFaults, faults);
    return faults;
}

} // namespace platform
