/*
 * Builds a chain of nested "d" folders, each holding an "f.log", by walking open folder
 * descriptors with openat and mkdirat, so no step ever needs a full path.
 */
#include "DeepTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

void makeDeepTree(const std::filesystem::path& top, int levels, const std::function<std::string(int)>& contents)
{
    std::filesystem::create_directories(top);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        const std::string text = contents(level);
        const int file = ::openat(fd, "f.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(file);
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        // Each level's descriptor gives way to its child's, so at most two folders are open at
        // once; a failed open ends the loop.
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
}

} // namespace testsupport
