// A walk of a folder tree through open folders, for trees of any depth.
//
// A FolderTreeWalk stands in one folder of a tree at a time and acts on the entries of that
// folder by their names alone: every call hands the kernel a single name relative to an open
// folder, so a step costs the same at any depth and a tree deeper than the system's path limit
// is walked whole. Only real folders are entered, never a link to one, and no file is opened
// unless it is a regular file. The walk keeps the folders nearest to where it stands open
// (a bounded number, whatever the depth); a folder further up is opened again from the one
// below it when the walk climbs back, and the walk fails if that is no longer the folder it
// left. Names are taken exactly as listed; the top folder is a Windows path text translated as
// Path.h says. Every operation returns true on success.
#pragma once

#include "platform/FileSystem.h"
#include "platform/FolderLevels.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FolderTreeWalk {
public:
    FolderTreeWalk();
    ~FolderTreeWalk();
    FolderTreeWalk(const FolderTreeWalk&) = delete;
    FolderTreeWalk& operator=(const FolderTreeWalk&) = delete;

    // Stands in the folder. A link at its path is followed only when followLink is true.
    bool start(std::string_view windowsFolder, bool followLink);

    // The entries of the current folder, as listFolder gives them (unnamable too).
    bool list(std::vector<FolderEntry>& entries, std::vector<FolderEntry>* unnamable = nullptr) const;

    // Goes down into a real folder of the current folder, or back up to the folder above.
    bool enter(const std::string& name);
    bool leave();
    // How many folders below the top the walk stands.
    std::size_t depth() const;

    // Creates a folder in the current folder; true when a real folder of that name is there
    // afterwards (also when it was there before).
    bool makeFolder(const std::string& name);

    // Copies a regular file of the current folder (or the regular file a link there leads to)
    // into the current folder of another walk, as copyFile does: through a temporary that
    // replaces the target, with the source's permissions and modification time; a read-only
    // or non-file target is refused. A link at the target's name is replaced, not written through.
    // On failure, failure says why in the words copyFile uses.
    bool copyFileTo(const std::string& name, const FolderTreeWalk& target, const std::string& targetName,
                    std::string& failure) const;

    // linkIsSafeToFollow for an entry of the current folder, the top folder being the folder
    // the link's target must lie in.
    bool linkIsSafeToFollow(const std::string& name) const;

    // Gives the entry, or the current folder itself, owner read and write (a link is left alone).
    bool makeWritable(const std::string& name) const;
    bool makeCurrentWritable() const;
    // Deletes a non-folder entry (a link itself, never its target); a read-only file is refused.
    bool deleteEntry(const std::string& name) const;
    // Removes an empty subfolder.
    bool removeFolder(const std::string& name) const;

private:
    struct Level;
    int current() const;

    FolderLevels<Level> m_levels;
};

} // namespace platform
