// Helpers for the archive writer's tests: the reading of an archive's layout (ZipLayout.h), the
// independent readers (unzip, zipinfo, Python's zipfile, 7z), an
// archive output that fails on demand, source files with chosen times, and the thread counts the writer's
// tests run with.
#pragma once

#include "ZipLayout.h"

#include "zip/ZipOutput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ziptest {

// Runs a command of the Linux shell in the working directory, returning its exit status (-1 when
// it could not be run) and its output (stdout and stderr).
int run(const std::string& command, std::string& output);
std::string quoted(const std::string& text);

// Reads the archive with Python's zipfile and compares it with the expected entries, in order:
// (name, source path), the source empty for a folder entry. Returns "ok" or what differs.
std::string checkWithPython(const std::filesystem::path& archive, const std::string& password,
                            const std::vector<std::pair<std::string, std::string>>& expected);

// Writes a source file with the given bytes, last-write and last-access times.
void writeSource(const std::filesystem::path& path, const std::string& bytes, std::time_t lastWrite,
                 std::time_t lastAccess);
// Seconds since 1970 for a UTC date and time.
std::time_t utc(int year, int month, int day, int hour, int minute, int second);

// Text that reads like a log file: varied lines, deterministic for a seed.
std::string logText(std::size_t size, unsigned seed);
// Bytes that do not compress.
std::string randomBytes(std::size_t size, unsigned seed);

std::uint32_t crcOf(const std::string& bytes);

// Sets an environment variable of this process, or removes it when there is no value.
void setVariable(const char* name, const std::optional<std::string>& value);

// Sets the writer's thread count (MORVANE_ZIP_THREADS) for the life of the object; an empty
// text unsets it.
class ZipThreads {
public:
    explicit ZipThreads(const std::string& count);
    ~ZipThreads();
    ZipThreads(const ZipThreads&) = delete;
    ZipThreads& operator=(const ZipThreads&) = delete;

private:
    std::optional<std::string> m_previous;
};

// A test of the writer run once for each thread count of ThreadCounts: one thread writes each
// entry as one stream, two and eight compress it in chunks.
class ZipArchiveWriterWith : public ::testing::TestWithParam<unsigned> {
protected:
    ZipArchiveWriterWith() : m_threads(std::to_string(GetParam())) {}

private:
    ZipThreads m_threads;
};

inline constexpr unsigned ThreadCounts[] = {1, 2, 8};
std::string threadCountName(const ::testing::TestParamInfo<unsigned>& info);

// Tests the archive with "7z t"; an empty text when it passes, else 7z's output.
std::string checkWith7z(const std::filesystem::path& archive, const std::string& password);

// What an output fails on. Each hook that is set is asked before the operation: write gets the
// offset the write starts at and its size, and returns how many bytes the output takes (0 fails
// the write); seek gets the target offset and returns whether the seek succeeds.
struct OutputFaults {
    std::function<std::size_t(std::uint64_t offset, std::size_t size)> write;
    std::function<bool(std::uint64_t offset)> seek;
};

// The archive file at a path text, failing as the faults say. The faults are looked at on every
// write and seek, so a test may change them while a writer works; they must outlive the output.
std::unique_ptr<ZipOutput> failingOutput(const std::string& archivePath, const OutputFaults& faults);

} // namespace ziptest
