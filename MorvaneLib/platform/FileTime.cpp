/*
 * Reads a path's modification time as 100-nanosecond intervals since 1601, the Windows file time
 * form, clamped to what fits in a signed 64-bit count.
 */
#include "platform/FileTime.h"

#include "platform/Path.h"

#include <limits>
#include <string>
#include <sys/stat.h>

namespace platform {
namespace {

// Seconds from 1 January 1601 to 1 January 1970.
constexpr std::int64_t SecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t IntervalsPerSecond = 10000000;

} // namespace

bool getLastWriteFileTime(std::string_view path, std::uint64_t& fileTime)
{
    std::string linuxPath;
    if (!toLinuxEntryPath(path, linuxPath))
        return false;
    struct stat status;
    // stat follows a link; when that fails, as for a dangling link, lstat reports the link itself.
    if (::stat(linuxPath.c_str(), &status) != 0 && ::lstat(linuxPath.c_str(), &status) != 0)
        return false;
    // The latest second since 1601 whose count, with its fraction, still fits.
    constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max() / IntervalsPerSecond - 1;
    const std::int64_t seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    // Times before 1601 give 0 and later ones clamp to the latest whole second; for example, 1970
    // gives 11644473600 × 10000000 = 116444736000000000.
    if (seconds < -SecondsFrom1601To1970)
        fileTime = 0;
    else if (seconds > latest - SecondsFrom1601To1970)
        fileTime = static_cast<std::uint64_t>(latest) * IntervalsPerSecond;
    else
        fileTime = static_cast<std::uint64_t>(seconds + SecondsFrom1601To1970) * IntervalsPerSecond
            + static_cast<std::uint64_t>(status.st_mtim.tv_nsec / 100);
    return true;
}

} // namespace platform
