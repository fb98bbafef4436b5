#include "platform/MachineFacts.h"

#include "platform/ProcessList.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cstdio>
#include <windows.h>
#include <psapi.h>

namespace platform {
namespace {

// The version the system reports to itself; GetVersionEx answers what the manifest allows.
void readVersion(MachineFacts& facts)
{
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto getVersion = ntdll ? reinterpret_cast<RtlGetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                                  : nullptr;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!getVersion || getVersion(&version) != 0)
        return;
    const std::string number = std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
    facts.osId = "windows";
    facts.osVersionId = number;
    facts.osName = "Windows " + number + " (build " + std::to_string(version.dwBuildNumber) + ")";
    facts.kernelName = "Windows_NT";
    facts.kernelRelease = number + "." + std::to_string(version.dwBuildNumber);
    toUtf8(version.szCSDVersion, facts.kernelVersion);
}

std::string hardwareName()
{
    SYSTEM_INFO system{};
    ::GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
        return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64:
        return "aarch64";
    case PROCESSOR_ARCHITECTURE_INTEL:
        return "i686";
    default:
        return {};
    }
}

// The zone's standard or daylight name and the offset from UTC, "W. Europe Standard Time +0100".
std::string localTimeZone()
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD which = ::GetTimeZoneInformation(&zone);
    if (which == TIME_ZONE_ID_INVALID)
        return {};
    const bool daylight = which == TIME_ZONE_ID_DAYLIGHT;
    const long bias = zone.Bias + (daylight ? zone.DaylightBias : zone.StandardBias);
    const long east = -bias;
    char offset[8];
    std::snprintf(offset, sizeof offset, "%c%02ld%02ld", east < 0 ? '-' : '+', std::labs(east) / 60, std::labs(east) % 60);
    std::string name;
    toUtf8(daylight ? zone.DaylightName : zone.StandardName, name);
    return name.empty() ? std::string(offset) : name + " " + offset;
}

std::uint64_t residentBytes(std::uint32_t processId)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return 0;
    PROCESS_MEMORY_COUNTERS counters{};
    const bool read = ::GetProcessMemoryInfo(process, &counters, sizeof counters);
    ::CloseHandle(process);
    return read ? counters.WorkingSetSize : 0;
}

} // namespace

MachineFacts readMachineFacts(std::size_t largest)
{
    MachineFacts facts;
    wchar_t host[256] = {};
    DWORD hostLength = 256;
    if (::GetComputerNameExW(ComputerNameDnsFullyQualified, host, &hostLength))
        toUtf8(std::wstring_view(host, hostLength), facts.hostName);
    readVersion(facts);
    facts.hardware = hardwareName();
    facts.timeZone = localTimeZone();
    facts.uptimeSeconds = static_cast<double>(::GetTickCount64()) / 1000.0;
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (::GlobalMemoryStatusEx(&memory)) {
        facts.memoryTotalBytes = memory.ullTotalPhys;
        facts.memoryAvailableBytes = memory.ullAvailPhys;
    }
    facts.ownProcessId = ::GetCurrentProcessId();

    std::vector<ProcessInfo> processes;
    if (listProcesses(processes)) {
        facts.processCount = processes.size();
        std::vector<ProcessMemory> measured;
        for (const ProcessInfo& process : processes) {
            if (process.processId == facts.ownProcessId)
                facts.ownProgram = process.executableName;
            measured.push_back({process.processId, process.executableName, residentBytes(process.processId)});
        }
        std::stable_sort(measured.begin(), measured.end(),
                         [](const ProcessMemory& a, const ProcessMemory& b) { return a.residentBytes > b.residentBytes; });
        measured.resize(std::min(measured.size(), largest));
        facts.largestProcesses = std::move(measured);
    }
    return facts;
}

bool fileSystemSpace(std::string_view path, FileSystemSpace& space)
{
    std::wstring widePath;
    if (path.empty() || !toWide(path, widePath))
        return false;
    wchar_t volume[MAX_PATH + 1] = {};
    ULARGE_INTEGER available{}, total{};
    if (!::GetVolumePathNameW(widePath.c_str(), volume, MAX_PATH + 1)
        || !::GetDiskFreeSpaceExW(volume, &available, &total, nullptr))
        return false;
    FileSystemSpace found;
    if (!toUtf8(volume, found.mountPoint))
        return false;
    found.totalBytes = total.QuadPart;
    found.freeBytes = available.QuadPart;
    space = std::move(found);
    return true;
}

} // namespace platform
