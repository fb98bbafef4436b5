// A pipe that nobody writes to, for tests that the system never reads from one: a read would
// block. On Linux it is a FIFO made at the path given. Windows keeps pipes out of folders, so
// there it is a pipe of the system's pipe namespace named after the path's last component,
// listening for as many readers as a test opens, until the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class PipeWithoutWriter {
public:
    explicit PipeWithoutWriter(const std::filesystem::path& where);
    ~PipeWithoutWriter();
    PipeWithoutWriter(const PipeWithoutWriter&) = delete;
    PipeWithoutWriter& operator=(const PipeWithoutWriter&) = delete;

    // The path text that names the pipe.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::vector<void*> m_instances;
};

} // namespace testsupport
