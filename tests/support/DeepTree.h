// A tree deeper than the system's path limit: nested folders "d", each level holding a file
// "f.log". It is made relative to open folders, since no path reaches its lower levels.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// Makes the folder (and its parents) and the levels below it; the file of each level holds the
// text contents gives for the level's number (0 at the top). A failure is a test failure.
void makeDeepTree(const std::filesystem::path& top, int levels, const std::function<std::string(int)>& contents);

} // namespace testsupport
