// Whether the tests run under Wine, and the Linux side of their paths there: where Wine's
// stand-in for a part of Windows behaves otherwise than Windows, a test skips there with the
// reason, and runs on Windows itself; a Linux program a test starts through Wine is handed
// Linux paths.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

bool underWine();

// The Linux path Wine maps a path of this process to; empty outside Wine or where Wine maps
// none.
std::string linuxPathUnderWine(const std::filesystem::path& path);

} // namespace testsupport
