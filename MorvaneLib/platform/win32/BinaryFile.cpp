/*
 * Implements BinaryFile on Win32 handles, which are kept in the class's int descriptor, with
 * noHandle marking a closed object. Each open closes what was held first, so a failed open leaves
 * the object closed. Moving hands the handle over and leaves the source closed. Reads and writes
 * pass at most UINT_MAX bytes per call, because the counts are DWORDs; truncate and facts work on
 * the handle that is open.
 */
#include "platform/BinaryFile.h"

#include "platform/win32/OwnerOnlyAccess.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <windows.h>

namespace platform {
namespace {

// Kernel handles keep their value in 32 bits (HandleToLong), so the descriptor holds one; -1 is
// no file, as INVALID_HANDLE_VALUE is.
constexpr int noHandle = -1;

// Reverses the HandleToLong done by the open functions.
HANDLE handleOf(int descriptor)
{
    return ::LongToHandle(descriptor);
}

// Seconds since 1970 of a FILETIME (100-nanosecond intervals since 1601), rounded down.
std::int64_t unixSeconds(const FILETIME& time)
{
    constexpr std::int64_t secondsFrom1601To1970 = 11644473600;
    // For example, 116444736000000000 intervals make 11644473600 seconds, which gives 0, the start
    // of 1970.
    const auto intervals = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return intervals / 10000000 - secondsFrom1601To1970;
}

} // namespace

BinaryFile::~BinaryFile()
{
    close();
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, noHandle))
{
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_descriptor = std::exchange(other.m_descriptor, noHandle);
    }
    return *this;
}

bool BinaryFile::openForReading(const std::string& path)
{
    close();
    std::wstring widePath;
    if (!toWide(path, widePath))
        return false;
    // Others may go on writing, renaming or deleting the file while it is read, as on Linux.
    const HANDLE file = ::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Only disk files are accepted; pipes, consoles and devices are refused, and their handle is
    // closed first.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return false;
    }
    m_descriptor = ::HandleToLong(file);
    return true;
}

bool BinaryFile::createForWriting(const std::string& path)
{
    close();
    std::wstring widePath;
    if (!toWide(path, widePath))
        return false;
    // The access is built before the file, so CreateFileW gives a new file owner-only access;
    // WRITE_DAC lets applyTo change the access of a file that already existed.
    OwnerOnlyAccess access(OwnerOnlyAccess::Kind::File);
    if (!access.valid())
        return false;
    // CREATE_ALWAYS truncates an existing file; FILE_SHARE_READ lets others read while it is
    // written, but not write to it or delete it.
    const HANDLE file = ::CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, FILE_SHARE_READ,
                                      access.attributes(), CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // A file that was there keeps its access through the truncation: it is given ours.
    if (!access.applyTo(file)) {
        ::CloseHandle(file);
        return false;
    }
    m_descriptor = ::HandleToLong(file);
    return true;
}

bool BinaryFile::read(void* buffer, std::size_t size, std::size_t& count)
{
    DWORD got = 0;
    // A size above UINT_MAX reads at most UINT_MAX bytes; a true result with count 0 means the end
    // of the file.
    if (m_descriptor == noHandle
        || !::ReadFile(handleOf(m_descriptor), buffer, static_cast<DWORD>(std::min<std::size_t>(size, UINT_MAX)), &got,
                       nullptr))
        return false;
    count = got;
    return true;
}

std::size_t BinaryFile::write(const void* data, std::size_t size)
{
    if (m_descriptor == noHandle)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    while (written < size) {
        DWORD done = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size - written, UINT_MAX));
        // done == 0 ends the loop, so a write that makes no progress cannot spin; the return value
        // is then less than size.
        if (!::WriteFile(handleOf(m_descriptor), bytes + written, part, &done, nullptr) || done == 0)
            break;
        written += done;
    }
    return written;
}

bool BinaryFile::seek(std::uint64_t offset)
{
    if (m_descriptor == noHandle)
        return false;
    LARGE_INTEGER target{};
    target.QuadPart = static_cast<LONGLONG>(offset);
    // An offset above the largest LONGLONG turns negative and is refused before any call.
    return target.QuadPart >= 0 && ::SetFilePointerEx(handleOf(m_descriptor), target, nullptr, FILE_BEGIN);
}

// The position stays where it was, as ftruncate leaves it.
bool BinaryFile::truncate(std::uint64_t size)
{
    if (m_descriptor == noHandle)
        return false;
    const HANDLE file = handleOf(m_descriptor);
    LARGE_INTEGER position{};
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    // The current position is saved first, so it can be restored afterwards.
    if (end.QuadPart < 0 || !::SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT))
        return false;
    const bool cut = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    // The position is restored even when the cut failed; the result is true only when both steps
    // succeed.
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && cut;
}

bool BinaryFile::facts(FileFacts& facts) const
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (m_descriptor == noHandle || !::GetFileInformationByHandle(handleOf(m_descriptor), &information))
        return false;
    FileFacts result;
    result.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    result.lastWriteTime = unixSeconds(information.ftLastWriteTime);
    result.lastAccessTime = unixSeconds(information.ftLastAccessTime);
    result.creationTime = unixSeconds(information.ftCreationTime);
    result.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    result.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts = result;
    return true;
}

bool BinaryFile::close()
{
    if (m_descriptor == noHandle)
        return true;
    // The descriptor is cleared before CloseHandle, so even a failed close leaves the object
    // closed, and the destructor does not close the handle again.
    return ::CloseHandle(handleOf(std::exchange(m_descriptor, noHandle))) != FALSE;
}

} // namespace platform
