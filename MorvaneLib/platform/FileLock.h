// Advisory locks between processes on a lock file, held by an open file for the life of the
// object (flock). Two objects conflict whether they belong to one process or to two, so the
// lock also orders the threads of one process. The lock file is created when missing and
// never removed; it is not inherited by programs the process starts.
#pragma once

#include <string_view>

namespace platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits until the lock on the file (a Windows path text) is this object's. False when the
    // lock file cannot be opened or created.
    bool lock(std::string_view path);
    void unlock();

private:
    int m_fd = -1;
};

} // namespace platform
