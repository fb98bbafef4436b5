// Task-level file operations on Windows path texts (translated and resolved as Path.h says).
//
// Every operation takes Windows path texts, returns true on success and fills its outputs only
// then; nothing throws. Read-only means "no owner write bit": a read-only file is never written,
// replaced or deleted by these operations, whoever runs them. Folder listings leave out "." and
// "..", and entries whose name holds "\" (no Windows path can name them), and come in listing
// order: names compared byte by byte with letters upper-cased, ties in byte order. Writers
// that rewrite a file (copyFile, replaceFile) write a temporary file in the target's folder and
// rename it over the target's existing spelling, so a failure leaves the previous file whole
// and no reader ever sees a part of the new one; replaceFile also puts the new bytes on the disk
// before the rename.
//
// On Windows read-only is the file's read-only attribute, a link is any reparse point, and
// createPrivateFolder gives the folder's owner alone access to it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// File attribute bits in the platform's values. Hidden, system and archive are never reported;
// setting any value without fileAttribute::ReadOnly makes a file normal (owner read and write).
namespace fileAttribute {
constexpr std::uint32_t ReadOnly = 0x01;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Archive = 0x20;
constexpr std::uint32_t Normal = 0x80;
} // namespace fileAttribute

namespace platform {

enum class EntryKind {
    Folder,
    RegularFile,
    LinkToRegularFile, // a symbolic link whose target is a regular file
    Other,             // FIFO, socket, device, link to a folder, dangling link
};

// What the file system says about one path. For a link to a regular file, the modification
// time and size are those of its target; read-only is the owner write bit of the target.
struct FileInfo {
    EntryKind kind = EntryKind::Other;
    std::time_t modified = 0;
    std::uint64_t size = 0;
    bool readOnly = false;
};

struct FolderEntry {
    std::string name;
    FileInfo info;
};

bool pathExists(std::string_view path);
bool isFolder(std::string_view path);
bool getFileInfo(std::string_view path, FileInfo& info);

// The entries of a folder in listing order; false when the folder cannot be listed. When
// unnamable is given, it receives the entries left out because their name holds "\", in the
// same order, so that a caller can tell of them.
bool listFolder(std::string_view folder, std::vector<FolderEntry>& entries,
                std::vector<FolderEntry>* unnamable = nullptr);

// One folder level; false when it exists already or its parent is missing.
bool createFolder(std::string_view path);
// Removes an empty folder.
bool removeFolder(std::string_view path);
// Deletes a file (not a folder); a read-only file is refused.
bool deleteFile(std::string_view path);

// Copies a regular file (or the target of a link to one) over the target, read to its end
// whatever size it reports. The copy gets the source's permissions and modification time.
// A source that is not a regular file is never opened; a read-only target is refused. On
// failure, failure says why in words ("reading: ...", "writing the copy: ...").
bool copyFile(std::string_view source, std::string_view target, std::string& failure);
// The same copy, when the reason of a failure is not wanted.
inline bool copyFile(std::string_view source, std::string_view target)
{
    std::string failure;
    return copyFile(source, target, failure);
}

// The whole content of a regular file, read to its end.
bool readFile(std::string_view path, std::string& bytes);

// Replaces the file with exactly these bytes, creating it when missing. An existing file keeps
// its permissions and its spelling; a read-only file is refused and left as it was.
bool replaceFile(std::string_view path, std::string_view bytes);

// Rewrites an existing file with exactly these bytes inside the space it already holds on the
// disk, for when no space is left for the new copy that replaceFile writes. A reader may see a
// mix of old and new bytes while it writes. Refused, leaving the file untouched, when it is
// read-only, missing, or the bytes need more space than the file holds.
bool rewriteInPlace(std::string_view path, std::string_view bytes);

// Appends the bytes with one write, creating the file when missing. Callers pass the exact
// bytes: a text-mode line ends in CR LF.
bool appendToFile(std::string_view path, std::string_view bytes);

// Renames a file over the target (its existing spelling when there is one), at once for every
// reader: the target is either the old file or the new one.
bool renameFile(std::string_view from, std::string_view to);

// Creates the last level of the path as a folder only its owner may enter (whatever the umask),
// never through a link. A folder already there is taken (and made private) only when it is a
// real folder of the same owner; anything else there (a link, a file, another user's folder)
// fails, and is left as it is.
bool createPrivateFolder(std::string_view path);

// True when the path names a folder itself, not a link to one.
bool isRealFolder(std::string_view path);

// Whether a copy of a link to a file may be made: the link's target lies inside the folder, or
// the link belongs to root or to the target's owner (the rule the kernel applies to links in
// shared folders). A path that is not a link is safe.
bool linkIsSafeToFollow(std::string_view link, std::string_view folder);

// Temporary files of the rewrites above are named ".morvane-<process>-*.tmp". A process that is
// killed leaves them behind.
bool isRewriteTemporaryName(std::string_view name);
// Deletes, in the folder, the rewrite temporaries of processes that have ended.
void removeAbandonedTemporaries(std::string_view folder);

// FILE_ATTRIBUTE_* bits of a path.
bool getFileAttributes(std::string_view path, std::uint32_t& attributes);
// fileAttribute::ReadOnly clears every write bit; anything else gives owner read and write.
bool setFileAttributes(std::string_view path, std::uint32_t attributes);

} // namespace platform
