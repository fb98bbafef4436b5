/*
 * Builds and recognises the names of rewrite temporaries. A random seed drawn once per process and
 * an atomic counter keep names apart, and the process number written first can be parsed back out
 * of a name.
 */
#include "platform/RewriteTemporaries.h"

#include "platform/FileSystem.h"
#include "platform/Random.h"

#include <atomic>
#include <charconv>
#include <cstdio>

namespace platform {
namespace {

constexpr std::string_view Prefix = ".morvane-";

} // namespace

std::string rewriteTemporaryName(unsigned long process)
{
    // fetch_add gives each call a distinct value on any thread.
    static std::atomic<unsigned> counter{0};
    // From the system's source: std::random_device aborts under Wine on any thread but the first.
    static const unsigned seed = [] {
        unsigned value = 0;
        fillRandom(&value, sizeof value);
        return value;
    }();
    char name[64];
    // %08x pads the seed to 8 hex digits; 64 bytes hold the prefix with the largest numbers, so a
    // name is never cut.
    std::snprintf(name, sizeof name, ".morvane-%lu-%08x-%u.tmp", process, seed, counter.fetch_add(1));
    return name;
}

bool isRewriteTemporaryName(std::string_view name)
{
    return name.starts_with(Prefix) && name.ends_with(".tmp");
}

bool rewriteTemporaryProcess(std::string_view name, unsigned long& process)
{
    if (!isRewriteTemporaryName(name))
        return false;
    const std::string_view rest = name.substr(Prefix.size());
    unsigned long number = 0;
    // from_chars stops at the first byte that is not a digit, the "-" before the seed; a name with
    // no digits there, a number that overflows, or 0 is refused.
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (parsed.ec != std::errc() || number == 0)
        return false;
    process = number;
    return true;
}

} // namespace platform
