// Speed and memory of file gathering on large folders.
//
// Fills a temporary folder with 10,000 and then 100,000 empty log files whose modification
// times fall on the minutes of one day (so many share a time), and gathers a rule of 10 files
// on each, best of several rounds, beside the folder listing alone. Then sorts candidate tables
// of 10,000, 100,000 and 1,000,000 entries alone. After each step it reports the process's peak
// resident memory.
//
//   GatheringBench [--rounds N] [--keep]
#include "engine/CandidateOrder.h"
#include "engine/CollectionEngine.h"
#include "platform/FileSystem.h"

#include "EngineState.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <time.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Number of files the rule asks for; it also leads the rule text built in benchGathering, so with
// 10 the rule begins "10,0,".
constexpr int FilesPerRule = 10;

double peakMiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Returns processor time used by the calling thread alone, in milliseconds; 2 s and 500000000 ns
// give 2000 + 500 = 2500.0.
double threadCpuMilliseconds()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The best wall time and the best processor time of the rounds, in milliseconds. On a machine
// that others share, the processor time is the steadier of the two.
struct Timing {
    // Starts huge so that std::min always takes the first round's value.
    double wall = 1e300;
    double cpu = 1e300;
};

// Each round runs prepare outside the timed span, then times work on both clocks; each figure
// keeps its own minimum, so the best wall and the best processor time may come from different
// rounds.
Timing bestOf(int rounds, const std::function<void()>& prepare, const std::function<void()>& work)
{
    Timing best;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        const auto wallStart = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        work();
        best.cpu = std::min(best.cpu, threadCpuMilliseconds() - cpuStart);
        best.wall = std::min(best.wall, std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count());
    }
    return best;
}

// tm_mon counts from zero, and tm_isdst of -1 lets mktime decide daylight saving, so the hour and
// minute given stay the local clock reading on the fixed day.
std::time_t localMoment(int hour, int minute)
{
    std::tm parts{};
    parts.tm_year = 2024 - 1900;
    parts.tm_mon = 4;
    parts.tm_mday = 10;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// Gives an absolute path the drive-letter, backslash form the engine takes: /tmp/x becomes
// C:\tmp\x.
std::string windowsText(const fs::path& absolute)
{
    std::string text = "C:" + absolute.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// count empty files named trace-N.log, each modified on a random minute of the day.
void fillFolder(const fs::path& folder, int count, std::mt19937& random)
{
    fs::create_directories(folder);
    // 1440 possible minutes, so 10,000 files share each minute about seven times on average, and
    // 100,000 about seventy.
    std::uniform_int_distribution<int> minuteOfDay(0, 24 * 60 - 1);
    const std::time_t midnight = localMoment(0, 0);
    for (int index = 0; index < count; ++index) {
        const fs::path file = folder / ("trace-" + std::to_string(index) + ".log");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // A file that cannot be made stops the whole benchmark, printing its path and the system
        // error.
        if (fd < 0) {
            std::perror(file.c_str());
            std::exit(1);
        }
        // Whole minutes after local midnight: minute 90 gives midnight plus 5400 s, that is 01:30.
        const std::time_t modified = midnight + 60 * minuteOfDay(random);
        // Both the access and the modification time get the same moment, set through the open
        // descriptor before it closes.
        const struct timespec times[2] = {{modified, 0}, {modified, 0}};
        ::futimens(fd, times);
        ::close(fd);
    }
}

void benchGathering(const fs::path& top, int count, int rounds, std::mt19937& random)
{
    // Each count gets its own folder, so files of one size step never mix with the other.
    const fs::path source = top / ("folder-" + std::to_string(count));
    const auto fillStart = Clock::now();
    fillFolder(source, count, random);
    std::printf("  %7d files made in %.0f ms\n", count,
                std::chrono::duration<double, std::milli>(Clock::now() - fillStart).count());

    // The same folder text, with its trailing backslash, feeds both the bare listing and the rule,
    // so the two timings cover the same folder.
    const std::string folderText = windowsText(source) + "\\";
    const Timing listing = bestOf(rounds, [] {}, [&] {
        std::vector<platform::FolderEntry> entries;
        platform::listFolder(folderText, entries);
    });

    CollectionEngine engine;
    EngineState state{engine};
    // The engine state needs a work folder, a package and a problem time before it gathers; the
    // package folder is made by hand because the copies land in it.
    state.workFolder() = windowsText(top / "work");
    state.currentPackage() = "pkg";
    state.problemTime() = "2024_05_10_12_30";
    fs::create_directories(top / "work" / "pkg");
    // Count, a 0 field, folder and pattern: with folder /tmp/f it reads "10,0,C:\tmp\f\,*.log".
    const std::string rule = std::to_string(FilesPerRule) + ",0," + folderText + ",*.log";
    const Timing gathering = bestOf(rounds, [] {}, [&] { engine.gatherFileRule(rule); });
    // Counted once after all rounds, since every round gathers into the same package folder.
    std::size_t copied = 0;
    for (const auto& entry : fs::directory_iterator(top / "work" / "pkg")) {
        (void)entry;
        ++copied;
    }
    std::printf("  %7d candidates: gather %.1f ms wall, %.1f ms processor (listing alone %.1f ms wall, "
                "%.1f ms processor); %zu copied, table of %zu, peak memory %.1f MiB\n",
                count, gathering.wall, gathering.cpu, listing.wall, listing.cpu, copied,
                state.candidates().size(), peakMiB());
    // Removing the package folder keeps this count's copies out of the next count's tally.
    fs::remove_all(top / "work" / "pkg");
}

void benchSorting(int count, int rounds, std::mt19937& random)
{
    std::uniform_int_distribution<std::uint32_t> minuteOfDay(0, 24 * 60 - 1);
    std::vector<FileCandidate> table(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        table[static_cast<std::size_t>(index)].name = "trace-" + std::to_string(index) + ".log";
        // Whole minutes after a fixed base, so, as in the folders, about count/1440 entries share
        // each time.
        table[static_cast<std::size_t>(index)].time = 1715299200u + 60u * minuteOfDay(random);
    }
    std::vector<FileCandidate> copy;
    // The copy is refreshed outside the timed span, so every round sorts the same unsorted order
    // instead of an already sorted table.
    const Timing sorting = bestOf(rounds, [&] { copy = table; }, [&] { sortCandidates(copy); });
    std::printf("  %7d entries: sort %.1f ms wall, %.1f ms processor, peak memory %.1f MiB\n", count,
                sorting.wall, sorting.cpu, peakMiB());
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    bool keep = false;
    for (int at = 1; at < argc; ++at) {
        const std::string argument = argv[at];
        // A count below 1, or text atoi reads as 0, becomes 1; any other argument, or --rounds
        // with no value, prints usage and exits with 2.
        if (argument == "--rounds" && at + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++at]));
        else if (argument == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--keep]\n", argv[0]);
            return 2;
        }
    }

    // mkdtemp rewrites the six X's in place, so the pattern must be a writable array; afterwards
    // it holds the new folder's name.
    char pattern[] = "/tmp/morvane-gathering-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path top = pattern;
    // One seeded generator runs on through every step, so all file times and sort inputs repeat
    // from run to run.
    std::mt19937 random(20240510);

    std::printf("Gathering one folder, %d files per rule, best of %d rounds (peak memory %.1f MiB at start)\n",
                FilesPerRule, rounds, peakMiB());
    for (int count : {10000, 100000})
        benchGathering(top, count, rounds, random);

    std::printf("Sorting the candidate table alone, best of %d rounds\n", rounds);
    for (int count : {10000, 100000, 1000000})
        benchSorting(count, rounds, random);

    // Without --keep, everything under the temporary folder goes, the work folder included.
    if (keep)
        std::printf("Folders kept in %s\n", top.c_str());
    else
        fs::remove_all(top);
    return 0;
}
