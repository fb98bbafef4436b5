// What a built or installed binary shows of itself: its dynamic symbols and its search paths,
// read with the toolchain's nm and readelf.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace installtest {

// The defined dynamic symbols of a shared library, demangled, one a line as nm gives them.
std::vector<std::string> exportedSymbols(const std::filesystem::path& library);

// What is wrong with the exported symbols, one line each, when they are other than the entry
// functions listed in the file (each exported under its C name and once in namespace morvane).
std::vector<std::string> unexpectedSymbols(const std::vector<std::string>& symbols,
                                           const std::filesystem::path& entryFunctionList);

// The RPATH and RUNPATH entries of a binary, each folder separately.
std::vector<std::string> searchPaths(const std::filesystem::path& binary);

// The SONAME of a shared library; empty when it has none.
std::string soname(const std::filesystem::path& library);

} // namespace installtest
