/*
 * Answers yes-or-no questions about one path on Windows: whether it opens as a readable disk file,
 * whether it is a character device or a pipe, and whether it is a reparse point whose target no
 * longer opens. Each check widens the UTF-8 path, opens a handle with full sharing so other users
 * of the file are not blocked, inspects it and closes it at once. Any failure to widen, open or
 * query answers false.
 */
#include "platform/FileAccess.h"

#include "platform/Path.h"
#include "platform/win32/WideText.h"

#include <string>
#include <windows.h>

namespace platform {
namespace {

bool widePath(std::string_view path, std::wstring& wide)
{
    // An empty path is refused before conversion, so every check below answers false for it.
    return !path.empty() && toWide(path, wide);
}

} // namespace

// The Windows build names files by their own paths: the absolute one of the working directory.
bool absoluteLinuxPath(std::string_view path, std::string& linuxPath)
{
    return toWindowsPath(path, linuxPath);
}

bool isReadableFile(std::string_view path)
{
    std::wstring wide;
    if (!widePath(path, wide))
        return false;
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // A folder cannot be opened without backup semantics, so folders already fail at the open
    // above; devices and pipes open but are not FILE_TYPE_DISK.
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    return regular;
}

// Devices ("NUL", "COM1", named pipes): there is nothing to copy.
bool isSpecialFile(std::string_view path)
{
    std::wstring wide;
    if (!widePath(path, wide))
        return false;
    // Backup semantics lets a folder open too, so it reaches GetFileType and answers false instead
    // of failing the open.
    const HANDLE file = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool isDanglingLink(std::string_view path)
{
    std::wstring wide;
    if (!widePath(path, wide))
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // Only an existing reparse point can dangle; a plain file or folder, or a path that cannot be
    // queried, answers false.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Opening through the link fails when its target is gone.
    const HANDLE target = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return true;
    ::CloseHandle(target);
    return false;
}

} // namespace platform
