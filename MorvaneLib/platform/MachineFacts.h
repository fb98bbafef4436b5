// Facts about this machine for the summary of a collection, read natively: os-release, uname,
// /proc and statvfs. No program is started.
//
// Every reader fills what it can and leaves the rest at its empty or zero value; a fact that
// cannot be read is simply unknown, never an error that stops the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProcessMemory {
    std::uint32_t processId = 0;
    std::string name;                // the executable's file name, as the process list gives it
    std::uint64_t residentBytes = 0; // resident set size
};

struct MachineFacts {
    std::string hostName;      // the full host name (the computer name is its first label)
    std::string osName;        // os-release PRETTY_NAME, else NAME and VERSION
    std::string osId;          // os-release ID
    std::string osVersionId;   // os-release VERSION_ID
    std::string kernelName;    // uname: system name, release, version and hardware
    std::string kernelRelease;
    std::string kernelVersion;
    std::string hardware;
    std::string timeZone;      // the local zone's abbreviation and offset, "CET +0100"
    double uptimeSeconds = 0;
    std::uint64_t memoryTotalBytes = 0;     // /proc/meminfo MemTotal
    std::uint64_t memoryAvailableBytes = 0; // /proc/meminfo MemAvailable
    std::uint32_t ownProcessId = 0;
    std::string ownProgram;    // the executable of this process
    std::size_t processCount = 0;
    std::vector<ProcessMemory> largestProcesses; // by resident memory, largest first
};

// Reads the facts; largest holds at most that many processes.
MachineFacts readMachineFacts(std::size_t largest = 10);

// The values of os-release text (KEY=value lines, values optionally quoted).
std::string osReleaseValue(std::string_view text, std::string_view key);

struct FileSystemSpace {
    std::string mountPoint;        // the mount that holds the path
    std::uint64_t totalBytes = 0;  // the size of the file system
    std::uint64_t freeBytes = 0;   // what an unprivileged user may still write (df's "Avail")
};

// The file system that holds the path (a Windows path text); false when it cannot be told.
bool fileSystemSpace(std::string_view path, FileSystemSpace& space);

} // namespace platform
