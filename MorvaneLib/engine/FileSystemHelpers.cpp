#include "engine/FileSystemHelpers.h"

#include "platform/FileSystem.h"
#include "platform/FolderTree.h"
#include "platform/Path.h"

#include <cerrno>
#include <system_error>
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

// The text without the blanks that end it: the name a folder gets from it.
std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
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
    // Levels end at a "\" (or a "/" of a path in Linux form); the drive is never a level.
    constexpr const char* Separators = "\\/";
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    std::size_t levelStart = 0;
    if (const auto drive = folder.find(":\\"); drive != std::string::npos)
        levelStart = drive + 2;
    // Levels that exist are not looked at one by one: in a deep tree that would cost a look-up
    // of every level for every folder.
    for (auto parentEnd = folder.find_last_of(Separators); parentEnd != std::string::npos && parentEnd > levelStart;
         parentEnd = folder.find_last_of(Separators, parentEnd - 1)) {
        if (platform::isFolder(folder.substr(0, parentEnd))) {
            levelStart = parentEnd + 1;
            break;
        }
    }
    while (levelStart < folder.size()) {
        auto levelEnd = folder.find_first_of(Separators, levelStart);
        if (levelEnd == std::string::npos)
            levelEnd = folder.size();
        const std::string level = folder.substr(0, levelEnd);
        if (levelEnd > levelStart && !platform::isFolder(level) && !platform::createFolder(level)
            && !platform::isFolder(level))
            return false;
        levelStart = levelEnd + 1;
    }
    return platform::isFolder(path);
}

namespace {

// A folder being walked: its entries and the next one to look at.
struct WalkLevel {
    std::vector<platform::FolderEntry> entries;
    std::size_t next = 0;
    std::size_t pathLength = 0; // of the folder's path text, kept once for the walk
};

} // namespace

// Walks the source and the target level by level through open folders, with a stack of its own,
// so neither the depth of the tree nor the length of its paths has a limit.
bool copyFolderTree(const std::string& source, const std::string& target, bool recursive,
                    const TreeCopyObserver& observer, std::vector<std::string>* unsafeLinks,
                    const CopyFailure& onFailure)
{
    // A target that cannot be made still gets each copy tried, so every file it loses is told.
    bool copiedAll = makeFolderPath(withoutTrailingBlanks(target));
    if (!platform::pathExists(source))
        return false;

    platform::FolderTreeWalk walk;
    platform::FolderTreeWalk into;
    std::vector<WalkLevel> levels(1);
    std::string folderPath = source;
    levels.front().pathLength = folderPath.size();
    // Files no path text can name are never copied; the observer is told of them as not copied.
    std::vector<platform::FolderEntry> unnamable;
    const auto tellUnnamable = [&] {
        for (const platform::FolderEntry& entry : unnamable) {
            if (observer && isVisited(entry) && entry.info.kind != platform::EntryKind::Folder)
                observer(childPath(folderPath, entry.name), entry, false);
        }
    };
    if (!walk.start(source, true) || !walk.list(levels.front().entries, &unnamable))
        return false;
    tellUnnamable();
    // Below a target folder that could not be made or entered, each copy is tried and fails.
    std::size_t targetDepth = into.start(target, true) ? 0 : std::string::npos;
    while (!levels.empty()) {
        WalkLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            if (levels.empty())
                break;
            if (!walk.leave())
                return false;
            if (targetDepth == levels.size() && into.leave())
                --targetDepth;
            folderPath.resize(levels.back().pathLength);
            continue;
        }
        const platform::FolderEntry& entry = level.entries[level.next++];
        if (!isVisited(entry))
            continue;
        const std::string from = childPath(folderPath, entry.name);
        const bool intoTarget = targetDepth == levels.size() - 1;
        switch (entry.info.kind) {
        case platform::EntryKind::Folder: {
            if (!recursive)
                break;
            if (intoTarget && into.makeFolder(entry.name) && into.enter(entry.name))
                ++targetDepth;
            else
                copiedAll = false;
            WalkLevel below;
            if (!walk.enter(entry.name) || !walk.list(below.entries, &unnamable)) {
                if (walk.depth() == levels.size() && !walk.leave())
                    return false;
                if (targetDepth == levels.size() && into.leave())
                    --targetDepth;
                copiedAll = false;
                break;
            }
            folderPath = from;
            below.pathLength = folderPath.size();
            levels.push_back(std::move(below));
            tellUnnamable();
            break;
        }
        case platform::EntryKind::RegularFile:
        case platform::EntryKind::LinkToRegularFile: {
            if (entry.info.kind == platform::EntryKind::LinkToRegularFile && !walk.linkIsSafeToFollow(entry.name)) {
                if (unsafeLinks)
                    unsafeLinks->push_back(from);
                break;
            }
            // Without its folder a copy fails as writing into a missing folder does.
            std::string failure = "writing the copy: " + std::generic_category().message(ENOENT);
            const bool copied = intoTarget && walk.copyFileTo(entry.name, into, entry.name, failure);
            if (!copied && onFailure)
                onFailure(from, failure);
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

bool copyFile(const std::string& source, const std::string& target, const CopyFailure& onFailure)
{
    std::string failure;
    if (platform::copyFile(source, target, failure))
        return true;
    if (onFailure)
        onFailure(source, failure);
    return false;
}

bool walkFolderTree(const std::string& path, const TreeVisitor& visit,
                    const std::function<void(const std::string& folder)>& onUnlisted)
{
    platform::FolderTreeWalk walk;
    std::vector<WalkLevel> levels(1);
    if (!walk.start(path, true) || !walk.list(levels.front().entries))
        return false;
    // One text each for the path and the relative name, cut back to the folder's length at
    // every entry, so that a deep tree costs no copy of its long paths per entry.
    std::string entryPath = path;
    std::string relativeName;
    levels.front().pathLength = entryPath.size();
    std::vector<std::size_t> relativeLengths{0};
    while (!levels.empty()) {
        WalkLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            relativeLengths.pop_back();
            if (!levels.empty() && !walk.leave())
                return true;
            continue;
        }
        const platform::FolderEntry& entry = level.entries[level.next++];
        entryPath.resize(level.pathLength);
        relativeName.resize(relativeLengths.back());
        if (!entryPath.empty() && entryPath.back() != '\\')
            entryPath += '\\';
        entryPath += entry.name;
        relativeName += entry.name;
        if (!visit(entryPath, relativeName, entry) || entry.info.kind != platform::EntryKind::Folder)
            continue;
        WalkLevel below;
        if (!walk.enter(entry.name)) {
            if (onUnlisted)
                onUnlisted(entryPath);
            continue;
        }
        if (!walk.list(below.entries) && onUnlisted)
            onUnlisted(entryPath);
        below.pathLength = entryPath.size();
        levels.push_back(std::move(below));
        relativeLengths.push_back(relativeName.size() + 1);
        relativeName += '\\';
    }
    return true;
}

std::uint64_t folderTreeBytes(const std::string& path)
{
    std::uint64_t bytes = 0;
    walkFolderTree(path, [&](const std::string&, const std::string&, const platform::FolderEntry& entry) {
        if (!isVisited(entry))
            return false;
        if (entry.info.kind != platform::EntryKind::Folder)
            bytes += entry.info.size;
        return true;
    });
    return bytes;
}

namespace {

// Deletes everything below the folder that deleteFolderTree visits; false at the first entry
// that stays.
bool deleteEntriesBelow(const std::string& path)
{
    platform::FolderTreeWalk walk;
    std::vector<WalkLevel> levels(1);
    if (!walk.start(path, false))
        return false;
    // A folder without write permission could not give up its entries.
    walk.makeCurrentWritable();
    walk.list(levels.front().entries);
    while (!levels.empty()) {
        WalkLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            if (levels.empty())
                break;
            // The folder just emptied is the entry its parent's walk stopped at.
            const std::string& emptied = levels.back().entries[levels.back().next - 1].name;
            if (!walk.leave() || !walk.removeFolder(emptied))
                return false;
            continue;
        }
        const platform::FolderEntry& entry = level.entries[level.next++];
        if (platform::isRewriteTemporaryName(entry.name) && entry.info.kind == platform::EntryKind::RegularFile) {
            walk.makeWritable(entry.name);
            if (!walk.deleteEntry(entry.name))
                return false;
            continue;
        }
        if (!isVisited(entry))
            continue;
        switch (entry.info.kind) {
        case platform::EntryKind::Folder: {
            WalkLevel below;
            if (!walk.enter(entry.name))
                return false;
            walk.makeCurrentWritable();
            walk.list(below.entries);
            levels.push_back(std::move(below));
            break;
        }
        case platform::EntryKind::RegularFile:
            walk.makeWritable(entry.name);
            if (!walk.deleteEntry(entry.name))
                return false;
            break;
        case platform::EntryKind::LinkToRegularFile:
        case platform::EntryKind::Other:
            // Only the entry itself goes; whatever a link points at is left alone.
            if (!walk.deleteEntry(entry.name))
                return false;
            break;
        }
    }
    return true;
}

} // namespace

bool deleteFolderTree(const std::string& path)
{
    if (!platform::isRealFolder(path))
        return true;
    // The walk holds the folder open until it ends, and Windows removes no folder held open.
    return deleteEntriesBelow(path) && platform::removeFolder(path);
}
