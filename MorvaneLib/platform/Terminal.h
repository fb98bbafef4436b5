// Whether a standard stream of this process is a terminal, for output that updates in place
// there and goes line by line everywhere else.
#pragma once

#include <cstdio>

namespace platform {

// True when the stream is open on a terminal.
bool isTerminal(std::FILE* stream);

// The width of the stream's terminal in columns; 0 when it is no terminal or does not say.
int terminalColumns(std::FILE* stream);

} // namespace platform
