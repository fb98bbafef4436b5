// A small tmpfs mounted on a new folder for the life of the object, so a test can fill a disk
// for real. Mounting needs the right to mount (root in the test's namespace); without it the
// object mounts nothing and skipReason() says why, for GTEST_SKIP.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path& folder, std::uint64_t bytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& skipReason() const { return m_skipReason; }
    const std::filesystem::path& path() const { return m_path; }

    // Writes a file of zero bytes on the mount until no byte more fits.
    void fill() const;

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_skipReason;
};

} // namespace testsupport
