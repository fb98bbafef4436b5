// Folder and file operations of the collection run, on Windows path texts.
//
// Names beginning with "." are never visited by the tree operations. Each operation reports
// failure through its result and none logs; the copies tell each file they could not copy to
// the caller and go on, the deletion stops at the first entry it cannot remove.
#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The path text as a full path ("C:\..."), for messages that tell where something is; a
// relative text is taken from the working directory. A text that names nothing here stays as it
// is.
std::string fullPathText(const std::string& path);

// Creates every missing folder of the path. True when the path is a folder afterwards.
bool makeFolderPath(const std::string& path);

// Told of each entry a tree copy meets that is not a folder, with its source path, whether it
// was copied. Files whose name holds "\" are met too, and never copied.
using TreeCopyObserver = std::function<void(const std::string& source, const platform::FolderEntry& entry, bool copied)>;

// Told of each file a copy could not copy: its path and why.
using CopyFailure = std::function<void(const std::string& source, const std::string& reason)>;

// Creates the target folder with its missing levels and copies every file of the source into
// it, and every subfolder too when recursive. A link to a file that is not safe to follow
// (platform::linkIsSafeToFollow, against the top source folder) is skipped, and listed in
// unsafeLinks when given. A file that cannot be copied is told to onFailure and the copy goes on
// with the next entry. True when every copy succeeded.
bool copyFolderTree(const std::string& source, const std::string& target, bool recursive,
                    const TreeCopyObserver& observer = {}, std::vector<std::string>* unsafeLinks = nullptr,
                    const CopyFailure& onFailure = {});

// Copies a file, overwriting an existing target. A failure is told to onFailure.
bool copyFile(const std::string& source, const std::string& target, const CopyFailure& onFailure = {});

// Told of each entry a tree walk meets: its path text, its name below the top folder ("a\b.txt")
// and what it is. For a folder, the walk goes into it when this returns true.
using TreeVisitor = std::function<bool(const std::string& path, const std::string& relativeName,
                                       const platform::FolderEntry& entry)>;

// Walks the folder's tree through open folders, depth first in listing order, with no limit on
// its depth; a link at the folder's path is followed, a link to a folder below it is never
// entered. Every entry is told to visit, names beginning with "." included; each folder that
// cannot be entered or listed is told to onUnlisted with its path text. False when the top
// folder itself cannot be listed.
bool walkFolderTree(const std::string& path, const TreeVisitor& visit,
                    const std::function<void(const std::string& folder)>& onUnlisted = {});

// The bytes of every file below the folder, names beginning with "." left out as the tree
// operations leave them out.
std::uint64_t folderTreeBytes(const std::string& path);

// Deletes a folder with everything in it; read-only entries do not stop it, and the temporaries
// of rewrites that a killed process left there go too. No link is followed, the folder's own
// path included: a link there is left alone. True when the folder is gone afterwards (also when
// it never existed).
bool deleteFolderTree(const std::string& path);
