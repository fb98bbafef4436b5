/*
 * Drives CollectionEngine::gatherFileRule with rule texts built from real folders below a test's
 * working folder, then checks which files land in the package folder. Per-platform helpers set and
 * read file modification times, so that each file sits at a known local minute. windowsText turns
 * a path into the backslashed, drive-lettered form the rules carry. The FileGathering fixture
 * gives the engine state a work folder, a package and a problem time; each test writes its
 * sources, may change the problem time, gathers one rule and compares filesBelow of the package
 * folder with what it expects. Tests that loop over cases remove and remake the package folder
 * first, so no case sees another's copies.
 */
#include "engine/CollectionEngine.h"

#include "EngineState.h"
#ifndef _WIN32
#include "SpecialFiles.h"
#endif
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// mktime counts years from 1900 and months from 0, so (2024, 5, 10, ...) sets tm_year 124 and
// tm_mon 4. tm_isdst -1 lets the library decide whether daylight saving applies on that date.
std::time_t localMoment(int year, int month, int day, int hour, int minute, int second)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// On 10 May 2024, half a minute past the given hour and minute.
std::time_t onTheDay(int hour, int minute = 0)
{
    // The 30 seconds put each file inside its minute rather than on its start. The case "the same
    // minute is not after" relies on a file at 12:00:30 still counting as not after a problem at
    // 12_00.
    return localMoment(2024, 5, 10, hour, minute, 30);
}

#ifdef _WIN32

// Seconds since 1970 in the system's file times: 100 ns since 1601.
constexpr std::int64_t fileTimeTicksPerSecond = 10000000;
// The offset is added before scaling, so seconds 0 become 11644473600 * 10000000 =
// 116444736000000000 ticks.
constexpr std::int64_t fileTimeSecondsBefore1970 = 11644473600;

bool setModified(const fs::path& path, std::time_t seconds)
{
    // Only attribute-writing rights are asked for. FILE_FLAG_BACKUP_SEMANTICS is what lets
    // CreateFileW open a folder, which FoldersDoNotTakePlacesInTheWindow needs in order to date
    // its c.log folder.
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::uint64_t ticks = (static_cast<std::int64_t>(seconds) + fileTimeSecondsBefore1970) * fileTimeTicksPerSecond;
    // FILETIME holds the 64-bit tick count as two 32-bit halves, low half first.
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // Last access and last write get the same time; the creation time is left as it was because
    // its argument is null. The handle is closed on both outcomes before the result is returned.
    const bool set = ::SetFileTime(file, nullptr, &time, &time);
    ::CloseHandle(file);
    return set;
}

std::time_t modifiedOf(const fs::path& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A path the system cannot query yields 0, as the stat version does for a missing file.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32)
        | data.ftLastWriteTime.dwLowDateTime;
    // Integer division drops the sub-second part, so a whole-second time set by setModified reads
    // back exactly. The far-time test depends on that to compare the two.
    return static_cast<std::time_t>(static_cast<std::int64_t>(ticks / fileTimeTicksPerSecond) - fileTimeSecondsBefore1970);
}

// The absolute path with backslashes: the system's own path text.
std::string windowsText(const fs::path& absolute)
{
    std::string text = absolute.string();
    // Any forward slash left by path joins becomes a backslash.
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

#else

bool setModified(const fs::path& path, std::time_t seconds)
{
    // Access time and then modification time both get the same whole second with no nanoseconds.
    // Flags 0 mean a symbolic link is followed to its target.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::time_t modifiedOf(const fs::path& path)
{
    // The stat result is not checked; the zero-initialised struct makes a failed call give 0.
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mtime;
}

// "C:" followed by the absolute path with backslashes.
std::string windowsText(const fs::path& absolute)
{
    // For example, /tmp/w/Logs becomes C:\tmp\w\Logs, the drive-letter form every rule text in
    // these tests carries.
    std::string text = "C:" + absolute.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

#endif

void writeFile(const fs::path& path, const std::string& bytes, std::time_t modified)
{
    // Missing parent folders are made, so nested sources such as Logs/App/Deep take one call.
    fs::create_directories(path.parent_path());
    {
        // Binary mode keeps the bytes unchanged on Windows, and trunc drops any earlier content.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << bytes;
        // The inner scope closes the stream before the time is set, so all writing is done before
        // setModified. An ASSERT failure here returns only from this helper, not from the test.
        ASSERT_TRUE(file.flush()) << path;
    }
    ASSERT_TRUE(setModified(path, modified)) << path;
}

std::string ruleText(int fileCount, int recursive, const std::string& folder, const std::string& format)
{
    // Joins the four fields with commas: ruleText(2, 0, "C:\tmp\Logs\", "*.log") gives
    // "2,0,C:\tmp\Logs\,*.log".
    return std::to_string(fileCount) + "," + std::to_string(recursive) + "," + folder + "," + format;
}

// Every entry below root that is not a folder, as relative paths with "/".
std::set<std::string> filesBelow(const fs::path& root)
{
    std::set<std::string> files;
    // A missing root gives an empty set, so a case that expects no copies also passes when nothing
    // was made.
    if (!fs::is_directory(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // is_directory follows a symbolic link, so a copied link to a folder counts as a folder,
        // not a file. The iterator does not descend into such links.
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).generic_string());
    }
    return files;
}

std::set<std::string> foldersBelow(const fs::path& root)
{
    std::set<std::string> folders;
    // Unlike filesBelow, a missing root is not checked and the iterator throws. Only the package
    // folder, which SetUp makes, is passed here.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory())
            folders.insert(fs::relative(entry.path(), root).generic_string());
    }
    return folders;
}

// A run's engine at the point where a package's file rules are gathered: the working folder
// ".\work" with the package folder "pkg" made.
class FileGathering : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The work folder is relative text. packageFolder() expects it to resolve below the
        // WorkingFolder's path, with the package name appended.
        state.workFolder() = ".\\work";
        state.currentPackage() = "pkg";
        // The fields are year_month_day_hour_minute. 12:30 on 10 May 2024 stays the problem for
        // tests that do not set their own.
        state.problemTime() = "2024_05_10_12_30";
        // The package folder has to exist before a gather, because the cases that copy nothing
        // check it with fs::is_empty.
        fs::create_directories(packageFolder());
    }

    fs::path packageFolder() const { return folder.path() / "work" / "pkg"; }

    // Where a recursive or whole-folder copy of an absolute source folder lands.
    fs::path underPackage(const fs::path& absolute) const { return packageFolder() / absolute.relative_path(); }

    // Files at 10:00, 11:00, 12:00, 13:00 and 14:00, listed in another order than their times.
    fs::path hourlyFolder(const std::string& name) const
    {
        // Each file holds its own name as content, so a copy can be told apart by reading it.
        // Because the list is out of time order, only a sort by time can give the expected
        // windows.
        const fs::path logs = folder.path() / name;
        const std::vector<std::pair<std::string, int>> files = {
            {"d13.log", 13}, {"a12.log", 12}, {"e10.log", 10}, {"b14.log", 14}, {"c11.log", 11}};
        for (const auto& [file, hour] : files)
            writeFile(logs / file, file, onTheDay(hour));
        return logs;
    }

    // Members are built in declaration order, so the engine exists before state is built from it,
    // and folder is destroyed last.
    testsupport::WorkingFolder folder;
    CollectionEngine engine;
    EngineState state{engine};
};

TEST_F(FileGathering, SelectsTheWindowOfFilesEndingAtTheProblem)
{
    struct Case {
        const char* name;
        std::string problemTime;
        int fileCount;
        int recursive;
        std::set<std::string> copied; // below the package folder (recursive: its relative folder)
    };
    const fs::path logs = hourlyFolder("Logs");
    // The files are at 10, 11, 12, 13 and 14 o'clock, and three of them are not after 12:30. N 2
    // takes the newest two of those; N 4 adds the next one, 13:00, to make up four. Before every
    // file, at 09:00, the oldest N are taken. N of 0 or below takes none, and N 9 takes all five.
    const std::vector<Case> cases = {
        {"problem 12:30, N 2", "2024_05_10_12_30", 2, 0, {"c11.log", "a12.log"}},
        {"problem 12:30, N 4: k is below N", "2024_05_10_12_30", 4, 0,
         {"e10.log", "c11.log", "a12.log", "d13.log"}},
        {"every file newer than the problem", "2024_05_10_09_00", 2, 0, {"e10.log", "c11.log"}},
        {"the same minute is not after", "2024_05_10_12_00", 1, 0, {"a12.log"}},
        {"N 0", "2024_05_10_12_30", 0, 0, {}},
        {"negative N", "2024_05_10_12_30", -3, 0, {}},
        {"N beyond the table", "2024_05_10_23_59", 9, 0,
         {"e10.log", "c11.log", "a12.log", "d13.log", "b14.log"}},
        {"a later day outweighs an earlier hour", "2024_05_11_09_00", 1, 0, {"b14.log"}},
        {"an earlier year outweighs a later month", "2023_12_31_23_59", 1, 0, {"e10.log"}},
        {"fields compare as numbers, not as text", "2024_5_10_12_30", 1, 0, {"a12.log"}},
        {"recursive N 2", "2024_05_10_12_30", 2, 1, {"c11.log", "a12.log"}},
        {"recursive N 0 makes no folder", "2024_05_10_12_30", 0, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Remove and remake, so copies left by an earlier case cannot make a later case pass.
        fs::remove_all(packageFolder());
        fs::create_directories(packageFolder());
        state.problemTime() = c.problemTime;
        // The folder text always ends in a backslash.
        engine.gatherFileRule(ruleText(c.fileCount, c.recursive, windowsText(logs) + "\\", "*.log"));

        // A recursive rule copies under the source's own path without its root; a plain rule
        // copies straight into the package folder.
        const fs::path target = c.recursive ? underPackage(logs) : packageFolder();
        // Counting every file below the package folder catches copies that land anywhere other
        // than the target.
        EXPECT_EQ(filesBelow(packageFolder()).size(), c.copied.size());
        EXPECT_EQ(filesBelow(target), c.copied);
        // An empty selection must also leave no subfolder behind, as the recursive N 0 case shows.
        if (c.copied.empty()) {
            EXPECT_TRUE(fs::is_empty(packageFolder()));
        }
    }
}

TEST_F(FileGathering, MatchesThePlainEndOfNamesWithoutRegardToCase)
{
    struct Case {
        const char* format;
        std::set<std::string> copied;
    };
    const fs::path source = folder.path() / "mixed";
    // All ten files share one time, and N 20 is above their count, so only the format decides what
    // is copied.
    for (const char* name : {"catalog", "Notes.TXT", "app.txt", "application.txt", "myapp.txt", "readme",
                             "readme.txt", ".hidden.log", "trace.log", "trace.log.1"})
        writeFile(source / name, name, onTheDay(10));
    // "*.log" takes catalog, whose name ends in log, and no case takes the dot-named .hidden.log.
    // "APP*.TXT" takes app.txt and application.txt without regard to case, but not myapp.txt,
    // whose start differs. "readme" takes only the exact name. "*.log.1" gives what "*.log" gives
    // and not trace.log.1.
    const std::vector<Case> cases = {
        {"*.log", {"catalog", "trace.log"}},
        {"*.txt", {"Notes.TXT", "app.txt", "application.txt", "myapp.txt", "readme.txt"}},
        {"APP*.TXT", {"app.txt", "application.txt"}},
        {"readme", {"readme"}},
        {"trace.*", {"catalog", "Notes.TXT", "app.txt", "application.txt", "myapp.txt", "readme",
                     "readme.txt", "trace.log", "trace.log.1"}},
        {"*.log.1", {"catalog", "trace.log"}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        fs::remove_all(packageFolder());
        fs::create_directories(packageFolder());
        engine.gatherFileRule(ruleText(20, 0, windowsText(source) + "\\", c.format));
        EXPECT_EQ(filesBelow(packageFolder()), c.copied);
    }
}

TEST_F(FileGathering, FoldersDoNotTakePlacesInTheWindow)
{
    const fs::path source = folder.path() / "logs";
    writeFile(source / "a.log", "a", onTheDay(10));
    writeFile(source / "b.log", "b", onTheDay(11));
    fs::create_directories(source / "c.log");
    // The folder's time, 11:30, lies between b.log's and the 12:30 problem. If folders counted, N
    // 2 would take b.log and the folder instead of a.log and b.log.
    ASSERT_TRUE(setModified(source / "c.log", onTheDay(11, 30)));

    engine.gatherFileRule(ruleText(2, 0, windowsText(source) + "\\", "*.log"));
    EXPECT_EQ(filesBelow(packageFolder()), (std::set<std::string>{"a.log", "b.log"}));
    // No folder is made for the matched folder either.
    EXPECT_EQ(foldersBelow(packageFolder()), std::set<std::string>{});
}

TEST_F(FileGathering, EqualTimesTakeTheOrderOfTheExchangeSort)
{
    // Listed a, b, c at 10:00 and d at 11:00, after the problem. The exchange sort leaves
    // b, c, a, d, so the newest position not after the problem holds a (a stable sort would
    // put c there).
    const fs::path source = folder.path() / "ties";
    writeFile(source / "a.log", "a", onTheDay(10));
    writeFile(source / "b.log", "b", onTheDay(10));
    writeFile(source / "c.log", "c", onTheDay(10));
    writeFile(source / "d.log", "d", onTheDay(11));
    state.problemTime() = "2024_05_10_10_30";

    engine.gatherFileRule(ruleText(1, 0, windowsText(source) + "\\", "*.log"));
    EXPECT_EQ(filesBelow(packageFolder()), std::set<std::string>{"a.log"});
}

TEST_F(FileGathering, KeepsEveryCandidateOfALargeFolder)
{
    // Listed in the order of their times, one minute apart from 00:00.
    const fs::path source = folder.path() / "many";
    for (int index = 0; index < 150; ++index) {
        const std::string digits = std::to_string(index);
        // The number is padded to three digits, so index 7 gives f007.log and the names sort in
        // the same order as their times.
        const std::string name = "f" + std::string(3 - digits.size(), '0') + digits + ".log";
        // Index 139 lies 139 minutes after 00:00:30, at 02:19:30, inside the problem minute set
        // below.
        writeFile(source / name, name, onTheDay(0) + 60 * index);
    }
    state.problemTime() = "2024_05_10_02_19"; // minute 139 of the day

    engine.gatherFileRule(ruleText(3, 0, windowsText(source) + "\\", "*.log"));
    EXPECT_EQ(filesBelow(packageFolder()), (std::set<std::string>{"f137.log", "f138.log", "f139.log"}));
    // Every one of the 150 matching files is kept as a candidate, not only the three that are
    // copied.
    EXPECT_EQ(state.candidates().size(), 150u);
}

TEST_F(FileGathering, TimeWithoutALocalMinuteCountsAsNotAfterTheProblem)
{
#ifdef _WIN32
    // The C runtime gives no local time past the year 3000; file times go on to the year 30828.
    const fs::path source = folder.path() / "far";
    constexpr std::time_t farAway = 100000000000;
#else
    // A time far beyond any calendar year fits only a file system that keeps 64-bit times.
    char pattern[] = "/dev/shm/morvane-gathering-XXXXXX";
    // mkdtemp replaces the six X characters with a unique name and makes the folder; nullptr means
    // it could not.
    if (::mkdtemp(pattern) == nullptr)
        GTEST_SKIP() << "no /dev/shm";
    const fs::path source = pattern;
    constexpr std::time_t farAway = 100000000000000000;
#endif
    writeFile(source / "a12.log", "a", onTheDay(12));
    // far.log is written at 09:00 and then moved to the far time.
    writeFile(source / "far.log", "far", onTheDay(9));
    // The gather runs only when the file system both accepts the time and gives the same value
    // back.
    const bool kept = setModified(source / "far.log", farAway) && modifiedOf(source / "far.log") == farAway;
    if (kept) {
        engine.gatherFileRule(ruleText(1, 0, windowsText(source) + "\\", "*.log"));
        // With N 1, far.log wins over a12.log: with no local minute it counts as not after the
        // problem, and its time is the newest.
        EXPECT_EQ(filesBelow(packageFolder()), std::set<std::string>{"far.log"});
    }
    // On Linux the source lies in /dev/shm, outside the working folder, so it is removed here,
    // before a skip returns from the test.
    fs::remove_all(source);
    if (!kept)
        GTEST_SKIP() << "the file system does not keep such times";
}

TEST_F(FileGathering, CopiesKeepTheTimeReadToTheEndAndOverwrite)
{
    const fs::path logs = hourlyFolder("Logs");
    // The older copy of the same name is longer than the source. Reading back exactly "a12.log"
    // shows the file was truncated, not written over in place.
    folder.write("work/pkg/a12.log", "an older copy that is longer");
    engine.gatherFileRule(ruleText(1, 0, windowsText(logs) + "\\", "*.log"));
    EXPECT_EQ(folder.read("work/pkg/a12.log"), "a12.log");
    // The copy keeps the source's modification time, 12:00:30.
    EXPECT_EQ(modifiedOf(packageFolder() / "a12.log"), onTheDay(12));

#ifdef _WIN32
    // GTEST_SKIP returns from the test, so the /proc part runs only on Linux.
    GTEST_SKIP() << "files that report a size of 0 but have content are Linux's /proc";
#endif
    // Files under /proc report a size of 0 but have content.
    state.problemTime() = "2999_12_31_23_59";
    engine.gatherFileRule(ruleText(1, 0, "C:\\proc\\self\\", "status"));
    // Finding the Name: line shows the copy read past the reported size of 0.
    EXPECT_NE(folder.read("work/pkg/status").find("Name:"), std::string::npos);
}

TEST_F(FileGathering, RecursiveRulesKeepTheFolderStructure)
{
    const fs::path logs = folder.path() / "Logs";
    writeFile(logs / "App" / "trace.log", "trace", onTheDay(10));
    writeFile(logs / "App" / "Deep" / "deep.log", "deep", onTheDay(10));
    // The dot-named .cache folder is not walked, so hidden.log is absent from the expected set.
    writeFile(logs / ".cache" / "hidden.log", "hidden", onTheDay(10));
    writeFile(logs / "top.log", "top", onTheDay(10));

    engine.gatherFileRule(ruleText(5, 1, windowsText(logs) + "\\", "*.log"));
    // The source's path without its root, written with "/", is the prefix under which a recursive
    // copy keeps the structure.
    const std::string relative = logs.relative_path().generic_string() + "/";
    EXPECT_EQ(filesBelow(packageFolder()),
              (std::set<std::string>{relative + "App/trace.log", relative + "App/Deep/deep.log", relative + "top.log"}));
    EXPECT_EQ(folder.read(underPackage(logs / "App/trace.log")), "trace");
}

#ifndef _WIN32

// Records the files that arrive in watched folders, in the order they arrive.
class ArrivalJournal {
public:
    // Non-blocking, so a read with no events left fails instead of waiting, which ends the loop in
    // arrivals. Close-on-exec keeps the descriptor out of started programs.
    ArrivalJournal() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~ArrivalJournal() { ::close(m_fd); }
    // The object owns the descriptor and closes it once in the destructor; copying is deleted so
    // no second object closes it.
    ArrivalJournal(const ArrivalJournal&) = delete;
    ArrivalJournal& operator=(const ArrivalJournal&) = delete;

    void watch(const fs::path& folder, const std::string& label)
    {
        // Maps each watch descriptor to its label. IN_CREATE records files made in place and
        // IN_MOVED_TO files renamed into the folder, so either way of arriving is recorded.
        m_labels[::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO)] = label;
    }

    // "label/name" for every file that arrived, leaving out dot-named temporary files.
    std::vector<std::string> arrivals() const
    {
        std::vector<std::string> seen;
        // The buffer is aligned for inotify_event, so the headers read into it can be used in
        // place.
        alignas(struct inotify_event) char buffer[4096];
        // Reads until the queue is empty. Events are consumed, so a second call returns only newer
        // arrivals.
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                const std::string name = event->len > 0 ? event->name : "";
                // Folder events and names starting with a dot are skipped. An event without a name
                // gives empty text and is skipped as well.
                if ((event->mask & IN_ISDIR) == 0 && !name.empty() && name.front() != '.')
                    seen.push_back(m_labels.at(event->wd) + "/" + name);
                // Each event is its fixed header followed by len bytes of padded name, so the next
                // event starts after both.
                at += sizeof(struct inotify_event) + event->len;
            }
        }
        return seen;
    }

private:
    int m_fd;
    std::map<int, std::string> m_labels;
};

#endif

TEST_F(FileGathering, WalksEachSubfolderAfterItsOwnSubfolders)
{
#ifdef _WIN32
    GTEST_SKIP() << "the order in which files arrive is read from inotify; Wine's change notifications "
                    "lose files that arrive below the first level of folders";
#else
    const fs::path root = folder.path() / "R";
    // Writes x.log in the root and in A, A/A1 and B; each file holds its folder's relative name.
    for (const char* sub : {"", "A", "A/A1", "B"})
        writeFile(root / sub / "x.log", sub, onTheDay(10));

    ArrivalJournal journal;
    for (const char* sub : {"", "A", "A/A1", "B"}) {
        // inotify watches only a folder that exists, so the target folders are made before the
        // run.
        fs::create_directories(underPackage(root / sub));
        // The label is R for the root and R/ plus the subfolder otherwise, for example R/A/A1.
        journal.watch(underPackage(root / sub), std::string("R") + (*sub ? "/" : "") + sub);
    }
    engine.gatherFileRule(ruleText(1, 1, windowsText(root) + "\\", "*.log"));
    // The root's file comes first. Within A, the nested A1 is finished before A's own x.log, and B
    // follows.
    EXPECT_EQ(journal.arrivals(), (std::vector<std::string>{"R/x.log", "R/A/A1/x.log", "R/A/x.log", "R/B/x.log"}));
#endif
}

TEST_F(FileGathering, WholeFolderCopiesLandUnderTheRelativeFolder)
{
    struct Case {
        const char* name;
        std::string folder;
        int recursive;
        std::set<std::string> copied; // below the package folder
    };
    const fs::path logs = folder.path() / "Logs";
    writeFile(logs / "a.log", "a", onTheDay(10));
    writeFile(logs / "b.txt", "b", onTheDay(14));
    writeFile(logs / ".hidden", "h", onTheDay(10));
    writeFile(logs / "App" / "c.log", "c", onTheDay(11));
    const std::string relative = logs.relative_path().generic_string() + "/";
    const std::vector<Case> cases = {
        {"plain rule", windowsText(logs) + "\\", 0, {relative + "a.log", relative + "b.txt"}},
        {"recursive rule", windowsText(logs) + "\\", 1,
         {relative + "a.log", relative + "b.txt", relative + "App/c.log"}},
        {"missing folder", windowsText(folder.path() / "Missing") + "\\", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(packageFolder());
        fs::create_directories(packageFolder());
        // N 0 with *.* copies the whole folder whatever the times: b.txt at 14:00, after the 12:30
        // problem, is copied all the same, while .hidden is not. App/c.log is copied only by the
        // recursive rule.
        engine.gatherFileRule(ruleText(0, c.recursive, c.folder, "*.*"));
        EXPECT_EQ(filesBelow(packageFolder()), c.copied);
    }
    // The missing folder is the last case, so its folder is the one still under the package after
    // the loop: it is made even though nothing was copied.
    EXPECT_TRUE(fs::is_directory(underPackage(folder.path() / "Missing")));
}

TEST_F(FileGathering, CopiesNeverLeaveThePackageFolder)
{
    struct Case {
        const char* name;
        std::string folder;
        std::string format;
        std::set<std::string> copied; // below the package folder
        const char* madeFolder;       // below the package folder; nullptr: none
    };
    const fs::path logs = folder.path() / "logs";
    writeFile(logs / "app.log", "app", onTheDay(10));
    const std::string relative = logs.relative_path().generic_string() + "/";
    // With logs at /tmp/w/logs, this gives C: followed by eight .. steps and then \tmp\w\logs\.
    // substr(2) drops the drive letters windowsText put in front, so the steps follow the root
    // directly.
    const std::string climbing = "C:\\..\\..\\..\\..\\..\\..\\..\\.." + windowsText(logs).substr(2) + "\\";
    const std::vector<Case> cases = {
        {"relative folder", ".\\logs\\", "*.log", {"logs/app.log"}, nullptr},
        {"relative whole folder", ".\\logs\\", "*.*", {"logs/app.log"}, nullptr},
        {"relative without a dot", "logs\\", "*.*", {"logs/app.log"}, nullptr},
        {"climbing above the root", climbing, "*.log", {relative + "app.log"}, nullptr},
        {"climbing whole folder", climbing, "*.*", {relative + "app.log"}, nullptr},
        {"network path", "\\\\host\\share\\logs\\", "*.*", {}, "host/share/logs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole work folder is removed, not only the package, so the count below also sees
        // copies that land beside the package.
        fs::remove_all(folder.path() / "work");
        fs::create_directories(packageFolder());
        engine.gatherFileRule(ruleText(3, 1, c.folder, c.format));
        EXPECT_EQ(filesBelow(packageFolder()), c.copied);
        // Every file below work must lie in the package folder; a larger count means a copy landed
        // outside it.
        EXPECT_EQ(filesBelow(folder.path() / "work").size(), c.copied.size());
        // The source still holds only its one file, so nothing was written into it.
        EXPECT_EQ(filesBelow(logs), std::set<std::string>{"app.log"});
        if (c.madeFolder) {
            EXPECT_TRUE(fs::is_directory(packageFolder() / c.madeFolder));
        }
    }
}

TEST_F(FileGathering, SkipsNamesThatHoldABackslash)
{
#ifdef _WIN32
    GTEST_SKIP() << "only a Linux name can hold a backslash";
#endif
    const fs::path logs = folder.path() / "logs";
    writeFile(logs / "plain.log", "plain", onTheDay(10));
    // On Linux a backslash is an ordinary character in a name. Neither this file nor the folder
    // named with one, nor its content, appears in the copies.
    writeFile(logs / "odd\\name.log", "odd", onTheDay(11));
    writeFile(logs / "sub\\dir" / "inner.log", "inner", onTheDay(11));

    engine.gatherFileRule(ruleText(5, 1, ".\\logs\\", "*.log"));
    EXPECT_EQ(filesBelow(packageFolder()), std::set<std::string>{"logs/plain.log"});
}

TEST_F(FileGathering, FifosAndLinkLoopsDoNotHoldUpTheRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "named pipes in folders are Linux's, and Wine makes no symbolic links (its CreateSymbolicLinkW "
                    "does nothing)";
#else
    const fs::path logs = folder.path() / "logs";
    writeFile(logs / "real.log", "real", onTheDay(10));
    writeFile(folder.path() / "elsewhere" / "target.txt", "linked", onTheDay(11));
    // Opening a named pipe for reading waits for a writer. The run ending without it among the
    // copies shows it was passed over.
    testsupport::makeFifo(logs / "pipe.log");
    fs::create_directory_symlink(".", logs / "loop");
    // The two links lead back to the folder itself and to its parent. Neither is walked or copied,
    // although up.log matches *.log.
    fs::create_directory_symlink("..", logs / "up.log");
    // A link to a file elsewhere is copied with the target's content, as the read below checks.
    fs::create_symlink("../elsewhere/target.txt", logs / "linked.log");
    // A dangling link has nothing to read and is left out.
    fs::create_symlink("missing.txt", logs / "dangling.log");

    for (const char* format : {"*.log", "*.*"}) {
        SCOPED_TRACE(format);
        fs::remove_all(packageFolder());
        fs::create_directories(packageFolder());
        engine.gatherFileRule(ruleText(10, 1, ".\\logs\\", format));
        EXPECT_EQ(filesBelow(packageFolder()), (std::set<std::string>{"logs/linked.log", "logs/real.log"}));
        EXPECT_EQ(folder.read("work/pkg/logs/linked.log"), "linked");
    }
#endif
}

} // namespace
