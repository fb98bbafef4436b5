/*
 * Counts the processors this process may use. It starts from the CPUs in its affinity mask, or
 * from hardware_concurrency when the mask gives none. The count is then capped by the tightest
 * cgroup v2 cpu.max quota. cgroupProcessorLimit finds the process's group in /proc/self/cgroup and
 * the cgroup2 mount in mountinfo, then reads cpu.max from that group up to the mount's top, every
 * path below root.
 */
#include "platform/Processors.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace platform {
namespace {

bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

// Mount points in mountinfo escape blanks, tabs, newlines and backslashes as octal "\ooo".
std::string unescapeMountField(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: "\040" becomes a blank, and a backslash
        // without three octal digits is kept as written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Where the cgroup v2 hierarchy is mounted, and which of its groups that mount shows as its top.
bool findUnifiedMount(const std::string& root, std::string& mountPoint, std::string& mountRoot)
{
    std::vector<std::string> lines;
    if (!readLines(root + "/proc/self/mountinfo", lines))
        return false;
    for (const std::string& line : lines) {
        // ID parent major:minor root mount-point options [optional fields] - type source options
        std::istringstream fields(line);
        std::string id, parent, device, groupRoot, point, word;
        fields >> id >> parent >> device >> groupRoot >> point;
        // The optional fields vary in number, so words are skipped up to the "-" that ends them.
        while (fields >> word && word != "-") {
        }
        std::string type;
        if (word == "-" && fields >> type && type == "cgroup2") {
            mountPoint = unescapeMountField(point);
            mountRoot = unescapeMountField(groupRoot);
            return true;
        }
    }
    return false;
}

// "max 100000" sets no limit; "150000 100000" allows one and a half processors, so two.
unsigned limitOfCpuMax(const std::string& path)
{
    std::ifstream in(path);
    std::string quota;
    unsigned long long period = 0;
    if (!(in >> quota >> period) || quota == "max" || period == 0)
        return 0;
    try {
        const unsigned long long allowed = std::stoull(quota);
        // The result is rounded up and is at least one: a quota of 50000 over 100000 gives 1, and
        // a quota of 0 gives 1 rather than 0, which would mean no limit.
        return static_cast<unsigned>(std::max<unsigned long long>(1, (allowed + period - 1) / period));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

unsigned cgroupProcessorLimit(const std::string& root)
{
    std::vector<std::string> lines;
    if (!readLines(root + "/proc/self/cgroup", lines))
        return 0;
    const auto unified = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("0::", 0) == 0; });
    if (unified == lines.end())
        return 0;
    // The line "0::/a/b" gives the group "/a/b".
    std::string group = unified->substr(3);

    std::string mountPoint, mountRoot;
    if (!findUnifiedMount(root, mountPoint, mountRoot))
        return 0;
    // The group's path as the mount shows it: below the mount's own top group.
    if (mountRoot != "/") {
        // A group outside the mount's top group cannot be reached through that mount, so no limit
        // is reported.
        if (group.rfind(mountRoot, 0) != 0)
            return 0;
        group = group.substr(mountRoot.size());
    }
    unsigned limit = 0;
    // For group "/a/b", cpu.max is read in "/a/b", in "/a" and in the mount's top, whose group is
    // "". The smallest nonzero limit wins, and a missing or unreadable file counts as no limit.
    for (;;) {
        const unsigned here = limitOfCpuMax(root + mountPoint + group + "/cpu.max");
        if (here != 0)
            limit = limit == 0 ? here : std::min(limit, here);
        const std::size_t slash = group.rfind('/');
        if (group.empty() || slash == std::string::npos)
            break;
        group.erase(slash);
    }
    return limit;
}

unsigned usableProcessorCount()
{
    unsigned count = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        count = static_cast<unsigned>(CPU_COUNT(&set));
    if (count == 0)
        count = std::thread::hardware_concurrency();
    if (const unsigned quota = cgroupProcessorLimit("/"); quota != 0)
        count = std::min(count == 0 ? quota : count, quota);
    // At least one is returned even when every source gave 0.
    return std::max(1u, count);
}

} // namespace platform
