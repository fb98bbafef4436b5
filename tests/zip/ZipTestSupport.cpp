/*
 * Provides what the archive writer's tests rely on: a shell runner with one build for Wine and one
 * for POSIX popen, single-quote escaping for the commands it builds, checkers that hand a finished
 * archive to Python's zipfile or to 7z and turn their output into a verdict, seeded generators of
 * compressible and incompressible content, source files with set times, and an output wrapper that
 * injects write and seek failures. The checkers build their whole command through quoted and run,
 * so each argument reaches the shell inside single quotes. ZipThreads and the failing output both
 * need to stay alive while the writer works.
 */
#include "ZipTestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>
#ifdef _WIN32
#include "UnderWine.h"
#include "platform/win32/WideText.h"

#include <atomic>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace ziptest {

#ifdef _WIN32

namespace {

// Returns an empty string when the file cannot be opened, which run relies on to tell a missing
// status file from a written one.
std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// The readers are Linux programs: Wine starts the Linux shell given by its path on Wine's drive
// of the Linux root, in this process's working directory. It gives such a program neither a
// handle to wait for nor the pipes of this process, so the shell runs a script that leaves the
// output and the exit status in files of a folder of their own, the status last.
int run(const std::string& command, std::string& output)
{
    output.clear();
    // Counts calls across threads so that, together with the process id, each call gets a folder
    // of its own, such as morvane-run-412-3 for the third call of process 412.
    static std::atomic<unsigned> runs{0};
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("morvane-run-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++runs));
    std::error_code failed;
    // An existing folder of the same name also returns false here, so the call fails with -1 and
    // empty output rather than sharing another run's files.
    if (!std::filesystem::create_directory(folder, failed))
        return -1;
    const std::string linuxFolder = testsupport::linuxPathUnderWine(folder);
    int status = -1;
    if (linuxFolder.empty()) {
        output = "no Linux side to run this on: " + command;
    } else {
        // The command runs in a subshell with stdin from /dev/null and both streams in one file;
        // the status is written under a temporary name and then renamed, so the poll below never
        // reads a half-written number.
        std::ofstream(folder / "command.sh", std::ios::binary)
            << "(" << command << ") >" << quoted(linuxFolder + "/output") << " 2>&1 </dev/null\n"
            << "echo $? >" << quoted(linuxFolder + "/status.tmp") << "\n"
            << "mv " << quoted(linuxFolder + "/status.tmp") << " " << quoted(linuxFolder + "/status") << "\n";
        std::wstring commandLine;
        platform::toWide("sh \"" + linuxFolder + "/command.sh\"", commandLine);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (::CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &started)) {
            // Both handles are closed at once since completion is seen only through the status
            // file.
            if (started.hProcess)
                ::CloseHandle(started.hProcess);
            if (started.hThread)
                ::CloseHandle(started.hThread);
            // Polls every 10 ms for at most two minutes; on timeout whatever output exists is
            // still returned, with status left at -1.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!std::filesystem::exists(folder / "status") && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            output = readWhole(folder / "output");
            const std::string code = readWhole(folder / "status");
            // An empty status means the script did not finish before the deadline or its status
            // file could not be read.
            if (!code.empty())
                status = std::atoi(code.c_str());
            else
                output += "no end of: " + command;
        } else {
            output = "cannot start the Linux shell for: " + command;
        }
    }
    std::error_code ignored;
    // Removes the folder with its script and result files on every path past its creation,
    // ignoring errors.
    std::filesystem::remove_all(folder, ignored);
    return status;
}

#else

int run(const std::string& command, std::string& output)
{
    output.clear();
    // Appending 2>&1 merges stderr into the pipe so output holds both streams in the order the
    // shell wrote them.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer;
    std::size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), count);
    const int status = ::pclose(pipe);
    // A command ended by a signal reports -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

// Wraps text in single quotes, closing, escaping and reopening around each quote inside: it's
// becomes 'it'\''s', and empty text becomes '', an empty argument.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

namespace {

// Run with -c; it reads the archive path, the password (empty for none) and the manifest path from
// argv, and exits with a message at the first difference, so the output is ok or that message.
constexpr const char* zipfileCheck = R"(import sys, zipfile
archive, password, manifest = sys.argv[1], sys.argv[2].encode(), sys.argv[3]
expected = []
with open(manifest, 'rb') as f:
    for line in f.read().decode().split('\n'):
        if line:
            name, _, source = line.partition('\t')
            expected.append((name, source))
with zipfile.ZipFile(archive) as z:
    if password:
        z.setpassword(password)
    names = z.namelist()
    if names != [name for name, _ in expected]:
        sys.exit('names differ: %r' % names)
    bad = z.testzip()
    if bad is not None:
        sys.exit('bad entry %s' % bad)
    for name, source in expected:
        info = z.getinfo(name)
        if not source:
            if not info.is_dir() or info.file_size != 0 or info.flag_bits & 1:
                sys.exit('folder entry %s' % name)
            continue
        if bool(info.flag_bits & 1) != bool(password):
            sys.exit('encryption of %s' % name)
        with open(source, 'rb') as f:
            if z.read(name) != f.read():
                sys.exit('content of %s differs' % name)
print('ok')
)";

} // namespace

std::string checkWithPython(const std::filesystem::path& archive, const std::string& password,
                            const std::vector<std::pair<std::string, std::string>>& expected)
{
    const char* python = std::getenv("MORVANE_TEST_PYTHON");
    // The manifest sits beside the archive, one name, tab and source line per expected entry.
    const std::filesystem::path manifest = archive.string() + ".manifest";
    {
        // The scope closes the stream so the manifest is complete on disk before Python reads it.
        std::ofstream list(manifest, std::ios::binary);
        for (const auto& [name, source] : expected)
            list << name << '\t' << source << '\n';
    }
    std::string output;
    // The exit status is not used; the verdict is the text alone.
    run(quoted(python ? python : "/usr/bin/python3") + " -c " + quoted(zipfileCheck) + " " + quoted(archive.string())
            + " " + quoted(password) + " " + quoted(manifest.string()),
        output);
    std::filesystem::remove(manifest);
    // Trims trailing newlines so a pass compares equal to ok.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

void writeSource(const std::filesystem::path& path, const std::string& bytes, std::time_t lastWrite,
                 std::time_t lastAccess)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    // The times are set after the write, since writing would replace the chosen last-write time.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
#ifdef _WIN32
    const auto fileTime = [](std::time_t unixSeconds) {
        // FILETIME counts 100-nanosecond intervals from 1601, so the seconds are shifted to that
        // epoch and then scaled.
        const auto intervals = static_cast<std::uint64_t>((static_cast<std::int64_t>(unixSeconds) + 11644473600) * 10000000);
        return FILETIME{static_cast<DWORD>(intervals & 0xFFFFFFFF), static_cast<DWORD>(intervals >> 32)};
    };
    // Only attribute-write access is requested; the creation time is left alone, and a failure to
    // open leaves the times unchanged without an error.
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const FILETIME accessed = fileTime(lastAccess);
        const FILETIME written = fileTime(lastWrite);
        ::SetFileTime(file, nullptr, &accessed, &written);
        ::CloseHandle(file);
    }
#else
    // utimensat takes the access time first and the modification time second, both with zero
    // nanoseconds.
    const struct timespec times[2] = {{lastAccess, 0}, {lastWrite, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
#endif
}

std::time_t utc(int year, int month, int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    const sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
    // sys_days counts days from the Unix epoch in UTC, so utc(1970, 1, 2, 0, 0, 1) returns 86401.
    return system_clock::to_time_t(date + hours{hour} + minutes{minute} + seconds{second});
}

std::string logText(std::size_t size, unsigned seed)
{
    static constexpr std::array<const char*, 6> levels{"INFO", "DEBUG", "WARN", "ERROR", "TRACE", "INFO"};
    static constexpr std::array<const char*, 8> words{
        "connection", "request", "timeout", "service", "retry", "accepted", "queue", "checksum"};
    std::mt19937 random(seed);
    std::ostringstream text;
    std::size_t line = 0;
    // Only whole lines are written, so the text overshoots and is cut to exactly size at the end,
    // possibly mid-line.
    while (static_cast<std::size_t>(text.tellp()) < size) {
        text << "2021-06-07 10:" << (line / 60) % 60 << ':' << line % 60 << ' ' << levels[random() % levels.size()]
             << " [worker-" << random() % 16 << "] ";
        // Each line has three to ten words; every draw comes from the one seeded generator, so the
        // same seed and size give the same text.
        for (unsigned i = 0, count = 3 + random() % 8; i < count; ++i)
            text << words[random() % words.size()] << ' ';
        // Lines end in CRLF, and the id is one generator draw printed in hex.
        text << "id=" << std::hex << random() << std::dec << "\r\n";
        ++line;
    }
    return text.str().substr(0, size);
}

std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Keeps only the low eight bits of each draw.
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::uint32_t crcOf(const std::string& bytes)
{
    // Starting crc32 from 0 gives the checksum of these bytes alone.
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void setVariable(const char* name, const std::optional<std::string>& value)
{
#ifdef _WIN32
    // An empty value removes the variable.
    ::_putenv_s(name, value ? value->c_str() : "");
#else
    // Overwrite flag 1 replaces an existing value.
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
#endif
}

ZipThreads::ZipThreads(const std::string& count)
{
    // Saves the old value before the change so the destructor can put it back.
    if (const char* previous = std::getenv("MORVANE_ZIP_THREADS"))
        m_previous = previous;
    setVariable("MORVANE_ZIP_THREADS", count.empty() ? std::nullopt : std::optional<std::string>(count));
}

ZipThreads::~ZipThreads()
{
    // Restores the saved value, or removes the variable when none was set before.
    setVariable("MORVANE_ZIP_THREADS", m_previous);
}

std::string threadCountName(const ::testing::TestParamInfo<unsigned>& info)
{
    // Gives parameter names such as 1Thread and 8Threads.
    return std::to_string(info.param) + (info.param == 1 ? "Thread" : "Threads");
}

std::string checkWith7z(const std::filesystem::path& archive, const std::string& password)
{
    std::string output;
    // -p with an empty password keeps 7z from asking for one.
    const int status = run("7z t -bd -p" + quoted(password) + " " + quoted(archive.string()), output);
    // Both a zero exit status and 7z's success line are needed; otherwise the whole output is
    // returned for the test's message.
    return status == 0 && output.find("Everything is Ok") != std::string::npos ? "" : output;
}

namespace {

// Passes writes and seeks to the real archive file after consulting the fault hooks, tracking the
// offset the next write starts at.
class FailingOutput final : public ZipOutput {
public:
    FailingOutput(std::unique_ptr<ZipOutput> file, const OutputFaults& faults) : m_file(std::move(file)), m_faults(faults) {}

    std::size_t write(const void* data, std::size_t size) override
    {
        // The hook's answer is capped at size, so a hook cannot make the file take more than was
        // offered.
        const std::size_t allowed = m_faults.write ? std::min(size, m_faults.write(m_position, size)) : size;
        const std::size_t written = m_file->write(data, allowed);
        // Advances only by what the file took, so after a short write the next write's offset is
        // the first byte not taken.
        m_position += written;
        return written;
    }

    bool seek(std::uint64_t offset) override
    {
        // A refused seek never reaches the file, and the tracked position moves only when the hook
        // and the file both succeed.
        if ((m_faults.seek && !m_faults.seek(offset)) || !m_file->seek(offset))
            return false;
        m_position = offset;
        return true;
    }

    // Truncation and closing pass straight through and leave the tracked position unchanged.
    bool truncate(std::uint64_t size) override { return m_file->truncate(size); }
    bool close() override { return m_file->close(); }

private:
    std::unique_ptr<ZipOutput> m_file;
    const OutputFaults& m_faults;
    std::uint64_t m_position = 0;
};

} // namespace

std::unique_ptr<ZipOutput> failingOutput(const std::string& archivePath, const OutputFaults& faults)
{
    // Returns null without wrapping when the file cannot be created.
    std::unique_ptr<ZipOutput> file = createZipFile(archivePath);
    if (!file)
        return nullptr;
    return std::make_unique<FailingOutput>(std::move(file), faults);
}

} // namespace ziptest
