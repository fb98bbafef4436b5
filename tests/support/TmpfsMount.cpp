/*
 * Mounts a size-limited tmpfs on the folder in the constructor and detaches it in the destructor
 * only when the mount succeeded; a failed mount is kept as a reason rather than thrown. fill()
 * then writes into the mount until nothing more fits.
 */
#include "TmpfsMount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testsupport {

TmpfsMount::TmpfsMount(const std::filesystem::path& folder, std::uint64_t bytes)
    : m_path(folder)
{
    std::filesystem::create_directories(m_path);
    // e.g. bytes 65536 gives "size=65536,mode=0777"; mode 0777 lets any user write to the mount's
    // root.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        m_mounted = true;
    else
        m_skipReason = "cannot mount a tmpfs on " + m_path.string() + " (" + std::strerror(errno)
                       + "): the full-disk case needs the right to mount";
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        ::umount2(m_path.c_str(), MNT_DETACH);
}

void TmpfsMount::fill() const
{
    const std::string filler = (m_path / "filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::vector<char> block(4096, 0);
    // Each failure other than EINTR halves the write size, 4096, 2048, and so on down to 1, so the
    // last bytes that fit are written too; the loop ends when a one-byte write fails and size
    // becomes 0.
    for (std::size_t size = block.size(); size > 0;) {
        if (::write(fd, block.data(), size) < 0) {
            if (errno == EINTR)
                continue;
            size /= 2;
        }
    }
    ::close(fd);
}

} // namespace testsupport
