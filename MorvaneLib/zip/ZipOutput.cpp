/*
 * Turns a Windows path text into a platform path, creates the archive file there, and wraps it as
 * the device the writer writes to, each device operation passing straight to the file.
 */
#include "zip/ZipOutput.h"

#include "platform/BinaryFile.h"
#include "platform/Path.h"

#include <utility>

namespace {

class ZipFile final : public ZipOutput {
public:
    explicit ZipFile(platform::BinaryFile file) : m_file(std::move(file)) {}

    std::size_t write(const void* data, std::size_t size) override { return m_file.write(data, size); }
    bool seek(std::uint64_t offset) override { return m_file.seek(offset); }
    bool truncate(std::uint64_t size) override { return m_file.truncate(size); }
    bool close() override { return m_file.close(); }

private:
    platform::BinaryFile m_file;
};

} // namespace

std::unique_ptr<ZipOutput> createZipFile(const std::string& archivePath)
{
    std::string linuxPath;
    platform::BinaryFile file;
    // A path that cannot be translated never reaches file creation; either failure yields null.
    if (!platform::toLinuxPath(archivePath, linuxPath) || !file.createForWriting(linuxPath))
        return nullptr;
    // The open file moves into the device, which then owns it.
    return std::make_unique<ZipFile>(std::move(file));
}
