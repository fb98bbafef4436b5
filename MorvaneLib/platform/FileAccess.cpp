/*
 * Answers questions about one path, each starting from the Windows path text translated by Path.h
 * into a Linux path. Most checks are a single stat or lstat of that path. The one exception is
 * isReadableFile, which also opens the file to prove it can be read. absoluteLinuxPath only builds
 * a path text and touches no file.
 */
#include "platform/FileAccess.h"

#include "platform/Path.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool isSpecialMode(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

} // namespace

bool absoluteLinuxPath(std::string_view path, std::string& linuxPath)
{
    std::string translated;
    if (!toLinuxPath(path, translated))
        return false;
    // A leading "./" or a lone "." is dropped so the join below is tidy: with working folder
    // "/home/u", "./a.txt" gives "/home/u/a.txt" and "." gives "/home/u/".
    if (translated.starts_with("./"))
        translated.erase(0, 2);
    else if (translated == ".")
        translated.clear();
    if (!translated.starts_with('/')) {
        // With a null buffer and size 0, getcwd allocates the text itself, so it must be released
        // with free.
        char* folder = ::getcwd(nullptr, 0);
        if (!folder)
            return false;
        std::string absolute = folder;
        ::free(folder);
        // The working folder is "/" only at the root; any other folder gets one slash added before
        // the relative part.
        if (absolute.back() != '/')
            absolute += '/';
        translated = absolute + translated;
    }
    linuxPath = translated;
    return true;
}

bool isReadableFile(std::string_view path)
{
    std::string linuxPath;
    struct stat status;
    // stat follows links, so a link to a regular file passes, and the open below then reads
    // through it.
    if (!toLinuxEntryPath(path, linuxPath) || ::stat(linuxPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // O_NONBLOCK: should the file have been swapped for a FIFO since, the open must not wait.
    const int file = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}

bool isSpecialFile(std::string_view path)
{
    std::string linuxPath;
    struct stat status;
    return toLinuxEntryPath(path, linuxPath) && ::stat(linuxPath.c_str(), &status) == 0 && isSpecialMode(status.st_mode);
}

bool isDanglingLink(std::string_view path)
{
    std::string linuxPath;
    struct stat status;
    if (!toLinuxEntryPath(path, linuxPath) || ::lstat(linuxPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return false;
    // The entry is a link by lstat; stat failing on it means its target cannot be reached.
    return ::stat(linuxPath.c_str(), &status) != 0;
}

} // namespace platform
