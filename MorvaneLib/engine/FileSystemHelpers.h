// Folder and file operations of the collection run, on Windows path texts.
//
// Names beginning with "." are never visited by the tree operations. Each operation reports
// failure only through its result and stops at the first entry it cannot handle; none logs.
#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Creates every missing folder of the path. True when the path is a folder afterwards.
bool makeFolderPath(const std::string& path);

// Told of each entry a tree copy meets that is not a folder, with its source path, whether it
// was copied.
using TreeCopyObserver = std::function<void(const std::string& source, const platform::FolderEntry& entry, bool copied)>;

// Creates the target folder with its missing levels and copies every file of the source into
// it, and every subfolder too when recursive. A link to a file that is not safe to follow
// (platform::linkIsSafeToFollow, against the top source folder) is skipped, and listed in
// unsafeLinks when given. True when every copy succeeded.
bool copyFolderTree(const std::string& source, const std::string& target, bool recursive,
                    const TreeCopyObserver& observer = {}, std::vector<std::string>* unsafeLinks = nullptr);

// Copies a file, overwriting an existing target.
bool copyFile(const std::string& source, const std::string& target);

// The bytes of every file below the folder, names beginning with "." left out as the tree
// operations leave them out.
std::uint64_t folderTreeBytes(const std::string& path);

// Deletes a folder with everything in it; read-only entries do not stop it, and the temporaries
// of rewrites that a killed process left there go too. No link is followed, the folder's own
// path included: a link there is left alone. True when the folder is gone afterwards (also when
// it never existed).
bool deleteFolderTree(const std::string& path);
