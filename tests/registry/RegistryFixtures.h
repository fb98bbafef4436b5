// The files of tests/registry/fixtures: hives and the registry editor's exports of them.
#pragma once

#include "WorkingFolder.h"

#include <fstream>
#include <iterator>
#include <string>

namespace registrytest {

// The bytes of the fixture file of that name; empty when it cannot be read.
inline std::string fixture(const char* name)
{
    std::ifstream in(testsupport::sourceFolder() / "tests" / "registry" / "fixtures" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace registrytest
