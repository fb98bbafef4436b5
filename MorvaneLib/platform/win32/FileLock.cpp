#include "platform/FileLock.h"

#include "platform/win32/OwnerOnlyAccess.h"
#include "platform/win32/WideText.h"

#include <string>
#include <windows.h>

namespace platform {

FileLock::~FileLock()
{
    unlock();
}

void FileLock::unlock()
{
    if (m_fd != -1)
        ::CloseHandle(::LongToHandle(m_fd));
    m_fd = -1;
}

// A lock of the whole range on a handle of its own: two handles conflict in one process too.
// The handle is kept in the descriptor's place; kernel handles keep their value in 32 bits.
bool FileLock::lock(std::string_view path)
{
    unlock();
    std::wstring widePath;
    if (!toWide(path, widePath))
        return false;
    OwnerOnlyAccess access(OwnerOnlyAccess::Kind::File);
    if (!access.valid())
        return false;
    const HANDLE file = ::CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, access.attributes(),
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        ::CloseHandle(file);
        return false;
    }
    m_fd = ::HandleToLong(file);
    return true;
}

} // namespace platform
