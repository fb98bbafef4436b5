/*
 * Wraps one POSIX descriptor owned by the object, with -1 meaning no file is open. The destructor
 * and both open calls close any previous descriptor first, and moves hand it over. Reads and
 * writes retry calls interrupted by a signal, and writes loop over partial writes. facts reads
 * size, times and mode through statx on the open descriptor.
 */
#include "platform/BinaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

BinaryFile::~BinaryFile()
{
    close();
}

// The source is left at -1, so its destructor closes nothing and the descriptor is closed only
// once.
BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool BinaryFile::openForReading(const std::string& path)
{
    close();
    // Without O_NONBLOCK opening a FIFO would wait for a writer; the type check follows.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // A path that opens but is a folder, device or FIFO is closed again and reported as a failure,
    // and the object stays closed.
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    return true;
}

bool BinaryFile::createForWriting(const std::string& path)
{
    close();
    // What is written here is collected from the machine: only its owner may read it.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // The mode given to open applies only when the file is created, and the umask reduces it;
    // fchmod also sets 0600 on an existing file that O_TRUNC emptied.
    if (::fchmod(descriptor, 0600) != 0) {
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    return true;
}

bool BinaryFile::read(void* buffer, std::size_t size, std::size_t& count)
{
    if (m_descriptor < 0)
        return false;
    for (;;) {
        // One call may deliver fewer than size bytes without being at the end of the file; only a
        // count of 0 marks the end.
        const ssize_t result = ::read(m_descriptor, buffer, size);
        if (result >= 0) {
            count = static_cast<std::size_t>(result);
            return true;
        }
        if (errno != EINTR)
            return false;
    }
}

std::size_t BinaryFile::write(const void* data, std::size_t size)
{
    if (m_descriptor < 0)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t result = ::write(m_descriptor, bytes + written, size - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A write that takes no bytes ends the loop so it cannot spin, and the shortfall shows in
        // the returned count.
        if (result == 0)
            break;
        written += static_cast<std::size_t>(result);
    }
    return written;
}

bool BinaryFile::seek(std::uint64_t offset)
{
    if (m_descriptor < 0)
        return false;
    // An offset above the off_t range turns negative in the cast and is refused rather than passed
    // to lseek.
    const off_t target = static_cast<off_t>(offset);
    return target >= 0 && ::lseek(m_descriptor, target, SEEK_SET) == target;
}

bool BinaryFile::truncate(std::uint64_t size)
{
    return m_descriptor >= 0 && ::ftruncate(m_descriptor, static_cast<off_t>(size)) == 0;
}

bool BinaryFile::facts(FileFacts& facts) const
{
    if (m_descriptor < 0)
        return false;
    struct statx status;
    if (::statx(m_descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return false;
    FileFacts result;
    result.size = status.stx_size;
    result.lastWriteTime = status.stx_mtime.tv_sec;
    result.lastAccessTime = status.stx_atime.tv_sec;
    // The birth time is used only when statx reports it in stx_mask.
    result.creationTime = (status.stx_mask & STATX_BTIME) ? status.stx_btime.tv_sec : status.stx_mtime.tv_sec;
    result.readOnly = (status.stx_mode & S_IWUSR) == 0;
    result.folder = S_ISDIR(status.stx_mode);
    facts = result;
    return true;
}

bool BinaryFile::close()
{
    if (m_descriptor < 0)
        return true;
    // The descriptor is released even when close reports an error, so it is never retried;
    // an interrupted close has still closed the file.
    return ::close(std::exchange(m_descriptor, -1)) == 0 || errno == EINTR;
}

} // namespace platform
