// The processors a process may use: its affinity, lowered by the CPU quota of its cgroup v2
// group and the groups above it, read from a prepared copy of the kernel's files.
#include "platform/Processors.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <map>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string UnifiedMount =
    "29 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const std::string OtherMounts = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                "25 22 0:5 / /dev rw,nosuid - devtmpfs udev rw,size=4011088k\n";

} // namespace

TEST(Processors, CgroupQuotasLimitTheProcessorsInWholeOnesRoundedUp)
{
#ifdef _WIN32
    GTEST_SKIP() << "control groups are Linux's; Windows sets no CPU quota that the count reads";
#else
    const struct {
        const char* label;
        std::string cgroup;
        std::string mountinfo;
        std::map<std::string, std::string> files; // below the prepared root
        unsigned limit;
    } cases[] = {
        {"no quota", "0::/user.slice/session-2.scope\n", OtherMounts + UnifiedMount,
         {{"sys/fs/cgroup/user.slice/session-2.scope/cpu.max", "max 100000\n"}}, 0},
        {"two processors", "0::/app\n", OtherMounts + UnifiedMount, {{"sys/fs/cgroup/app/cpu.max", "200000 100000\n"}}, 2},
        {"one and a half processors count as two", "0::/app\n", UnifiedMount,
         {{"sys/fs/cgroup/app/cpu.max", "150000 100000\n"}}, 2},
        {"a tenth of a processor counts as one", "0::/app\n", UnifiedMount,
         {{"sys/fs/cgroup/app/cpu.max", "10000 100000\n"}}, 1},
        {"a group above sets the lower quota", "0::/batch/job\n", UnifiedMount,
         {{"sys/fs/cgroup/batch/job/cpu.max", "400000 100000\n"}, {"sys/fs/cgroup/batch/cpu.max", "300000 100000\n"}},
         3},
        {"the group's own quota is the lower", "0::/batch/job\n", UnifiedMount,
         {{"sys/fs/cgroup/batch/job/cpu.max", "100000 100000\n"}, {"sys/fs/cgroup/batch/cpu.max", "max 100000\n"}},
         1},
        {"a container's namespace shows its group as the top", "0::/\n", UnifiedMount,
         {{"sys/fs/cgroup/cpu.max", "250000 100000\n"}}, 3},
        {"a mount of a group below the top", "0::/kubepods/pod1/c1\n",
         "30 23 0:26 /kubepods/pod1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"sys/fs/cgroup/c1/cpu.max", "50000 100000\n"}, {"sys/fs/cgroup/cpu.max", "800000 100000\n"}}, 1},
        {"a mount point with a blank", "0::/app\n", "29 23 0:26 / /cg\\040v2 rw - cgroup2 cgroup2 rw\n",
         {{"cg v2/app/cpu.max", "200000 100000\n"}}, 2},
        {"only the version 1 hierarchies", "4:cpu,cpuacct:/app\n1:name=systemd:/\n",
         "31 23 0:27 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n",
         {{"sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_quota_us", "100000\n"}}, 0},
        {"no cgroup2 mount", "0::/app\n", OtherMounts, {}, 0},
        {"an unreadable quota", "0::/app\n", UnifiedMount, {{"sys/fs/cgroup/app/cpu.max", "lots\n"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::WorkingFolder folder;
        folder.write("proc/self/cgroup", c.cgroup);
        folder.write("proc/self/mountinfo", c.mountinfo);
        for (const auto& [path, text] : c.files)
            folder.write(path, text);
        EXPECT_EQ(platform::cgroupProcessorLimit(folder.path().string()), c.limit);
    }
    testsupport::WorkingFolder empty;
    EXPECT_EQ(platform::cgroupProcessorLimit(empty.path().string()), 0u);
#endif
}

#ifdef _WIN32

TEST(Processors, TheUsableCountIsAtLeastOneAndTheProcessorsOfTheAffinity)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
    EXPECT_EQ(platform::usableProcessorCount(), static_cast<unsigned>(std::popcount(process)));
    if (std::popcount(process) > 1) {
        const DWORD_PTR lowest = process & (~process + 1);
        ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), lowest));
        const unsigned narrowed = platform::usableProcessorCount();
        ::SetProcessAffinityMask(::GetCurrentProcess(), process);
        EXPECT_EQ(narrowed, 1u);
    }
}

#else

TEST(Processors, TheUsableCountIsAtLeastOneAndWithinTheAffinity)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const unsigned count = platform::usableProcessorCount();
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, static_cast<unsigned>(CPU_COUNT(&set)));
    if (const unsigned quota = platform::cgroupProcessorLimit("/"); quota != 0) {
        EXPECT_LE(count, quota);
    }
}

#endif
