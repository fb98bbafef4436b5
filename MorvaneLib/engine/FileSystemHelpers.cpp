#include "engine/FileSystemHelpers.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <vector>

namespace {

std::string childPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

bool isVisited(const platform::FolderEntry& entry)
{
    return !entry.name.empty() && entry.name.front() != '.';
}

// Creates the folder and each missing level above it, below its root (the text up to and
// including ":\", or else up to and including the first "\").
bool createFolderLevels(std::string folder)
{
    while (!folder.empty() && folder.back() == ' ')
        folder.pop_back();
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();

    std::size_t levelStart = 0;
    if (const auto drive = folder.find(":\\"); drive != std::string::npos)
        levelStart = drive + 2;
    else if (const auto separator = folder.find('\\'); separator != std::string::npos)
        levelStart = separator + 1;
    // Levels that exist are not looked at one by one: in a deep tree that would cost a look-up
    // of every level for every folder.
    if (platform::isFolder(folder))
        return true;
    for (auto parentEnd = folder.rfind('\\'); parentEnd != std::string::npos && parentEnd > levelStart;
         parentEnd = folder.rfind('\\', parentEnd - 1)) {
        if (platform::isFolder(folder.substr(0, parentEnd))) {
            levelStart = parentEnd + 1;
            break;
        }
    }

    while (levelStart < folder.size()) {
        auto levelEnd = folder.find('\\', levelStart);
        if (levelEnd == std::string::npos)
            levelEnd = folder.size();
        const std::string level = folder.substr(0, levelEnd);
        if (levelEnd > levelStart && !platform::isFolder(level) && !platform::createFolder(level)
            && !platform::isFolder(level))
            return false;
        levelStart = levelEnd + 1;
    }
    return true;
}

} // namespace

std::string fullPathText(const std::string& path)
{
    std::string linuxPath;
    std::string full;
    if (!platform::toLinuxPath(path, linuxPath) || !platform::toWindowsPath(linuxPath, full))
        return path;
    // A folder value keeps its trailing backslash.
    if (!path.empty() && (path.back() == '\\' || path.back() == '/') && full.back() != '\\')
        full += '\\';
    return full;
}

bool makeFolderPath(const std::string& path)
{
    if (platform::isFolder(path))
        return true;
    // Every prefix ending before a "\" (or a "/" of a path in Linux form), then the whole path.
    // A prefix that exists already (the drive, ".") simply fails to be created.
    for (std::size_t separator = path.find_first_of("\\/"); separator != std::string::npos;
         separator = path.find_first_of("\\/", separator + 1)) {
        if (separator > 0)
            platform::createFolder(path.substr(0, separator));
    }
    platform::createFolder(path);
    return platform::isFolder(path);
}

namespace {

bool copyTree(const std::string& top, const std::string& source, const std::string& target, bool recursive,
              const TreeCopyObserver& observer, std::vector<std::string>* unsafeLinks, const CopyFailure& onFailure)
{
    // A target that cannot be made still gets each copy tried, so every file it loses is told.
    bool copiedAll = createFolderLevels(target);
    if (!platform::pathExists(source))
        return false;

    std::vector<platform::FolderEntry> entries;
    if (!platform::listFolder(source, entries))
        return false;
    for (const auto& entry : entries) {
        if (!isVisited(entry))
            continue;
        const std::string from = childPath(source, entry.name);
        const std::string to = childPath(target, entry.name);
        switch (entry.info.kind) {
        case platform::EntryKind::Folder:
            if (recursive && !copyTree(top, from, to, true, observer, unsafeLinks, onFailure))
                copiedAll = false;
            break;
        case platform::EntryKind::RegularFile:
        case platform::EntryKind::LinkToRegularFile: {
            if (entry.info.kind == platform::EntryKind::LinkToRegularFile && !platform::linkIsSafeToFollow(from, top)) {
                if (unsafeLinks)
                    unsafeLinks->push_back(from);
                break;
            }
            const bool copied = copyFile(from, to, onFailure);
            if (observer)
                observer(from, entry, copied);
            if (!copied)
                copiedAll = false;
            break;
        }
        case platform::EntryKind::Other:
            // Devices, pipes, sockets and links to folders hold nothing to copy and must not be
            // walked into (a link can lead back up the tree).
            if (observer)
                observer(from, entry, false);
            break;
        }
    }
    return copiedAll;
}

} // namespace

bool copyFolderTree(const std::string& source, const std::string& target, bool recursive,
                    const TreeCopyObserver& observer, std::vector<std::string>* unsafeLinks,
                    const CopyFailure& onFailure)
{
    return copyTree(source, source, target, recursive, observer, unsafeLinks, onFailure);
}

bool copyFile(const std::string& source, const std::string& target, const CopyFailure& onFailure)
{
    std::string failure;
    if (platform::copyFile(source, target, failure))
        return true;
    if (onFailure)
        onFailure(source, failure);
    return false;
}

std::uint64_t folderTreeBytes(const std::string& path)
{
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(path, entries);
    std::uint64_t bytes = 0;
    for (const auto& entry : entries) {
        if (!isVisited(entry))
            continue;
        if (entry.info.kind == platform::EntryKind::Folder)
            bytes += folderTreeBytes(childPath(path, entry.name));
        else
            bytes += entry.info.size;
    }
    return bytes;
}

bool deleteFolderTree(const std::string& path)
{
    const platform::ResolutionCache resolutions;
    if (!platform::isRealFolder(path))
        return true;

    // A folder without write permission could not give up its entries.
    platform::setFileAttributes(path, FILE_ATTRIBUTE_ARCHIVE);
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(path, entries);
    for (const auto& entry : entries) {
        const std::string child = childPath(path, entry.name);
        if (platform::isRewriteTemporaryName(entry.name) && entry.info.kind == platform::EntryKind::RegularFile) {
            platform::setFileAttributes(child, FILE_ATTRIBUTE_ARCHIVE);
            if (!platform::deleteFile(child))
                return false;
            continue;
        }
        if (!isVisited(entry))
            continue;
        switch (entry.info.kind) {
        case platform::EntryKind::Folder:
            if (!deleteFolderTree(child))
                return false;
            break;
        case platform::EntryKind::RegularFile:
            platform::setFileAttributes(child, FILE_ATTRIBUTE_ARCHIVE);
            if (!platform::deleteFile(child))
                return false;
            break;
        case platform::EntryKind::LinkToRegularFile:
        case platform::EntryKind::Other:
            // Only the entry itself goes; whatever a link points at is left alone.
            if (!platform::deleteFile(child))
                return false;
            break;
        }
    }
    return platform::removeFolder(path);
}
