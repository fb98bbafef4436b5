// The processors a process may keep busy: the CPUs its affinity mask allows, lowered by the
// CPU quota (cpu.max) of its cgroup v2 control group and of every group above it.
//
// Nothing here fails: what cannot be read sets no limit, and the count is at least 1.
#pragma once

#include <string>

namespace platform {

// The number of processors this process may use at once.
unsigned usableProcessorCount();

// The quota's limit in whole processors (rounded up), 0 when no group sets one. The kernel's
// files (/proc/self/cgroup, /proc/self/mountinfo and the group folders) are read below root,
// which is "/" in use and a prepared folder in tests.
unsigned cgroupProcessorLimit(const std::string& root);

} // namespace platform
