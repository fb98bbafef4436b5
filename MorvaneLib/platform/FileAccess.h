// Why a file could not be copied: questions asked of one path after a copy failed or before a
// file is passed over.
//
// Paths are Windows path texts, translated and resolved as Path.h says. None of these opens
// anything but a regular file, and none of them blocks.
#pragma once

#include <string_view>

namespace platform {

// The absolute Linux path a Windows path text names here (relative texts taken against the
// working directory); false when it names nothing on this platform. On Windows, the absolute
// Windows path.
bool absoluteLinuxPath(std::string_view path, std::string& linuxPath);

// A regular file (or a link to one) that this process can open for reading.
bool isReadableFile(std::string_view path);

// A FIFO, socket or device, or a link to one: there is nothing to copy and it is never opened.
bool isSpecialFile(std::string_view path);

// A symbolic link whose target does not exist.
bool isDanglingLink(std::string_view path);

} // namespace platform
