/*
 * Gathers machine facts from os-release, uname, /proc and statvfs, each read on its own, so one
 * that fails only leaves its fields empty or zero. readMachineFacts fills a MachineFacts and ranks
 * processes by resident memory taken from /proc/<pid>/statm. fileSystemSpace maps a Windows path
 * to Linux, climbs to the nearest existing folder, and pairs its statvfs sizes with the mount that
 * holds it.
 */
#include "platform/MachineFacts.h"

#include "platform/Mounts.h"
#include "platform/Path.h"
#include "platform/ProcessList.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {
namespace {

// A file that cannot be opened gives empty text, and the readers below then produce empty or zero
// values.
std::string fileText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string unquoted(std::string_view value)
{
    // Strips one matching pair of quotes. Inside double quotes a backslash keeps the next
    // character, so "say \"hi\"" gives say "hi", while single-quoted text is kept as written.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        std::string text;
        for (std::size_t at = 0; at < value.size(); ++at) {
            if (quote == '"' && value[at] == '\\' && at + 1 < value.size())
                ++at;
            text += value[at];
        }
        return text;
    }
    return std::string(value);
}

// A "Key:   1234 kB" line of /proc/meminfo, in bytes.
std::uint64_t memoryValue(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::strtoull(std::string(line.substr(key.size() + 1)).c_str(), nullptr, 10) * 1024;
        at = end + 1;
    }
    return 0;
}

std::uint64_t residentBytes(std::uint32_t processId)
{
    const std::string statm = fileText(("/proc/" + std::to_string(processId) + "/statm").c_str());
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // statm's second field counts resident pages: 2500 pages of 4096 bytes give 10240000 bytes. An
    // unreadable file, as for a process that has ended, gives 0.
    if (std::sscanf(statm.c_str(), "%llu %llu", &size, &resident) != 2)
        return 0;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::string localTimeZone()
{
    const std::time_t now = std::time(nullptr);
    struct tm local;
    if (!::localtime_r(&now, &local))
        return {};
    char text[64];
    return std::strftime(text, sizeof text, "%Z %z", &local) > 0 ? text : "";
}

} // namespace

std::string osReleaseValue(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // A trailing carriage return is dropped, so CRLF text matches too.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The key must be followed directly by '=', so ID does not match ID_LIKE=debian. The first
        // match wins.
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == '=')
            return unquoted(line.substr(key.size() + 1));
        at = end + 1;
    }
    return {};
}

MachineFacts readMachineFacts(std::size_t largest)
{
    MachineFacts facts;

    char host[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed buffer keeps a terminator even if the name is truncated.
    if (::gethostname(host, sizeof host - 1) == 0)
        facts.hostName = host;

    std::string release = fileText("/etc/os-release");
    if (release.empty())
        release = fileText("/usr/lib/os-release");
    facts.osName = osReleaseValue(release, "PRETTY_NAME");
    if (facts.osName.empty()) {
        facts.osName = osReleaseValue(release, "NAME");
        const std::string version = osReleaseValue(release, "VERSION");
        if (!version.empty())
            facts.osName += (facts.osName.empty() ? "" : " ") + version;
    }
    facts.osId = osReleaseValue(release, "ID");
    facts.osVersionId = osReleaseValue(release, "VERSION_ID");

    struct utsname names;
    if (::uname(&names) == 0) {
        facts.kernelName = names.sysname;
        facts.kernelRelease = names.release;
        facts.kernelVersion = names.version;
        facts.hardware = names.machine;
    }
    facts.timeZone = localTimeZone();
    // strtod reads only the first number of /proc/uptime, the seconds since boot.
    facts.uptimeSeconds = std::strtod(fileText("/proc/uptime").c_str(), nullptr);

    const std::string memory = fileText("/proc/meminfo");
    facts.memoryTotalBytes = memoryValue(memory, "MemTotal");
    facts.memoryAvailableBytes = memoryValue(memory, "MemAvailable");

    std::vector<ProcessInfo> processes;
    if (listProcesses(processes)) {
        facts.processCount = processes.size();
        facts.ownProcessId = static_cast<std::uint32_t>(::getpid());
        // ownProgram stays empty when this process is missing from the list.
        for (const ProcessInfo& process : processes) {
            if (process.processId == facts.ownProcessId)
                facts.ownProgram = process.executableName;
        }
        std::vector<ProcessMemory> measured;
        measured.reserve(processes.size());
        for (const ProcessInfo& process : processes)
            measured.push_back({process.processId, process.executableName, residentBytes(process.processId)});
        // At most largest entries are sorted to the front: largest resident size first, and lower
        // process id first on ties. With 250 processes and largest 10, only the top 10 remain;
        // largest 0 leaves the list empty.
        const std::size_t kept = std::min(largest, measured.size());
        std::partial_sort(measured.begin(), measured.begin() + static_cast<std::ptrdiff_t>(kept), measured.end(),
                          [](const ProcessMemory& a, const ProcessMemory& b) {
                              return a.residentBytes != b.residentBytes ? a.residentBytes > b.residentBytes
                                                                        : a.processId < b.processId;
                          });
        measured.resize(kept);
        facts.largestProcesses = std::move(measured);
    }
    return facts;
}

bool fileSystemSpace(std::string_view path, FileSystemSpace& space)
{
    std::string linuxPath;
    if (!toLinuxPath(path, linuxPath))
        return false;
    // A path not made yet (an output folder before the first run) is held by the nearest folder
    // above it that exists.
    char* resolved = ::realpath(linuxPath.c_str(), nullptr);
    // Climbs one folder per pass after trimming trailing slashes: '/data/out/run/' tries
    // '/data/out', then '/data'. A relative name without a slash tries '.', and failing at '/' or
    // '.' gives false.
    while (!resolved) {
        while (linuxPath.size() > 1 && linuxPath.back() == '/')
            linuxPath.pop_back();
        const std::size_t slash = linuxPath.rfind('/');
        if (slash == std::string::npos)
            linuxPath = ".";
        else
            linuxPath = slash == 0 ? "/" : linuxPath.substr(0, slash);
        resolved = ::realpath(linuxPath.c_str(), nullptr);
        if (!resolved && (linuxPath == "/" || linuxPath == "."))
            return false;
    }
    const std::string folder = resolved;
    ::free(resolved);

    struct statvfs status;
    if (::statvfs(folder.c_str(), &status) != 0)
        return false;
    FileSystemSpace found;
    // freeBytes uses f_bavail, the blocks open to unprivileged users, not f_bfree.
    found.totalBytes = static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize;
    found.freeBytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    const std::vector<Mount> mounts = parseMountTable(fileText("/proc/self/mounts"));
    // The mount point is looked up for the resolved folder, so a symbolic link into another file
    // system is counted where it leads.
    if (const auto mount = mountHolding(mounts, folder))
        found.mountPoint = mount->mountPoint;
    space = found;
    return true;
}

} // namespace platform
