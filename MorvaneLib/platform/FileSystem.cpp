/*
 * Implements the platform file operations over Linux paths translated from Windows path texts. It
 * covers queries, listing, reading whole files, replacing a file through a temporary renamed over
 * it, rewriting in place, appending, and cleaning up temporaries. FolderTreeWalk walks a tree
 * through open folder descriptors, resolving each name against the current level rather than a
 * full path text. Temporary names carry the process id, which removeAbandonedTemporaries reads
 * back to delete the leftovers of processes that no longer run.
 */
#include "platform/FileSystem.h"

#include "platform/FolderNames.h"
#include "platform/FolderTree.h"
#include "platform/Path.h"
#include "platform/RewriteTemporaries.h"

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Owns at most one descriptor and closes it when destroyed or reset; release hands the descriptor
// out without closing it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    bool close()
    {
        // The descriptor is forgotten before ::close, so a failed close can never lead to a second
        // close; an empty holder counts as closed successfully.
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset(int fd = -1)
    {
        close();
        m_fd = fd;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

FileInfo infoFrom(const struct stat& status, EntryKind kind)
{
    FileInfo info;
    info.kind = kind;
    info.modified = status.st_mtime;
    // A negative size clamps to 0, and read-only means only that the owner lacks the write bit.
    info.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    info.readOnly = (status.st_mode & S_IWUSR) == 0;
    return info;
}

// What the entry named relative to an open folder (or to the working directory) is.
bool infoAt(int folder, const char* name, FileInfo& info)
{
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A link is reported with its target's size and times only when the target is a regular file;
    // links to folders and broken links come out as Other with the link's own status.
    if (S_ISLNK(status.st_mode)) {
        struct stat target;
        if (::fstatat(folder, name, &target, 0) == 0 && S_ISREG(target.st_mode))
            info = infoFrom(target, EntryKind::LinkToRegularFile);
        else
            info = infoFrom(status, EntryKind::Other);
        return true;
    }
    if (S_ISDIR(status.st_mode))
        info = infoFrom(status, EntryKind::Folder);
    else if (S_ISREG(status.st_mode))
        info = infoFrom(status, EntryKind::RegularFile);
    else
        info = infoFrom(status, EntryKind::Other);
    return true;
}

bool infoOf(const std::string& linuxPath, FileInfo& info)
{
    // AT_FDCWD makes a relative path resolve against the working directory.
    return infoAt(AT_FDCWD, linuxPath.c_str(), info);
}

// The platform refuses to write a file that is read-only for its owner, whoever asks.
bool writable(const std::string& linuxPath, const struct stat& status)
{
    return (status.st_mode & S_IWUSR) != 0 && ::access(linuxPath.c_str(), W_OK) == 0;
}

std::string folderOf(const std::string& linuxPath)
{
    // For example "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
    const auto slash = linuxPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : linuxPath.substr(0, slash);
}

// The file a write to linuxPath lands in: through a symbolic link to its target.
std::string writeTarget(const std::string& linuxPath)
{
    struct stat status;
    // realpath resolves every link on the way; when the target is missing it fails and the link
    // path itself is returned, so a later rename replaces the link.
    if (::lstat(linuxPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* real = ::realpath(linuxPath.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return linuxPath;
}

bool writeAll(int fd, std::string_view bytes)
{
    // Partial writes are continued from where they stopped, and EINTR is retried; on failure errno
    // is left as the failing write set it.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool readAll(int fd, std::string& bytes)
{
    // The bytes are gathered in a local string, so the caller's string is left untouched when a
    // read fails.
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    bytes = std::move(content);
    return true;
}

// Opens a regular file for reading; anything else (a FIFO, a device) is never opened, so
// reading cannot block on it or disturb it.
bool openRegularForReading(const std::string& linuxPath, FileDescriptor& fd, struct stat& status)
{
    // The stat comes first so that a FIFO or device is rejected without ever being opened; errno
    // is then untouched, which copyFile uses to tell "not regular" from a system error.
    if (::stat(linuxPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // O_NONBLOCK keeps the open from waiting should the path have become a FIFO since the stat;
    // the fstat then checks the file actually opened.
    FileDescriptor opened(::open(linuxPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!opened.valid() || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Blocking mode is restored for the reads that follow; a failing F_GETFL just leaves the flag
    // set.
    const int flags = ::fcntl(opened.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK);
    fd.reset(opened.release());
    return true;
}

std::string temporaryName()
{
    // The name is built from this process's id; removeAbandonedTemporaries reads that id back with
    // rewriteTemporaryProcess.
    return rewriteTemporaryName(static_cast<unsigned long>(::getpid()));
}

std::string temporaryNameIn(const std::string& folder)
{
    // Avoids a double slash at the root: folder "/" gives "/name", folder "/tmp" gives
    // "/tmp/name".
    return (folder == "/" ? std::string("/") : folder + "/") + temporaryName();
}

// Creates a fresh temporary file in the folder (permissions from the umask).
bool createTemporary(const std::string& folder, std::string& path, FileDescriptor& fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = temporaryNameIn(folder);
        // O_EXCL never reuses an existing file. Only EEXIST is retried, up to 100 times; any other
        // error fails at once and leaves errno set for the caller.
        const int opened = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (opened >= 0) {
            fd.reset(opened);
            path = std::move(candidate);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Atomic relies on the rename alone; Synced also runs fdatasync on the temporary before renaming
// it.
enum class Durability { Atomic, Synced };

// Writes the bytes produced by fill into a temporary file beside target, gives it the mode
// and the owner asked for, and renames it over target. The rename alone makes the replacement
// all or nothing for every reader; a synced replacement also reaches the disk before the
// rename, for files that must survive a power loss.
template <typename Fill, typename Finish>
bool replaceThroughTemporary(const std::string& target, Durability durability, Fill fill, Finish finish)
{
    std::string temporary;
    FileDescriptor fd;
    // The temporary lives in the target's own folder because rename cannot move a file between
    // file systems.
    if (!createTemporary(folderOf(target), temporary, fd))
        return false;
    // finish runs only after fill succeeds, and the sync only after both.
    const bool written = fill(fd.get()) && finish(fd.get())
        && (durability == Durability::Atomic || ::fdatasync(fd.get()) == 0);
    // The descriptor is closed on every path, and a failing close counts as a failed write; on any
    // failure the temporary is unlinked and the target is left as it was.
    if (!fd.close() || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The listed names with what readInfo tells of each, in their order; a name gone since its
// folder was read is left out.
template <typename ReadInfo>
std::vector<FolderEntry> entriesWithInfo(std::vector<std::string>& names, const ReadInfo& readInfo)
{
    std::vector<FolderEntry> listed;
    listed.reserve(names.size());
    // Each kept name is moved out of names, so the caller's vector is consumed; entries whose info
    // cannot be read are skipped with their names left in place.
    for (std::string& name : names) {
        FolderEntry entry;
        if (!readInfo(name, entry.info))
            continue;
        entry.name = std::move(name);
        listed.push_back(std::move(entry));
    }
    return listed;
}

} // namespace

bool pathExists(std::string_view path)
{
    std::string linuxPath;
    struct stat status;
    // lstat does not follow links, so a dangling link still counts as existing.
    return toLinuxEntryPath(path, linuxPath) && ::lstat(linuxPath.c_str(), &status) == 0;
}

bool isFolder(std::string_view path)
{
    std::string linuxPath;
    struct stat status;
    // stat follows links, so a link to a folder counts as a folder.
    return toLinuxEntryPath(path, linuxPath) && ::stat(linuxPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool getFileInfo(std::string_view path, FileInfo& info)
{
    std::string linuxPath;
    return toLinuxEntryPath(path, linuxPath) && infoOf(linuxPath, info);
}

bool listFolder(std::string_view folder, std::vector<FolderEntry>& entries, std::vector<FolderEntry>* unnamable)
{
    std::string linuxFolder;
    std::vector<std::string> names;
    std::vector<std::string> unnamableNames;
    if (!toLinuxEntryPath(folder, linuxFolder)
        || !readFolderNames(linuxFolder, names, unnamable ? &unnamableNames : nullptr))
        return false;
    // The prefix avoids a double slash when listing the root.
    const std::string prefix = linuxFolder == "/" ? "/" : linuxFolder + "/";
    const auto readInfo = [&prefix](const std::string& name, FileInfo& info) { return infoOf(prefix + name, info); };
    entries = entriesWithInfo(names, readInfo);
    if (unnamable)
        *unnamable = entriesWithInfo(unnamableNames, readInfo);
    return true;
}

bool createFolder(std::string_view path)
{
    std::string linuxPath;
    // Mode 0777 is narrowed by the umask, and an existing entry of any kind makes mkdir fail.
    return toLinuxEntryPath(path, linuxPath) && ::mkdir(linuxPath.c_str(), 0777) == 0;
}

bool removeFolder(std::string_view path)
{
    std::string linuxPath;
    return toLinuxEntryPath(path, linuxPath) && ::rmdir(linuxPath.c_str()) == 0;
}

bool deleteFile(std::string_view path)
{
    std::string linuxPath;
    struct stat status;
    // Folders are refused; a link is removed itself, whatever it points at.
    if (!toLinuxEntryPath(path, linuxPath) || ::lstat(linuxPath.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    // A non-link file that is read-only for its owner is refused, keeping the platform rule that
    // such files are not changed.
    if (!S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        return false;
    return ::unlink(linuxPath.c_str()) == 0;
}

bool copyFile(std::string_view source, std::string_view target, std::string& failure)
{
    const auto fail = [&](std::string why) {
        failure = std::move(why);
        return false;
    };
    const auto systemError = [](const char* doing, int error) {
        return std::string(doing) + ": " + std::generic_category().message(error);
    };
    std::string sourcePath;
    std::string targetPath;
    if (!toLinuxEntryPath(source, sourcePath))
        return fail("the file's path names nothing on this system");
    if (!toLinuxEntryPath(target, targetPath))
        return fail("the copy's path names nothing on this system");
    FileDescriptor input;
    struct stat sourceStatus;
    // errno is cleared so that a non-regular source, which sets no errno, reads as "not a regular
    // file" rather than as an old error.
    errno = 0;
    if (!openRegularForReading(sourcePath, input, sourceStatus))
        return fail(errno != 0 ? systemError("reading", errno) : "it is not a regular file");

    // Writing through a link lands on its target, so the link itself survives the copy.
    targetPath = writeTarget(targetPath);
    struct stat targetStatus;
    // A missing target is fine; an existing one must be a regular file this process may write.
    if (::stat(targetPath.c_str(), &targetStatus) == 0
        && (!S_ISREG(targetStatus.st_mode) || !writable(targetPath, targetStatus)))
        return fail("the copy would replace something that is not a writable file");

    int readError = 0;
    int writeError = 0;
    const auto fill = [&](int output) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(input.get(), buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                // Errors are recorded here because replaceThroughTemporary reports only true or
                // false, and its cleanup may change errno afterwards.
                readError = errno;
                return false;
            }
            if (got == 0)
                return true;
            if (!writeAll(output, std::string_view(buffer, static_cast<size_t>(got)))) {
                writeError = errno;
                return false;
            }
        }
    };
    const auto finish = [&](int output) {
        // Only the permission bits 0777 are carried over, never set-id or sticky bits, along with
        // the source's access and modification times.
        const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
        if (::fchmod(output, sourceStatus.st_mode & 0777) == 0 && ::futimens(output, times) == 0)
            return true;
        writeError = errno;
        return false;
    };
    // errno is cleared so that a failure inside replaceThroughTemporary itself (create, close,
    // rename) can be told apart; EIO stands in when no error number was left.
    errno = 0;
    if (replaceThroughTemporary(targetPath, Durability::Atomic, fill, finish))
        return true;
    if (readError != 0)
        return fail(systemError("reading", readError));
    return fail(systemError("writing the copy", writeError != 0 ? writeError : (errno != 0 ? errno : EIO)));
}

bool readFile(std::string_view path, std::string& bytes)
{
    std::string linuxPath;
    FileDescriptor fd;
    struct stat status;
    // A non-regular file is refused without being opened, and bytes is set only after the whole
    // file has been read.
    return toLinuxEntryPath(path, linuxPath) && openRegularForReading(linuxPath, fd, status) && readAll(fd.get(), bytes);
}

bool replaceFile(std::string_view path, std::string_view bytes)
{
    std::string linuxPath;
    if (!toLinuxEntryPath(path, linuxPath))
        return false;
    linuxPath = writeTarget(linuxPath);
    struct stat existing;
    // A missing file is created with umask permissions; an existing one must be a regular file
    // this process may write.
    const bool exists = ::stat(linuxPath.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || !writable(linuxPath, existing)))
        return false;

    const auto fill = [&](int output) { return writeAll(output, bytes); };
    const auto finish = [&](int output) {
        if (!exists)
            return true;
        // The owner is set before the mode because changing owners can clear set-id bits, which
        // the fchmod then restores. EPERM is ignored because a process without the privilege
        // cannot give files away, and the file then keeps this process's owner.
        if (::fchown(output, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
            return false;
        return ::fchmod(output, existing.st_mode & 07777) == 0;
    };
    // Synced, so the new contents reach the disk before the rename makes them visible.
    return replaceThroughTemporary(linuxPath, Durability::Synced, fill, finish);
}

bool rewriteInPlace(std::string_view path, std::string_view bytes)
{
    std::string linuxPath;
    if (!toLinuxEntryPath(path, linuxPath))
        return false;
    linuxPath = writeTarget(linuxPath);
    struct stat existing;
    // Unlike replaceFile, the file must already exist, and readers can see a mix of old and new
    // bytes while it is being written.
    if (::stat(linuxPath.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode) || !writable(linuxPath, existing))
        return false;
    FileDescriptor fd(::open(linuxPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid() || ::fstat(fd.get(), &existing) != 0)
        return false;
    // Only the blocks the file holds are written, so the write cannot run out of space halfway.
    const auto held = static_cast<std::uint64_t>(existing.st_blocks) * 512;
    // For example, st_size 1000 with st_blocks 8 holds 4096 bytes, so up to 4096 are accepted; a
    // sparse file is bounded by its size instead.
    if (bytes.size() > std::max<std::uint64_t>(held, static_cast<std::uint64_t>(existing.st_size)))
        return false;
    std::string_view rest = bytes;
    // pwrite at explicit offsets continues partial writes and retries EINTR without depending on
    // the file position.
    for (off_t at = 0; !rest.empty();) {
        const ssize_t written = ::pwrite(fd.get(), rest.data(), rest.size(), at);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        rest.remove_prefix(static_cast<size_t>(written));
        at += written;
    }
    // Truncating to the new length cuts off the old tail when the new contents are shorter, and
    // fdatasync makes the rewrite durable before the close.
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fdatasync(fd.get()) != 0)
        return false;
    return fd.close();
}

bool appendToFile(std::string_view path, std::string_view bytes)
{
    std::string linuxPath;
    if (!toLinuxEntryPath(path, linuxPath))
        return false;
    struct stat existing;
    // A missing file is allowed and gets created below with umask permissions; an existing one
    // must be a regular file this process may write.
    if (::stat(linuxPath.c_str(), &existing) == 0 && (!S_ISREG(existing.st_mode) || !writable(linuxPath, existing)))
        return false;
    // O_APPEND puts every write at the current end, even if another writer has grown the file
    // meanwhile.
    FileDescriptor fd(::open(linuxPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.valid())
        return false;
    const bool written = writeAll(fd.get(), bytes);
    return fd.close() && written;
}

bool renameFile(std::string_view from, std::string_view to)
{
    std::string fromPath;
    std::string toPath;
    // rename replaces an existing target, and it cannot move a file to another file system.
    return toLinuxEntryPath(from, fromPath) && toLinuxEntryPath(to, toPath) && ::rename(fromPath.c_str(), toPath.c_str()) == 0;
}

bool createPrivateFolder(std::string_view path)
{
    std::string linuxPath;
    if (!toLinuxEntryPath(path, linuxPath))
        return false;
    // An existing entry is accepted here and vetted below; O_NOFOLLOW and O_DIRECTORY then refuse
    // a link or anything that is not a folder.
    if (::mkdir(linuxPath.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    // The folder must belong to the effective user, and any permissions other than exactly 0700
    // are forced to 0700.
    const bool ours = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && ((status.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ours;
}

bool isRealFolder(std::string_view path)
{
    std::string linuxPath;
    struct stat status;
    // lstat, so a link to a folder is not a real folder.
    return toLinuxEntryPath(path, linuxPath) && ::lstat(linuxPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool linkIsSafeToFollow(std::string_view link, std::string_view folder)
{
    std::string linkPath;
    std::string folderPath;
    struct stat linkStatus;
    if (!toLinuxEntryPath(link, linkPath) || ::lstat(linkPath.c_str(), &linkStatus) != 0)
        return false;
    // A non-link is always safe to follow; a dangling link never is.
    if (!S_ISLNK(linkStatus.st_mode))
        return true;
    struct stat targetStatus;
    if (::stat(linkPath.c_str(), &targetStatus) != 0)
        return false;
    // A link owned by root, or by the owner of its target, is trusted without checking where it
    // leads.
    if (linkStatus.st_uid == 0 || linkStatus.st_uid == targetStatus.st_uid)
        return true;
    if (!toLinuxEntryPath(folder, folderPath))
        return false;
    char* target = ::realpath(linkPath.c_str(), nullptr);
    char* inside = ::realpath(folderPath.c_str(), nullptr);
    bool within = false;
    if (target && inside) {
        const std::string_view targetText(target);
        std::string folderText(inside);
        // The trailing slash keeps "/data/ab" from counting as within "/data/a"; the root needs no
        // extra slash.
        if (folderText != "/")
            folderText += '/';
        within = targetText.starts_with(folderText);
    }
    std::free(target);
    std::free(inside);
    return within;
}

void removeAbandonedTemporaries(std::string_view folder)
{
    std::string linuxFolder;
    std::vector<std::string> names;
    if (!toLinuxEntryPath(folder, linuxFolder) || !readFolderNames(linuxFolder, names))
        return;
    for (const std::string& name : names) {
        unsigned long process = 0;
        // Names that are not this code's temporaries are skipped, as are ids that cannot be a
        // pid_t.
        if (!rewriteTemporaryProcess(name, process) || process > static_cast<unsigned long>(INT_MAX))
            continue;
        // Signal 0 only probes for the process; any answer other than ESRCH, EPERM included, means
        // the process may still be alive, so its file is kept.
        if (::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH)
            continue;
        ::unlink((linuxFolder + "/" + name).c_str());
    }
}

bool getFileAttributes(std::string_view path, std::uint32_t& attributes)
{
    std::string linuxPath;
    struct stat status;
    if (!toLinuxEntryPath(path, linuxPath) || ::stat(linuxPath.c_str(), &status) != 0)
        return false;
    std::uint32_t bits = 0;
    if (S_ISDIR(status.st_mode))
        bits |= fileAttribute::Directory;
    if ((status.st_mode & S_IWUSR) == 0)
        bits |= fileAttribute::ReadOnly;
    // Normal is reported only when neither the folder bit nor the read-only bit applies.
    attributes = bits == 0 ? fileAttribute::Normal : bits;
    return true;
}

bool setFileAttributes(std::string_view path, std::uint32_t attributes)
{
    std::string linuxPath;
    struct stat status;
    if (!toLinuxEntryPath(path, linuxPath) || ::stat(linuxPath.c_str(), &status) != 0)
        return false;
    const mode_t mode = status.st_mode & 07777;
    // Read-only clears every write bit (0222); clearing it adds only the owner's read and write
    // bits. Other attribute bits are ignored.
    const mode_t wanted = (attributes & fileAttribute::ReadOnly) ? (mode & ~static_cast<mode_t>(0222))
                                                                 : (mode | S_IRUSR | S_IWUSR);
    // chmod runs only when the mode actually changes.
    return wanted == mode || ::chmod(linuxPath.c_str(), wanted) == 0;
}

// One open folder of the walk, with the device and inode it had when opened, so a reopened
// descriptor can be checked against it.
struct FolderTreeWalk::Level {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;

    bool isOpen() const { return fd >= 0; }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool reopenFrom(const Level& below);
};

namespace {

// O_NOFOLLOW makes opening a link fail instead of entering the folder it points at.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A real folder's descriptor and identity; false for anything else.
bool openFolderAt(int parent, const char* name, int flags, int& fd, struct stat& status)
{
    FileDescriptor opened(::openat(parent, name, flags));
    // The fstat confirms the opened entry is a folder; fd is handed over only on success.
    if (!opened.valid() || ::fstat(opened.get(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    fd = opened.release();
    return true;
}

bool sameEntry(const struct stat& status, dev_t device, ino_t inode)
{
    return status.st_dev == device && status.st_ino == inode;
}

// The folder that holds the regular file a link leads to, following every link on the way,
// with the file's name in it.
bool folderOfLinkTarget(int folder, const std::string& name, FileDescriptor& holder, std::string& entry)
{
    // O_PATH descriptors locate folders without reading them. Each hop reads one link's text and
    // splits it at its last slash: "../x/f.txt" moves holder to "../x" with entry "f.txt", and
    // "/f" moves it to "/" with entry "f". A relative folder part resolves against the link's own
    // folder, and openat ignores holder for an absolute one.
    holder.reset(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    entry = name;
    for (int hop = 0; hop < 40 && holder.valid(); ++hop) {
        struct stat status;
        if (::fstatat(holder.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (!S_ISLNK(status.st_mode))
            return S_ISREG(status.st_mode);
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(holder.get(), entry.c_str(), text.data(), text.size());
        // A result that fills the whole buffer may be cut short, so it is refused.
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size())
            return false;
        text.resize(static_cast<std::size_t>(length));
        const auto slash = text.rfind('/');
        entry = slash == std::string::npos ? text : text.substr(slash + 1);
        if (slash != std::string::npos) {
            const std::string folderText = slash == 0 ? "/" : text.substr(0, slash);
            holder.reset(::openat(holder.get(), folderText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
    }
    // After 40 hops, or when a folder on the way cannot be opened, the link counts as leading
    // nowhere.
    return false;
}

// Whether the folder is the one identified, or lies below it; climbs the descriptor to the top.
bool liesWithin(FileDescriptor& folder, dev_t device, ino_t inode)
{
    struct stat status;
    // The walk stops with false at the root, where ".." is the folder itself; folder is replaced
    // by each ancestor in turn.
    while (folder.valid() && ::fstat(folder.get(), &status) == 0) {
        if (sameEntry(status, device, inode))
            return true;
        struct stat above;
        FileDescriptor parent(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid() || ::fstat(parent.get(), &above) != 0 || sameEntry(above, status.st_dev, status.st_ino))
            return false;
        folder.reset(parent.release());
    }
    return false;
}

} // namespace

bool FolderTreeWalk::Level::reopenFrom(const Level& below)
{
    struct stat status;
    int opened = -1;
    // Opens ".." of the level below and keeps it only if it is still the same folder by device and
    // inode, so a folder moved during the walk is not taken for its old parent.
    if (!openFolderAt(below.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC, opened, status))
        return false;
    if (!sameEntry(status, device, inode)) {
        ::close(opened);
        return false;
    }
    fd = opened;
    return true;
}

FolderTreeWalk::FolderTreeWalk() = default;
FolderTreeWalk::~FolderTreeWalk() = default;

int FolderTreeWalk::current() const
{
    // -1 when nothing has been entered, which makes the later *at calls with relative names fail.
    return m_levels.empty() ? -1 : m_levels.current().fd;
}

bool FolderTreeWalk::start(std::string_view windowsFolder, bool followLink)
{
    std::string linuxPath;
    // A walk can be started only once.
    if (!m_levels.empty() || !toLinuxEntryPath(windowsFolder, linuxPath))
        return false;
    Level top;
    struct stat status;
    // followLink lifts O_NOFOLLOW for the top folder only; folders entered later are never reached
    // through links.
    if (!openFolderAt(AT_FDCWD, linuxPath.c_str(), followLink ? FolderFlags & ~O_NOFOLLOW : FolderFlags, top.fd,
                      status))
        return false;
    top.device = status.st_dev;
    top.inode = status.st_ino;
    m_levels.enter(top);
    return true;
}

bool FolderTreeWalk::list(std::vector<FolderEntry>& entries, std::vector<FolderEntry>* unnamable) const
{
    // A descriptor of its own, so that reading the folder leaves the walk's untouched.
    const int fd = ::openat(current(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!folder) {
        // The descriptor is closed here only when fdopendir failed; on success it belongs to the
        // DIR.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    std::vector<std::string> names;
    std::vector<std::string> unnamableNames;
    if (!readFolderNames(folder, names, unnamable ? &unnamableNames : nullptr))
        return false;
    // Info is read relative to the current level, not through a path text.
    const auto readInfo = [this](const std::string& name, FileInfo& info) {
        return infoAt(current(), name.c_str(), info);
    };
    entries = entriesWithInfo(names, readInfo);
    if (unnamable)
        *unnamable = entriesWithInfo(unnamableNames, readInfo);
    return true;
}

bool FolderTreeWalk::enter(const std::string& name)
{
    Level below;
    struct stat status;
    // Entering a link fails because FolderFlags includes O_NOFOLLOW.
    if (m_levels.empty() || !openFolderAt(current(), name.c_str(), FolderFlags, below.fd, status))
        return false;
    below.device = status.st_dev;
    below.inode = status.st_ino;
    m_levels.enter(below);
    return true;
}

bool FolderTreeWalk::leave()
{
    return m_levels.leave();
}

std::size_t FolderTreeWalk::depth() const
{
    return m_levels.depth();
}

bool FolderTreeWalk::makeFolder(const std::string& name)
{
    struct stat status;
    // mkdir's EEXIST is accepted only if the existing entry is a real folder and not a link.
    if (::mkdirat(current(), name.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    return ::fstatat(current(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

bool FolderTreeWalk::copyFileTo(const std::string& name, const FolderTreeWalk& target, const std::string& targetName,
                                std::string& failure) const
{
    const auto fail = [&](std::string why) {
        failure = std::move(why);
        return false;
    };
    const auto systemError = [](const char* doing, int error) {
        return std::string(doing) + ": " + std::generic_category().message(error);
    };
    struct stat sourceStatus;
    // The flag 0 follows links, so a link to a regular file copies its target's contents.
    if (::fstatat(current(), name.c_str(), &sourceStatus, 0) != 0)
        return fail(systemError("reading", errno));
    if (!S_ISREG(sourceStatus.st_mode))
        return fail("it is not a regular file");
    // The source is opened non-blocking and checked again by fstat, for the same reason as
    // openRegularForReading.
    FileDescriptor input(::openat(current(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!input.valid() || ::fstat(input.get(), &sourceStatus) != 0)
        return fail(systemError("reading", errno));
    if (!S_ISREG(sourceStatus.st_mode))
        return fail("it is not a regular file");
    if (const int flags = ::fcntl(input.get(), F_GETFL); flags >= 0)
        ::fcntl(input.get(), F_SETFL, flags & ~O_NONBLOCK);

    const int folder = target.current();
    struct stat targetStatus;
    // An existing link at the target name is replaced itself, since renameat swaps the entry
    // rather than writing through it. Any other existing entry must be a regular file its owner
    // may write and this process may write.
    if (::fstatat(folder, targetName.c_str(), &targetStatus, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(targetStatus.st_mode)
        && (!S_ISREG(targetStatus.st_mode) || (targetStatus.st_mode & S_IWUSR) == 0
            || ::faccessat(folder, targetName.c_str(), W_OK, 0) != 0))
        return fail("the copy would replace something that is not a writable file");

    std::string temporary;
    FileDescriptor output;
    // The temporary is created in the target's folder by descriptor, so renameat stays within one
    // folder; only EEXIST is retried, up to 100 times.
    for (int attempt = 0; attempt < 100 && !output.valid(); ++attempt) {
        temporary = temporaryName();
        output.reset(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!output.valid() && errno != EEXIST)
            return fail(systemError("writing the copy", errno));
    }
    if (!output.valid())
        return fail(systemError("writing the copy", EEXIST));
    int readError = 0;
    int writeError = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(input.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readError = errno;
        if (got <= 0)
            break;
        if (!writeAll(output.get(), std::string_view(buffer, static_cast<size_t>(got)))) {
            // EIO stands in when writeAll left no error number.
            writeError = errno != 0 ? errno : EIO;
            break;
        }
    }
    // Mode bits 0777 and times come from the source's fstat status; each later step runs only when
    // no earlier one failed.
    const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
    if (readError == 0 && writeError == 0
        && (::fchmod(output.get(), sourceStatus.st_mode & 0777) != 0 || ::futimens(output.get(), times) != 0))
        writeError = errno;
    if (readError == 0 && writeError == 0 && !output.close())
        writeError = errno != 0 ? errno : EIO;
    if (readError == 0 && writeError == 0
        && ::renameat(folder, temporary.c_str(), folder, targetName.c_str()) != 0)
        writeError = errno;
    if (readError == 0 && writeError == 0)
        return true;
    // On any failure the temporary is closed and removed, and the target name is left untouched.
    output.close();
    ::unlinkat(folder, temporary.c_str(), 0);
    return readError != 0 ? fail(systemError("reading", readError)) : fail(systemError("writing the copy", writeError));
}

bool FolderTreeWalk::linkIsSafeToFollow(const std::string& name) const
{
    struct stat linkStatus;
    if (::fstatat(current(), name.c_str(), &linkStatus, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISLNK(linkStatus.st_mode))
        return true;
    struct stat targetStatus;
    if (::fstatat(current(), name.c_str(), &targetStatus, 0) != 0)
        return false;
    // Same trust rule as the path version: a link owned by root or by its target's owner is
    // accepted as is.
    if (linkStatus.st_uid == 0 || linkStatus.st_uid == targetStatus.st_uid)
        return true;
    FileDescriptor holder;
    std::string entry;
    // Containment is judged by climbing ".." from the target's folder to the folder recorded by
    // m_levels.top(), comparing device and inode instead of path texts.
    return folderOfLinkTarget(current(), name, holder, entry)
        && liesWithin(holder, m_levels.top().device, m_levels.top().inode);
}

bool FolderTreeWalk::makeWritable(const std::string& name) const
{
    struct stat status;
    if (::fstatat(current(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Links are left alone, since changing a link's mode would change its target's instead.
    if (S_ISLNK(status.st_mode))
        return true;
    const mode_t mode = status.st_mode & 07777;
    // Adds only the owner's read and write bits, calling chmod only when the mode changes.
    const mode_t wanted = mode | S_IRUSR | S_IWUSR;
    return wanted == mode || ::fchmodat(current(), name.c_str(), wanted, 0) == 0;
}

bool FolderTreeWalk::makeCurrentWritable() const
{
    struct stat status;
    if (::fstat(current(), &status) != 0)
        return false;
    const mode_t mode = status.st_mode & 07777;
    // Same change for the current level's own folder, made through its descriptor.
    const mode_t wanted = mode | S_IRUSR | S_IWUSR;
    return wanted == mode || ::fchmod(current(), wanted) == 0;
}

bool FolderTreeWalk::deleteEntry(const std::string& name) const
{
    struct stat status;
    // Same rules as deleteFile: folders are refused, and a link is removed itself.
    if (::fstatat(current(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode))
        return false;
    if (!S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        return false;
    return ::unlinkat(current(), name.c_str(), 0) == 0;
}

bool FolderTreeWalk::removeFolder(const std::string& name) const
{
    // AT_REMOVEDIR removes only an empty folder, and fails on a link.
    return ::unlinkat(current(), name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace platform
