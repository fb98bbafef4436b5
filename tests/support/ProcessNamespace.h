// The built program started with a process list of its own: in a new PID namespace with its own
// /proc, so that its single-instance guard sees no other copy running on the machine, whoever
// runs the tests. As root a PID namespace alone does; any other user gets it inside a user
// namespace that maps that user to itself, so the program runs with the same rights.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The command that starts the rest of a command line in such a namespace ("unshare ...").
std::vector<std::string> isolationCommand();

// Empty when the namespace can be made here (tried once per process); otherwise why not, for
// GTEST_SKIP.
const std::string& isolationUnavailableReason();

} // namespace testsupport
