#include "platform/Path.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace platform {

// The system resolves drive letters, network names, ".\" and letter case itself: a path text
// is the path, with "/" taken as the separator it also is.
bool toLinuxPath(std::string_view windowsPath, std::string& linuxPath)
{
    if (windowsPath.empty())
        return false;
    std::string path(windowsPath);
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    linuxPath = std::move(path);
    return true;
}

// A folder picked in a dialog is a Windows path already: made absolute against the working
// directory.
bool toWindowsPath(std::string_view linuxPath, std::string& windowsPath)
{
    std::wstring wide;
    if (linuxPath.empty() || !toWide(linuxPath, wide))
        return false;
    std::wstring absolute(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(absolute.size()), absolute.data(), nullptr);
        if (length == 0)
            return false;
        if (length < absolute.size()) {
            absolute.resize(length);
            break;
        }
        absolute.resize(length);
    }
    return toUtf8(absolute, windowsPath);
}

// Names are found by the system without a listing, so there is nothing to spare.
ExactNamesBelow::ExactNamesBelow(std::string_view windowsFolder) : m_windowsFolder(windowsFolder) {}
ExactNamesBelow::~ExactNamesBelow() = default;
ResolutionCache::ResolutionCache() : m_outermost(false) {}
ResolutionCache::~ResolutionCache() = default;

// The file system's comparison: every letter it knows the case of, not ASCII alone.
bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    std::wstring wideA, wideB;
    if (!toWide(a, wideA) || !toWide(b, wideB))
        return a == b;
    return ::CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                  static_cast<int>(wideB.size()), TRUE)
        == CSTR_EQUAL;
}

bool fileNameMayHold(char c)
{
    return static_cast<unsigned char>(c) >= 0x20 && std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos;
}

} // namespace platform
