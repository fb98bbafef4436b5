// Speed of a collection over a very wide folder and a very deep tree.
//
// Wide: a folder of one-byte files gathered by a whole-folder rule ("*.*"), then packed and
// the working folder deleted, as a run does. Deep: a tree of nested folders, one one-byte file
// on each level, gathered by a recursive whole-folder rule, packed and deleted. Each step is
// timed once (the steps change the disk), wall and processor time.
//
//   CollectionPathsBench [--files N] [--depth N] [--keep]
//
// The defaults are 100,000 files and 3,000 levels. A level's folder is named "d", so a path
// 3,000 levels down is longer than the system's path limit (4,096 bytes): the tree is made with
// calls relative to an open folder, and the report says how many levels the copy reached.
#include "engine/CollectionEngine.h"
#include "engine/FileSystemHelpers.h"

#include "EngineState.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Timing {
    double wall = 0;
    double cpu = 0;
};

double processCpuMilliseconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Timing timed(const std::function<void()>& work)
{
    const auto wallStart = Clock::now();
    const double cpuStart = processCpuMilliseconds();
    work();
    return {std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count(),
            processCpuMilliseconds() - cpuStart};
}

std::string windowsText(const fs::path& absolute)
{
    std::string text = "C:" + absolute.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

void fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

void writeOneByte(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "x", 1) != 1)
        fail(name);
    ::close(fd);
}

void makeWideFolder(const fs::path& folder, int files)
{
    fs::create_directories(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(folder.c_str());
    for (int index = 0; index < files; ++index)
        writeOneByte(fd, ("f" + std::to_string(index) + ".log").c_str());
    ::close(fd);
}

void makeDeepTree(const fs::path& root, int depth)
{
    fs::create_directories(root);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        writeOneByte(fd, "f.log");
        if (::mkdirat(fd, "d", 0755) != 0)
            fail("mkdirat");
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        fail("openat");
    ::close(fd);
}

// How many nested "d" folders below folder hold their "f.log".
int levelsWithFile(const fs::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int levels = 0;
    while (fd >= 0) {
        struct stat status;
        if (::fstatat(fd, "f.log", &status, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        ++levels;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0)
        ::close(fd);
    return levels;
}

// Removes a tree of any depth, relative to open folders.
void removeTree(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::unlinkat(fd, "f.log", 0);
        removeTree(fd, "d");
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// One run's steps on a fresh engine: report, gathering of the rule, packing, deletion.
void collect(const fs::path& top, const std::string& label, const std::string& rule,
             const std::function<std::string(const fs::path&)>& describe)
{
    CollectionEngine engine;
    EngineState state{engine};
    state.localDirectory() = windowsText(top / "out") + "\\";
    state.machineId() = "BENCH";
    state.problemTime() = "2024_05_10_12_30";
    state.settingsPath() = windowsText(top / "none.ini");
    state.currentPackage() = "pkg";
    fs::create_directories(top / "out");

    const Timing gathered = timed([&] {
        engine.writeProblemReport("bench");
        makeFolderPath(state.workFolder() + "\\" + state.currentPackage());
        engine.gatherFileRule(rule);
    });
    const fs::path work = top / "out" / "BENCH_2024_05_10_12_30";
    const std::string reached = describe(work / "pkg");
    const Timing packed = timed([&] { engine.packWorkFolder(); });
    const auto archiveSize = fs::exists(top / "out" / "BENCH_2024_05_10_12_30.zip")
                                 ? fs::file_size(top / "out" / "BENCH_2024_05_10_12_30.zip")
                                 : 0;
    const Timing deleted = timed([&] { deleteFolderTree(state.workFolder()); });
    std::printf("  %s: gather %.0f ms wall, %.0f ms processor (%s); pack %.0f ms wall, %.0f ms processor "
                "(archive %ju bytes); delete %.0f ms wall, %.0f ms processor\n",
                label.c_str(), gathered.wall, gathered.cpu, reached.c_str(), packed.wall, packed.cpu,
                static_cast<std::uintmax_t>(archiveSize), deleted.wall, deleted.cpu);
    const int outFolder = ::open((top / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fs::exists(work))
        removeTree(outFolder, "BENCH_2024_05_10_12_30");
    ::close(outFolder);
    fs::remove_all(top / "out");
}

} // namespace

int main(int argc, char** argv)
{
    int files = 100000;
    int depth = 3000;
    bool keep = false;
    for (int at = 1; at < argc; ++at) {
        const std::string argument = argv[at];
        if (argument == "--files" && at + 1 < argc)
            files = std::max(0, std::atoi(argv[++at]));
        else if (argument == "--depth" && at + 1 < argc)
            depth = std::max(0, std::atoi(argv[++at]));
        else if (argument == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--files N] [--depth N] [--keep]\n", argv[0]);
            return 2;
        }
    }

    char pattern[] = "/tmp/morvane-paths-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        fail("mkdtemp");
    const fs::path top = pattern;

    if (files > 0) {
        const fs::path wide = top / "wide";
        const Timing made = timed([&] { makeWideFolder(wide, files); });
        std::printf("Whole-folder rule over %d one-byte files (made in %.0f ms)\n", files, made.wall);
        collect(top, "wide", "0,0," + windowsText(wide) + "\\,*.*", [&](const fs::path& package) {
            std::size_t copied = 0;
            std::error_code error;
            for (fs::directory_iterator it(package / wide.relative_path(), error), end; !error && it != end; it.increment(error))
                ++copied;
            return std::to_string(copied) + " files copied";
        });
        fs::remove_all(wide);
    }
    if (depth > 0) {
        const fs::path deep = top / "deep";
        const Timing made = timed([&] { makeDeepTree(deep, depth); });
        std::printf("Recursive whole-folder rule over a tree %d levels deep (made in %.0f ms)\n", depth, made.wall);
        collect(top, "deep", "0,1," + windowsText(deep) + "\\,*.*", [&](const fs::path& package) {
            return std::to_string(levelsWithFile(package / deep.relative_path())) + " levels copied";
        });
        if (!keep) {
            const int topFolder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            removeTree(topFolder, "deep");
            ::close(topFolder);
        }
    }

    if (keep)
        std::printf("Folders kept in %s\n", top.c_str());
    else
        fs::remove_all(top);
    return 0;
}
