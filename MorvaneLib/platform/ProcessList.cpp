/*
 * Lists running processes by scanning the numeric entries of /proc, skipping the ones that have
 * already ended. Each process is named by the last component of its exe link or, when that link
 * cannot be read, by its comm text. A process that vanishes during the scan is dropped, because
 * hasEnded counts an unreadable stat file as ended. Processes with no readable name are left out.
 */
#include "platform/ProcessList.h"

#include <charconv>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::string_view DeletedMark = " (deleted)";

// The numeric entries of /proc are the processes.
bool parseProcessId(const char* name, std::uint32_t& processId)
{
    const std::string_view text(name);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), processId);
    // The whole entry name must be digits and 0 is refused, so entries such as "self" or "1a" are
    // not taken as processes.
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && processId != 0;
}

bool readExecutableName(const std::string& folder, std::string& name)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof target);
    // A length that fills the buffer may have been cut short, so it is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return false;
    std::string_view path(target, static_cast<std::size_t>(length));
    // The kernel appends " (deleted)" to the link of an executable removed since the process
    // started; it is cut off so that the name is the file's own.
    if (path.ends_with(DeletedMark))
        path.remove_suffix(DeletedMark.size());
    const std::size_t slash = path.rfind('/');
    name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    return !name.empty();
}

bool readCommName(const std::string& folder, std::string& name)
{
    const int file = ::open((folder + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char buffer[64];
    const ssize_t length = ::read(file, buffer, sizeof buffer);
    ::close(file);
    if (length <= 0)
        return false;
    std::string_view text(buffer, static_cast<std::size_t>(length));
    // The comm text ends in a newline, which is not part of the name.
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    name = std::string(text);
    return true;
}

// A zombie (Z) or a dead process (X) has ended; only its entry is left.
bool hasEnded(const std::string& folder)
{
    const int file = ::open((folder + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return true;
    char buffer[512];
    const ssize_t length = ::read(file, buffer, sizeof buffer);
    ::close(file);
    if (length <= 0)
        return true;
    // "pid (comm) state ...": the name may hold blanks and parentheses, the state follows the last ")".
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    const std::size_t close = text.rfind(')');
    // When no state follows the last ")", the process is taken as still running.
    if (close == std::string_view::npos || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    return state == 'Z' || state == 'X';
}

} // namespace

bool listProcesses(std::vector<ProcessInfo>& processes)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    std::vector<ProcessInfo> found;
    while (const dirent* entry = ::readdir(proc)) {
        ProcessInfo process;
        if (!parseProcessId(entry->d_name, process.processId))
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        if (hasEnded(folder))
            continue;
        if (readExecutableName(folder, process.executableName) || readCommName(folder, process.executableName))
            found.push_back(std::move(process));
    }
    ::closedir(proc);
    processes = std::move(found);
    return true;
}

} // namespace platform
