// Windows path texts and the Linux paths they name.
//
// The system's own code speaks in Windows path texts ("C:\var\log\", ".\Morvane Package\x.ini");
// they are translated only when the file system is touched. "C:" is the root of the Linux file
// system, ".\" and any relative text are relative to the working directory, and "\" (as well as
// "/") separates components. Other drive letters and network names ("D:\...", "\\host\share")
// name nothing on this platform. Each component is resolved against its folder without regard
// to letter case: the exact spelling when it exists, otherwise the first entry of that folder in
// listing order whose name matches case-blind; a component that matches nothing is kept as
// written (so a new file gets the spelling the caller gave) and so are all after it. Outputs are
// defined only when an operation returns true.
//
// On Windows a path text is the system's own path ("/" read as "\"): drives, network names,
// ".\" and letter case are the system's to resolve, and the folder scopes below do nothing.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Translates a Windows path text into the Linux path it names, resolving each component
// case-blind against what exists now. A text that ends in a separator keeps a trailing "/".
// False for an empty text, another drive or a network name.
bool toLinuxPath(std::string_view windowsPath, std::string& linuxPath);

// As toLinuxPath, without the trailing "/": the path of the entry itself, which a trailing "/"
// would make name a folder only.
bool toLinuxEntryPath(std::string_view windowsPath, std::string& linuxPath);

// The reverse mapping, for a folder picked on the Linux side: "C:\" followed by the absolute
// path with backslashes ("/home/ann/logs" -> "C:\home\ann\logs"). A relative path is taken
// against the working directory first. False when a component holds "\", which no Windows
// path can express.
bool toWindowsPath(std::string_view linuxPath, std::string& windowsPath);

// While an object lives, every name below the folder (a Windows path text) is taken as written,
// without looking for another spelling: for a folder whose names the process itself makes, such
// as a run's working folder. A folder listing there would cost a scan per new name.
class ExactNamesBelow {
public:
    explicit ExactNamesBelow(std::string_view windowsFolder);
    ~ExactNamesBelow();
    ExactNamesBelow(const ExactNamesBelow&) = delete;
    ExactNamesBelow& operator=(const ExactNamesBelow&) = delete;

private:
    std::string m_windowsFolder;
};

// While an object lives, the calling thread remembers the folder it resolved last and starts the
// next resolution below it from there, so that walking a deep tree does not resolve every level
// again for every entry. Within its scope a folder renamed meanwhile may still be found under its
// earlier spelling.
class ResolutionCache {
public:
    ResolutionCache();
    ~ResolutionCache();
    ResolutionCache(const ResolutionCache&) = delete;
    ResolutionCache& operator=(const ResolutionCache&) = delete;

private:
    bool m_outermost;
};

// Compares two names the way the platform compares file names: letters without regard to case.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// Whether a file name may hold the character: anything but "/" and NUL here; on Windows not the
// control characters nor any of \ / : * ? " < > | either.
bool fileNameMayHold(char c);

} // namespace platform
