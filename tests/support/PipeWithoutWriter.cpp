/*
 * On Linux makeFifo creates a FIFO at the given path, and that path is kept. On Windows the
 * constructor creates instanceCount outbound instances of one named pipe under \\.\pipe\. The
 * pipe's name joins this process's ID and the path's last component. The destructor closes every
 * handle it holds.
 */
#include "PipeWithoutWriter.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include "SpecialFiles.h"
#endif

namespace testsupport {

#ifdef _WIN32

namespace {

// Each reader that opens the pipe takes an instance of its own; no test opens it more often.
constexpr int instanceCount = 16;

} // namespace

PipeWithoutWriter::PipeWithoutWriter(const std::filesystem::path& where)
{
    // The process ID keeps the names of two test processes apart, and the filename keeps two pipes
    // of one process apart.
    const std::wstring name = L"\\\\.\\pipe\\morvane-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
        + where.filename().wstring();
    // Each instance can take one reader, so creating them all up front lets that many opens find
    // one.
    for (int i = 0; i < instanceCount; ++i) {
        const HANDLE instance = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                                   PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (instance == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot create a pipe for " + where.string());
        m_instances.push_back(instance);
    }
    // The name, converted to narrow text, is what path() returns for tests to open.
    m_path = std::filesystem::path(name).string();
}

PipeWithoutWriter::~PipeWithoutWriter()
{
    for (void* instance : m_instances)
        ::CloseHandle(instance);
}

#else

// Here nothing but the FIFO at the given path is made, so the destructor has nothing to release.
PipeWithoutWriter::PipeWithoutWriter(const std::filesystem::path& where) : m_path(where.string())
{
    makeFifo(where);
}

PipeWithoutWriter::~PipeWithoutWriter() = default;

#endif

} // namespace testsupport
