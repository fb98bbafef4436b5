/*
 * Holds an exclusive flock on an open lock file for as long as m_fd is valid. Closing the
 * descriptor releases the lock, and lock first drops any lock this object already holds.
 */
#include "platform/FileLock.h"

#include "platform/Path.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FileLock::~FileLock()
{
    unlock();
}

void FileLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FileLock::lock(std::string_view path)
{
    unlock();
    std::string linuxPath;
    if (!toLinuxPath(path, linuxPath))
        return false;
    // O_NOFOLLOW makes a symbolic link at the lock path fail the open instead of locking its
    // target.
    const int fd = ::open(linuxPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    int result;
    // flock blocks until the lock is free; a signal interrupting the wait retries it rather than
    // failing.
    while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

} // namespace platform
