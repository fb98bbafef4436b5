/*
 * On POSIX the constructor saves and lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ, and the
 * destructor restores both. On Windows only the skip reason is set.
 */
#include "FileSizeLimit.h"

#ifdef _WIN32

namespace testsupport {

FileSizeLimit::FileSizeLimit(std::uint64_t)
    : m_skipReason("Windows has no limit on the size of the files a process writes to stand for a full disk")
{
}

FileSizeLimit::~FileSizeLimit() = default;

} // namespace testsupport

#else

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

namespace testsupport {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot read the file size limit");
    m_previousSoft = limit.rlim_cur;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes, so the hard limit still allows the destructor to raise it back.
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot set the file size limit");
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_previousSoft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace testsupport

#endif
