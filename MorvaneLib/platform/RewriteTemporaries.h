// The names of the temporary files the rewrites of FileSystem.h write beside their target
// before they replace it: ".morvane-<process>-<seed>-<count>.tmp", where the seed is drawn once
// per process and the count goes up with every name, so that two processes, or two threads of
// one, never pick the same name. The process number in a name tells a cleanup whether its
// writer has ended (not part of the interface other modules use).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A new temporary name for the calling process.
std::string rewriteTemporaryName(unsigned long process);

// The process a rewrite temporary's name was written by; false for any other name and for a
// name whose process number is not one.
bool rewriteTemporaryProcess(std::string_view name, unsigned long& process);

} // namespace platform
