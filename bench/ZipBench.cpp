// Packing speed and memory of the zip archive writer.
//
// Generates a corpus of about 300 MB of varied text logs in about 2,000 files (a few KB to
// 50 MB) plus some already-compressed files in a temporary folder, then packs it side by side
// with the archive writer on one thread (a single deflate stream) and on two (chunks deflated
// in parallel, files announced ahead as a run does), Info-ZIP's "zip -8 -r" and a bare zlib
// level-8 raw deflate loop over the bytes the writer deflates, best of several interleaved
// rounds. Then runs whole unattended collections of the library over a store whose one package
// gathers the corpus, against "zip -8 -r". Finally packs a sparse 2 GiB file and a folder of
// 100,000 files of 1 KB in fresh processes that report their peak resident memory.
//
//   ZipBench [--rounds N] [--keep]
#include "platform/BinaryFile.h"
#include "platform/FileSystem.h"
#include "zip/ZipArchiveWriter.h"

#include "Morvane/MorvaneLib.h"

#include <zlib.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Piece size of the zlib loop: each file is read and deflated 16384 bytes at a time, in and out.
constexpr std::size_t BlockSize = 16384;
// Decimal megabyte for every MB and MB/s shown: 300,000,000 bytes print as 300.0 MB.
constexpr double MB = 1e6;

// ---------------------------------------------------------------------------------------------
// Corpus

class LogWriter {
public:
    // All 64 session ids are drawn once from the seeded generator, so two writers with the same
    // seed give the same ids and the same text.
    explicit LogWriter(std::uint64_t seed) : m_random(seed)
    {
        for (std::uint64_t& id : m_sessions)
            id = m_random();
    }

    // Appends lines of one of several log styles until the text holds size bytes.
    std::string text(std::size_t size, int style)
    {
        // The extra 512 bytes give the last line room to run past size; resize then cuts it
        // mid-line so the text is exactly size bytes, and a size of 0 gives an empty string.
        std::string out;
        out.reserve(size + 512);
        while (out.size() < size)
            line(out, style);
        out.resize(size);
        return out;
    }

    std::string randomBytes(std::size_t size)
    {
        // Fills 8 bytes per draw; a size that is not a multiple of 8 leaves its last 1 to 7 bytes
        // zero, so size 10 gets 8 random bytes and 2 zeros.
        std::string out(size, '\0');
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const std::uint64_t value = m_random();
            std::copy_n(reinterpret_cast<const char*>(&value), 8, out.data() + i);
        }
        return out;
    }

private:
    // Uniform enough pick in [0, count); count must not be zero.
    std::uint64_t pick(std::uint64_t count) { return m_random() % count; }

    template <typename T>
    void number(std::string& out, T value, int base = 10)
    {
        // 24 characters hold any 64-bit value, which needs at most 20 digits in base 10 and 16 in
        // base 16.
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, base).ptr;
        out.append(digits.data(), end);
    }

    // Writes only the last two decimal digits: 7 gives "07" and 123 gives "23".
    void twoDigits(std::string& out, unsigned value)
    {
        out += static_cast<char>('0' + value / 10 % 10);
        out += static_cast<char>('0' + value % 10);
    }

    void timestamp(std::string& out)
    {
        // The clock moves on 0 to 2 seconds per line, so nearby lines share or nearly share times;
        // m_seconds 90061 prints day 02 at 01:01:01, and the day wraps after 28.
        m_seconds += pick(3);
        const unsigned second = m_seconds % 60, minute = m_seconds / 60 % 60, hour = m_seconds / 3600 % 24;
        out += "2024-03-";
        twoDigits(out, 1 + m_seconds / 86400 % 28);
        out += ' ';
        twoDigits(out, hour);
        out += ':';
        twoDigits(out, minute);
        out += ':';
        twoDigits(out, second);
        out += '.';
        // A three-digit fraction from 100 to 999.
        number(out, 100 + pick(900));
    }

    void words(std::string& out, unsigned count)
    {
        static constexpr std::array<const char*, 48> vocabulary{
            "connection", "request", "timeout", "service", "retry", "accepted", "queue", "checksum",
            "session", "client", "server", "handshake", "certificate", "expired", "buffer", "flushed",
            "cache", "miss", "hit", "latency", "exceeded", "threshold", "worker", "started",
            "stopped", "configuration", "reloaded", "user", "login", "failed", "succeeded", "token",
            "database", "query", "rows", "returned", "transaction", "committed", "rolled", "back",
            "disk", "quota", "warning", "printer", "spooler", "driver", "update", "scheduled"};
        // Each word is picked uniformly and followed by a space, so the text before "session=" or
        // a closing quote always ends in one.
        for (unsigned i = 0; i < count; ++i) {
            out += vocabulary[pick(vocabulary.size())];
            out += ' ';
        }
    }

    // Sessions recur through a log, as they do in real ones.
    void session(std::string& out) { number(out, m_sessions[pick(m_sessions.size())], 16); }

    // style chooses the line form; any value above 3 falls to stack traces.
    void line(std::string& out, int style)
    {
        static constexpr std::array<const char*, 5> levels{"INFO ", "DEBUG", "WARN ", "ERROR", "TRACE"};
        static constexpr std::array<const char*, 6> components{
            "com.morvane.net.Transport", "com.morvane.store.Cache", "Spooler", "UpdateAgent",
            "svchost", "kernel"};
        switch (style) {
        case 0: // application log
            timestamp(out);
            out += ' ';
            out += levels[pick(levels.size())];
            out += " [worker-";
            number(out, pick(32));
            out += "] ";
            out += components[pick(components.size())];
            out += " - ";
            words(out, 3 + static_cast<unsigned>(pick(9)));
            out += "session=";
            session(out);
            out += " elapsed=";
            number(out, pick(5000));
            out += "ms\r\n";
            break;
        case 1: // system log
            out += "Mar ";
            number(out, 1 + pick(28));
            out += ' ';
            timestamp(out);
            out += " WS042 ";
            out += components[pick(components.size())];
            out += '[';
            number(out, 1000 + pick(30000));
            out += "]: ";
            words(out, 4 + static_cast<unsigned>(pick(8)));
            out += "from 10.1.";
            number(out, pick(4));
            out += '.';
            number(out, pick(32));
            out += '\n';
            break;
        case 2: // structured lines
            out += "{\"ts\":\"";
            timestamp(out);
            out += "\",\"level\":\"";
            out += levels[pick(levels.size())];
            out += "\",\"msg\":\"";
            words(out, 2 + static_cast<unsigned>(pick(6)));
            out += "\",\"session\":\"";
            session(out);
            out += "\",\"bytes\":";
            number(out, pick(4096));
            out += "}\n";
            break;
        case 3: // hex dump
            // The hex offset is not reset between texts, so one writer's later dumps go on
            // numbering from where the last stopped.
            number(out, m_hexOffset, 16);
            m_hexOffset += 16;
            out += ": ";
            for (int i = 0; i < 8; ++i) {
                number(out, 0x1000 + pick(0xF000), 16);
                out += ' ';
            }
            out += " ................\n";
            break;
        default: // stack traces between events
            timestamp(out);
            out += " ERROR unhandled exception in ";
            out += components[pick(components.size())];
            out += "\r\n";
            // Between 3 and 12 frames, each with CRLF line ends like the application log.
            for (unsigned depth = 0, frames = 3 + static_cast<unsigned>(pick(10)); depth < frames; ++depth) {
                out += "    at ";
                out += components[pick(components.size())];
                out += ".method";
                number(out, pick(40));
                out += "(Source";
                number(out, pick(12));
                out += ".cs:line ";
                number(out, 10 + pick(2000));
                out += ")\r\n";
            }
            break;
        }
    }

    std::mt19937_64 m_random;
    // Running clock in seconds, kept across calls to text so times only move forward for one
    // writer.
    std::uint64_t m_seconds = 0;
    std::uint64_t m_hexOffset = 0;
    std::array<std::uint64_t, 64> m_sessions{};
};

// Tallies kept by generateCorpus; compressed files are counted in files and bytes as well as in
// their own two fields.
struct CorpusFacts {
    std::size_t files = 0;
    std::size_t folders = 0;
    std::uint64_t bytes = 0;
    std::size_t compressedFiles = 0;
    std::uint64_t compressedBytes = 0;
};

CorpusFacts generateCorpus(const fs::path& root)
{
    // Sixteen fixed folders, some nested; create_directories makes any missing parents too.
    static constexpr std::array<const char*, 16> folders{
        "CoreLogs/Logs/App", "CoreLogs/Logs/Service", "CoreLogs/Logs/Archive", "CoreLogs/Config",
        "Network/Traces", "Network/Firewall", "Setup/Install", "Setup/Install/Patches",
        "Crash/Dumps", "Crash/Reports", "Printing/Spooler", "Printing/Drivers",
        "Update/Agent", "Update/Agent/History", "Security/Audit", "Security/Events"};
    for (const char* folder : folders)
        fs::create_directories(root / folder);

    // Two seeded generators: the writer's makes the content, random chooses folders, styles and
    // small sizes, so the whole corpus repeats.
    LogWriter writer(20240305);
    std::mt19937_64 random(7);
    CorpusFacts facts;
    std::size_t serial = 0;
    // Files land in a random folder, but the serial number in each name keeps every name distinct
    // across the corpus.
    const auto place = [&](const std::string& extension, const std::string& bytes) {
        const fs::path path = root / folders[random() % folders.size()]
            / ("file" + std::to_string(serial++) + extension);
        std::ofstream(path, std::ios::binary) << bytes;
        ++facts.files;
        facts.bytes += bytes.size();
    };
    // Styles 0 to 4: application, system, structured, hex dump (rarer), stack traces.
    static constexpr std::array<int, 9> styles{0, 0, 1, 1, 2, 2, 4, 4, 3};
    // Styles 0, 1, 2 and 4 appear twice and 3 once in the table, so a hex dump has 1 chance in 9
    // and each other style 2 in 9.
    const auto logOf = [&](std::size_t size) { return writer.text(size, styles[random() % styles.size()]); };

    // Text logs: a few large ones, some medium, and many small.
    for (int i = 0; i < 2; ++i)
        place(".log", logOf(50'000'000));
    for (int i = 0; i < 6; ++i)
        place(".log", logOf(12'000'000));
    for (int i = 0; i < 30; ++i)
        place(".txt", logOf(1'600'000));
    // Log-uniform sizes from 2,000 to 64,000 bytes: mean about 62,000 / ln 32 ≈ 17,900, so 1,900
    // files make about 34 MB.
    std::uniform_real_distribution<double> smallSize(std::log(2'000.0), std::log(64'000.0));
    for (int i = 0; i < 1900; ++i)
        place(i % 3 ? ".log" : ".xml", logOf(static_cast<std::size_t>(std::exp(smallSize(random)))));

    // Already-compressed data, under names the writer stores and under names it deflates.
    const auto placeCompressed = [&](const std::string& extension, std::size_t size) {
        place(extension, writer.randomBytes(size));
        ++facts.compressedFiles;
        facts.compressedBytes += size;
    };
    // 40 × 0.5 + 4 × 2 + 30 × 0.5 = 43 MB of compressed data, which with the text makes about 297
    // MB.
    for (int i = 0; i < 40; ++i)
        placeCompressed(".gz", 500'000);
    for (int i = 0; i < 4; ++i)
        placeCompressed(".zip", 2'000'000);
    for (int i = 0; i < 30; ++i)
        placeCompressed(".png", 500'000);

    // Counts folders below root, not root itself; the corpus holds 18 with the parents of nested
    // names.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        facts.folders += it->is_directory() ? 1 : 0;
    return facts;
}

// ---------------------------------------------------------------------------------------------
// The walk: depth-first in listing order, a folder before its contents, as a run packs.

struct WalkEntry {
    std::string name; // relative, with backslashes
    std::string path; // full path
    bool folder = false;
};

// Entries named with a leading dot are skipped with their contents, and a folder that cannot be
// listed adds nothing; names join with backslashes, paths with slashes.
void walk(const std::string& folder, const std::string& prefix, std::vector<WalkEntry>& entries)
{
    std::vector<platform::FolderEntry> listing;
    if (!platform::listFolder(folder, listing))
        return;
    for (const platform::FolderEntry& entry : listing) {
        if (entry.name.front() == '.')
            continue;
        const std::string name = prefix.empty() ? entry.name : prefix + "\\" + entry.name;
        const std::string path = folder + "/" + entry.name;
        const bool isFolder = entry.info.kind == platform::EntryKind::Folder;
        entries.push_back({name, path, isFolder});
        // Recursing right after pushing puts each folder just before everything under it.
        if (isFolder)
            walk(path, name, entries);
    }
}

bool storedByName(const std::string& name)
{
    // With no dot, rfind gives npos, min turns it into the length and the extension is empty,
    // matching nothing; "A.GZ" lowers to ".gz" and is stored.
    std::string extension = name.substr(std::min(name.rfind('.'), name.size()));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* known : {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"}) {
        if (extension == known)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The three contenders

// Processor seconds of the calling thread.
double threadProcessorSeconds()
{
    // RUSAGE_THREAD is Linux's per-thread usage; user and system time of this thread only are
    // summed.
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The writer on the given number of threads, with the files announced ahead as packing does.
// Entries past the classic container's 65534 are refused with ZipTooLarge and counted apart.
// writerSeconds receives the processor time of the calling thread, which writes the archive:
// the part no other thread can take.
bool packWithWriter(const std::vector<WalkEntry>& entries, const fs::path& archive, const char* threads,
                    std::size_t* refused = nullptr, double* writerSeconds = nullptr)
{
    // Taken before Create, so the writing thread's figure covers creating, every add and closing.
    const double writerBefore = threadProcessorSeconds();
    ::setenv("MORVANE_ZIP_THREADS", threads, 1);
    constexpr std::size_t AnnouncedAhead = 256;
    ZipArchiveWriter::Handle writer = ZipArchiveWriter::Create(archive.string()).handle;
    bool ok = writer != ZipArchiveWriter::Handle::None;
    std::size_t announced = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Keeps announcements up to 256 entries ahead of the one being added: at i = 0 entries 0
        // to 255 are announced, then each later i announces entry i + 255; folders are never
        // announced.
        for (; announced < entries.size() && announced < i + AnnouncedAhead; ++announced) {
            if (!entries[announced].folder)
                ZipArchiveWriter::Announce(writer, entries[announced].name, entries[announced].path);
        }
        const WalkEntry& entry = entries[i];
        const ZipResult result = entry.folder ? ZipArchiveWriter::AddFolder(writer, entry.name)
                                              : ZipArchiveWriter::AddFile(writer, entry.name, entry.path);
        // With refused given, ZipTooLarge from index 65534 on is counted apart instead of failing;
        // without it, as in the timed rounds, any result other than ZipOk fails the pack.
        if (refused && result == ZipTooLarge && i >= 65534)
            ++*refused;
        else
            ok = ok && result == ZipOk;
    }
    // Close is called first in the expression, so it runs even after earlier failures.
    ok = ZipArchiveWriter::Close(writer) == ZipOk && ok;
    ::unsetenv("MORVANE_ZIP_THREADS");
    if (writerSeconds)
        *writerSeconds = threadProcessorSeconds() - writerBefore;
    return ok;
}

bool packWithInfoZip(const fs::path& corpus, const fs::path& archive)
{
    // An existing archive is removed first, since zip -r updates an archive it finds instead of
    // starting a new one.
    fs::remove(archive);
    // Paths are single-quoted for the shell, and the cd makes the stored names relative to the
    // corpus.
    const std::string command = "cd '" + corpus.string() + "' && zip -q -8 -r '" + archive.string() + "' .";
    return std::system(command.c_str()) == 0;
}

bool deflateWithZlib(const std::vector<WalkEntry>& entries, std::uint64_t& compressedBytes)
{
    z_stream stream{};
    // Negative window bits make raw deflate with no zlib header or checksum, the form zip entries
    // hold; level 8, memory level 8.
    if (deflateInit2(&stream, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<unsigned char> input(BlockSize), output(BlockSize);
    compressedBytes = 0;
    bool ok = true;
    for (const WalkEntry& entry : entries) {
        if (entry.folder)
            continue;
        platform::BinaryFile file;
        if (!file.openForReading(entry.path)) {
            ok = false;
            continue;
        }
        // Files with stored names are still read, but their bytes count as output unchanged, as a
        // stored entry would.
        const bool deflating = !storedByName(entry.name);
        // One stream serves every file; resetting it starts each file's deflate afresh, like a
        // separate entry.
        deflateReset(&stream);
        int flush = Z_NO_FLUSH;
        while (flush != Z_FINISH) {
            std::size_t count = 0;
            // A read failure ends the whole loop with false.
            if (!file.read(input.data(), input.size(), count))
                return false;
            // The read that returns 0 bytes is the one fed with Z_FINISH, which ends the loop
            // after draining.
            flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
            if (!deflating) {
                compressedBytes += count;
                continue;
            }
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(count);
            // Output is drained in 16384-byte rounds until deflate leaves room, which means
            // nothing more is pending for this input and flush.
            do {
                stream.next_out = output.data();
                stream.avail_out = static_cast<uInt>(output.size());
                deflate(&stream, flush);
                compressedBytes += output.size() - stream.avail_out;
            } while (stream.avail_out == 0);
        }
    }
    deflateEnd(&stream);
    return ok;
}

// Wall-clock and processor time of one contender. On a shared machine the processor time
// (user and system, of this process or of the waited-for children) is the steadier measure.
struct Timing {
    double wall = 1e30;
    double processor = 1e30;
};

// RUSAGE_SELF gives all threads of this process, RUSAGE_CHILDREN only children already waited for.
double processorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// work runs first and ok only ever goes from true to false, so one failed contender marks the
// benchmark failed but every later one still runs.
Timing measure(const std::function<bool()>& work, int who, bool& ok)
{
    const double processorBefore = processorSeconds(who);
    const auto start = Clock::now();
    ok = work() && ok;
    return {std::chrono::duration<double>(Clock::now() - start).count(), processorSeconds(who) - processorBefore};
}

void keepBest(Timing& best, const Timing& round)
{
    best.wall = std::min(best.wall, round.wall);
    best.processor = std::min(best.processor, round.processor);
}

// ---------------------------------------------------------------------------------------------
// Whole runs: the library's unattended collection in a fresh process, in a working folder with
// a store whose one package gathers the corpus.

void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string windowsFolder(const fs::path& folder)
{
    std::string text = "C:" + folder.string() + "/";
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

void prepareRunFolder(const fs::path& runFolder, const fs::path& corpus)
{
    // Each run starts from an empty folder: the main settings select package Corpus and send
    // output to .\Out\, and the package gathers every file of the corpus, recursively.
    fs::remove_all(runFolder);
    writeText(runFolder / "Morvane Package" / "Current_Morvane.ini",
              "[CONFIGURATION]\r\nLocal Directory=.\\Out\\\r\nPerform FTP=0\r\nPassword Enable=0\r\n"
              "Computer Name=NULL\r\nRegistry Field=NULL\r\nUser Defined=BENCH\r\n\r\n"
              "[SELECT PACKAGE]\r\n0)Name=Corpus\r\n");
    writeText(runFolder / "Morvane Package" / "Current_Package_Corpus.ini",
              "[FILES]\r\n0)Filenum=0\r\n0)Directory=" + windowsFolder(corpus)
                  + "\r\n0)FileFormat=*.*\r\n0)Recursive=1\r\n\r\n[REGISTRY]\r\n");
}

// In the child: one unattended run in the working folder; prints the seconds it took.
int runCollection(const std::string& runFolder)
{
    // The run reads its settings from relative paths, so the working folder must be the run folder
    // first.
    if (::chdir(runFolder.c_str()) != 0)
        return 1;
    const auto start = Clock::now();
    // The problem time and the User Defined value BENCH make up the archive name measureWholeRun
    // looks for afterwards.
    morvane::funcMorvaneLib("Benchmark run", "", "2024_03_05_10_00", 1);
    std::printf("%.3f\n", std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

std::string selfCommand(const std::string& arguments)
{
    // Runs this same program again through the shell, found by the Linux /proc link and quoted.
    return "'" + fs::read_symlink("/proc/self/exe").string() + "' " + arguments;
}

// A whole run on the given number of threads; the archive's size, or 0 when none was made.
Timing measureWholeRun(const fs::path& runFolder, const fs::path& corpus, const char* threads,
                       std::uint64_t& archiveBytes)
{
    prepareRunFolder(runFolder, corpus);
    ::setenv("MORVANE_ZIP_THREADS", threads, 1);
    const double processorBefore = processorSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    FILE* child = ::popen(selfCommand("--run '" + runFolder.string() + "'").c_str(), "r");
    double inside = 0;
    if (child) {
        if (std::fscanf(child, "%lf", &inside) != 1)
            inside = 0;
        ::pclose(child);
    }
    // Children's processor time is counted only once pclose has waited for the child, so it is
    // read after that.
    Timing timing{std::chrono::duration<double>(Clock::now() - start).count(),
                  processorSeconds(RUSAGE_CHILDREN) - processorBefore};
    ::unsetenv("MORVANE_ZIP_THREADS");
    archiveBytes = 0;
    // Output folder and name follow the run folder's settings; no file there leaves archiveBytes
    // at 0.
    const fs::path archive = runFolder / "Out" / "BENCH_2024_03_05_10_00.zip";
    if (fs::exists(archive))
        archiveBytes = fs::file_size(archive);
    return timing;
}

// ---------------------------------------------------------------------------------------------
// Memory: a large file or a large folder packed by a fresh process, which reports its own peak.

int packInChild(const std::string& archive, const std::string& source)
{
    std::vector<WalkEntry> entries;
    // A folder is walked as a run would; anything else becomes one entry named large.log.
    if (fs::is_directory(source))
        walk(source, "", entries);
    else
        entries.push_back({"large.log", source, false});
    const auto start = Clock::now();
    // The thread count comes from the parent's environment, falling back to 1.
    const char* threads = std::getenv("MORVANE_ZIP_THREADS");
    std::size_t refused = 0;
    const bool ok = packWithWriter(entries, archive, threads ? threads : "1", &refused);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double processor = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // One line of six fields, in the order measurePacking reads them: peak KiB, seconds, processor
    // seconds, a 0 or 1 success flag, entries packed and entries refused.
    std::printf("%ld %.3f %.3f %d %zu %zu\n", usage.ru_maxrss, seconds, processor, ok ? 1 : 0, entries.size() - refused,
                refused);
    return ok ? 0 : 1;
}

bool measurePacking(const fs::path& source, const fs::path& archive, const char* threads, double& seconds,
                    double& processor, double& peakMiB, std::size_t& packed, std::size_t& refused)
{
    ::setenv("MORVANE_ZIP_THREADS", threads, 1);
    // The variable is set only while the child starts and inherits it, then removed from this
    // process.
    FILE* child = ::popen(selfCommand("--pack '" + archive.string() + "' '" + source.string() + "'").c_str(), "r");
    ::unsetenv("MORVANE_ZIP_THREADS");
    if (!child)
        return false;
    long peakKiB = 0;
    int ok = 0;
    const int fields =
        std::fscanf(child, "%ld %lf %lf %d %zu %zu", &peakKiB, &seconds, &processor, &ok, &packed, &refused);
    const int status = ::pclose(child);
    // The archive is removed whether or not the child succeeded.
    fs::remove(archive);
    peakMiB = static_cast<double>(peakKiB) / 1024.0;
    // Succeeds only when all six fields were read, the child exited with 0 and reported success.
    return fields == 6 && status == 0 && ok == 1;
}

void makeSmallFiles(const fs::path& folder, int count)
{
    LogWriter writer(99);
    for (int i = 0; i < count; ++i) {
        // A thousand files per subfolder d0, d1 and so on, each made when i reaches a multiple of
        // 1000: 100,000 files fill 100 subfolders, with styles cycling through all five.
        const fs::path sub = folder / ("d" + std::to_string(i / 1000));
        if (i % 1000 == 0)
            fs::create_directories(sub);
        std::ofstream(sub / ("f" + std::to_string(i) + ".log"), std::ios::binary) << writer.text(1000, i % 5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The two child modes come first, for processes this program starts itself.
    if (argc == 4 && std::string(argv[1]) == "--pack")
        return packInChild(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "--run")
        return runCollection(argv[2]);

    int rounds = 3;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--keep")
            keep = true;
        else {
            std::cerr << "usage: ZipBench [--rounds N] [--keep]\n";
            return 2;
        }
    }

    std::string pattern = (fs::temp_directory_path() / "morvane-zipbench-XXXXXX").string();
    // mkdtemp rewrites the X's inside the string's own buffer, which data() makes writable.
    if (!::mkdtemp(pattern.data())) {
        std::cerr << "cannot create a temporary folder\n";
        return 1;
    }
    const fs::path folder = pattern;
    const fs::path corpus = folder / "corpus";

    double load[3] = {0, 0, 0};
    // A failed reading shows as -1.
    if (::getloadavg(load, 3) < 0)
        load[0] = -1;
    std::printf("Machine: %u processors online, load average %.2f at the start\n", std::thread::hardware_concurrency(),
                load[0]);

    auto start = Clock::now();
    const CorpusFacts facts = generateCorpus(corpus);
    std::vector<WalkEntry> entries;
    // One walk serves every contender, so all pack the same entries in the same order.
    walk(corpus.string(), "", entries);
    std::printf("Corpus: %zu files in %zu folders, %.1f MB (%zu already-compressed files, %.1f MB), generated in %.1f s\n",
                facts.files, facts.folders, facts.bytes / MB, facts.compressedFiles, facts.compressedBytes / MB,
                std::chrono::duration<double>(Clock::now() - start).count());

    bool ok = true;
    Timing singleBest, parallelBest, infoZipBest, zlibBest;
    double writerThreadBest = 1e30;
    std::uint64_t zlibBytes = 0;
    // Contenders take turns within each round, so a change in machine load falls on all of them
    // alike.
    for (int round = 1; round <= rounds; ++round) {
        const Timing single =
            measure([&] { return packWithWriter(entries, folder / "single.zip", "1"); }, RUSAGE_SELF, ok);
        double writerThread = 0;
        const Timing parallel = measure(
            [&] { return packWithWriter(entries, folder / "parallel.zip", "2", nullptr, &writerThread); }, RUSAGE_SELF,
            ok);
        writerThreadBest = std::min(writerThreadBest, writerThread);
        const Timing infoZip =
            measure([&] { return packWithInfoZip(corpus, folder / "infozip.zip"); }, RUSAGE_CHILDREN, ok);
        const Timing zlib = measure([&] { return deflateWithZlib(entries, zlibBytes); }, RUSAGE_SELF, ok);
        std::printf("Round %d (wall / processor s): single %.2f / %.2f, 2 threads %.2f / %.2f (writing thread %.2f), "
                    "zip -8 -r %.2f / %.2f, zlib loop %.2f / %.2f\n",
                    round, single.wall, single.processor, parallel.wall, parallel.processor, writerThread,
                    infoZip.wall, infoZip.processor, zlib.wall, zlib.processor);
        keepBest(singleBest, single);
        keepBest(parallelBest, parallel);
        keepBest(infoZipBest, infoZip);
        keepBest(zlibBest, zlib);
    }
    // Tests the archives left by the final round.
    const auto unzipTest = [&](const char* name) {
        return std::system(("unzip -tq '" + (folder / name).string() + "' > /dev/null").c_str()) == 0;
    };
    const bool archivesValid = unzipTest("single.zip") && unzipTest("parallel.zip");

    const double mb = facts.bytes / MB;
    const std::uint64_t singleBytes = fs::file_size(folder / "single.zip");
    const std::uint64_t parallelBytes = fs::file_size(folder / "parallel.zip");
    std::printf("\nBest of %d rounds over %.1f MB:       wall s  processor s  MB/s (wall)\n", rounds, mb);
    // Throughput from the best wall time: 300 MB in 6.0 s shows 50.0 MB/s.
    const auto row = [&](const char* label, const Timing& timing, const std::string& note) {
        std::printf("  %-30s %8.2f %12.2f %12.1f   %s\n", label, timing.wall, timing.processor, mb / timing.wall,
                    note.c_str());
    };
    const auto megabytes = [](std::uint64_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / MB);
        return std::string(text);
    };
    const std::string valid = archivesValid ? ", unzip -t ok" : ", unzip -t FAILED";
    row("writer, 1 thread (one stream)", singleBest, "archive " + megabytes(singleBytes) + valid);
    row("writer, 2 threads (chunks)", parallelBest, "archive " + megabytes(parallelBytes) + valid);
    row("zip -8 -r", infoZipBest, "archive " + megabytes(fs::file_size(folder / "infozip.zip")));
    row("zlib level-8 loop", zlibBest, "output " + megabytes(zlibBytes));
    // A ratio below 1 means a is faster; a target is printed only when positive, so the 2-thread
    // run must take at most 0.55 of the single run's wall time.
    const auto ratio = [](const char* label, const Timing& a, const Timing& b, double target) {
        const double wall = a.wall / b.wall;
        std::printf("  %-30s wall %.3f, processor %.3f", label, wall, a.processor / b.processor);
        if (target > 0)
            std::printf(" (target wall <= %.2f: %s)", target, wall <= target ? "met" : "missed");
        std::printf("\n");
    };
    ratio("2 threads / 1 thread", parallelBest, singleBest, 0.55);
    // The other threads' share is the process total less the writing thread: 5.0 s total with 3.2
    // s on the writer leaves 1.8 s.
    std::printf("  %-30s %.2f s of processor time on the writing thread, %.2f s on the others\n",
                "2 threads, serial part", writerThreadBest, parallelBest.processor - writerThreadBest);
    // The size target lets a 100.00 MB single-thread archive grow to 100.50 MB on two threads.
    const double sizeRatio = static_cast<double>(parallelBytes) / static_cast<double>(singleBytes);
    std::printf("  %-30s %.5f (target <= 1.005: %s)\n", "2 threads / 1 thread, size", sizeRatio,
                sizeRatio <= 1.005 ? "met" : "missed");
    ratio("1 thread / zip -8 -r", singleBest, infoZipBest, 0);
    ratio("2 threads / zip -8 -r", parallelBest, infoZipBest, 0);
    ratio("1 thread / zlib loop", singleBest, zlibBest, 0);

    std::printf("\nWhole unattended runs of the library (gathering the corpus, packing, cleaning up), best of %d:\n",
                rounds);
    const fs::path runFolder = folder / "run";
    // Both best times start at 1e30 from Timing's initializers; runBytes keeps the last round's
    // archive size.
    Timing runBest[2];
    std::uint64_t runBytes[2] = {0, 0};
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const Timing run = measureWholeRun(runFolder, corpus, i == 0 ? "1" : "2", runBytes[i]);
            // A run that leaves no archive marks the benchmark failed.
            ok = ok && runBytes[i] > 0;
            keepBest(runBest[i], run);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const char* threads = i == 0 ? "1" : "2";
        const Timing& run = runBest[i];
        const std::uint64_t archiveBytes = runBytes[i];
        // Only the 2-thread line is held to a target, wall at most 0.75 of zip -8 -r.
        std::printf("  %s thread%s: wall %.2f s, processor %.2f s, archive %s; / zip -8 -r wall %.3f%s\n", threads,
                    threads[0] == '1' ? " " : "s", run.wall, run.processor, megabytes(archiveBytes).c_str(),
                    run.wall / infoZipBest.wall,
                    threads[0] == '2' ? (run.wall / infoZipBest.wall <= 0.75 ? " (target <= 0.75: met)"
                                                                              : " (target <= 0.75: missed)")
                                      : "");
    }
    fs::remove_all(runFolder);

    std::printf("\nPeak resident memory of a fresh process packing (target < 64 MiB):\n");
    const fs::path large = folder / "large.log";
    // Creating the file and then resizing it gives 2 << 30 = 2,147,483,648 bytes with no data
    // written, read back as zeros.
    std::ofstream(large).close();
    fs::resize_file(large, std::uint64_t{2} << 30);
    const fs::path small = folder / "small";
    // With its 100 subfolders the walk finds 100,100 entries, so indices 65534 and up, 34,566
    // entries, fall where packWithWriter may count refusals.
    makeSmallFiles(small, 100000);
    const struct {
        const char* label;
        fs::path source;
    } memoryCases[] = {{"2 GiB file (sparse, reads as zeros)", large}, {"100,000 files of 1 KB", small}};
    for (const auto& memoryCase : memoryCases) {
        for (const char* threads : {"1", "2"}) {
            double seconds = 0, processor = 0, peakMiB = 0;
            std::size_t entriesPacked = 0, refused = 0;
            const bool packed = measurePacking(memoryCase.source, folder / "memory.zip", threads, seconds, processor,
                                               peakMiB, entriesPacked, refused);
            ok = ok && packed;
            std::printf("  %-36s %s thread%s: %7.2f s (processor %.2f s), peak resident %5.1f MiB %s", memoryCase.label,
                        threads, threads[0] == '1' ? " " : "s", seconds, processor, peakMiB,
                        !packed ? "FAILED" : peakMiB < 64.0 ? "(met)" : "(missed)");
            // Refusals are shown only when there were some.
            if (refused > 0)
                std::printf("; %zu entries packed, %zu past the container's 65534 refused", entriesPacked, refused);
            std::printf("\n");
        }
    }
    fs::remove(large);
    fs::remove_all(small);

    if (::getloadavg(load, 3) < 0)
        load[0] = -1;
    std::printf("\nLoad average at the end %.2f\n", load[0]);
    if (keep)
        std::printf("Kept %s\n", folder.c_str());
    else
        fs::remove_all(folder);
    // Exits with 1 when any contender, whole run or memory case failed, or either writer archive
    // failed unzip -t.
    return ok && archivesValid ? 0 : 1;
}
