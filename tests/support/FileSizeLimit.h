// Limits the size of the files the process may write for the life of the object, so a write
// past the limit fails the way it does on a full disk (EFBIG, no signal). Windows has no such
// limit: there the object limits nothing and skipReason() says so, for GTEST_SKIP.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return m_skipReason.empty(); }
    const std::string& skipReason() const { return m_skipReason; }

private:
    std::uint64_t m_previousSoft = 0;
    void (*m_previousHandler)(int) = nullptr;
    std::string m_skipReason;
};

} // namespace testsupport
