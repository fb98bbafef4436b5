// Where the library finds the registry export program it starts for each registry rule.
#pragma once

#include <string>
#include <string_view>

namespace registry {

inline constexpr std::string_view exportProgramName = "MorvaneRegExport";

// The path of the export program: the system's registry editor where the system keeps a
// registry (Windows); otherwise beside the library in the build, in the export program's folder
// of the installed tree (relative to the library's folder, or to the program's when the code is
// the program's own).
std::string exportProgramPath();

} // namespace registry
