// File gathering: what one file rule selects, copied into the package folder.
//
// A rule names a folder, a file format, a recursive flag and a number of files N. The format
// "*.*" copies the whole folder. Any other format selects, in each folder scanned, a window of N
// files in modification-time order that ends at the newest file not modified after the problem
// minute. Failures do not stop the rule: a folder that cannot be listed yields nothing, a file
// that cannot be copied is skipped, logged with the reason and counted among the run's skipped
// files. A matching file whose name holds "\" (no path text can name it) is never copied; it is
// noted as a name not allowed. What the rule found, copied and skipped goes into its outcome
// in the run's record, and a rule that gathered nothing, or fewer files than it asked for, says
// why in a marked log line.

#include "engine/CandidateOrder.h"
#include "engine/CollectionEngine.h"
#include "engine/CollectionSummary.h"
#include "engine/FileSystemHelpers.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/Clock.h"
#include "platform/Path.h"
#include "store/PackageStore.h"
#include "text/PlainText.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// A date and time to the minute, compared field by field from the year down.
using Minute = std::array<long long, 5>;

// Reads a decimal integer at the start of the text; text that is not a number counts as 0.
long long readInteger(const std::string& text)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    constexpr long long limit = std::numeric_limits<int>::max();
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(value * 10 + (text[at] - '0'), limit);
    return negative ? -value : value;
}

// problemTime "YYYY_MM_DD_HH_mm" split at "_"; missing fields read as 0.
Minute minuteOf(const std::string& problemTime)
{
    Minute minute{};
    std::size_t begin = 0;
    for (std::size_t field = 0; field < minute.size() && begin <= problemTime.size(); ++field) {
        std::size_t end = problemTime.find('_', begin);
        if (end == std::string::npos)
            end = problemTime.size();
        minute[field] = readInteger(problemTime.substr(begin, end - begin));
        begin = end + 1;
    }
    return minute;
}

// The table holds unsigned 32-bit seconds; a time outside them takes the nearest end, which
// keeps its place in the order.
std::uint32_t tableTime(std::time_t modified)
{
    constexpr std::time_t latest = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::clamp<std::time_t>(modified, 0, latest));
}

bool isDotName(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}

// The relative folder of a rule folder: what follows the drive ("C:\Logs\App\" gives
// "Logs\App\"), or, for a path without a drive such as ".\logs\" or a network path, the path
// itself. Empty, "." and ".." components are dropped so that a copy never climbs out of the
// package folder. Each component is followed by a backslash.
std::string relativeFolderOf(const std::string& folder)
{
    std::size_t begin = 0;
    if (const auto drive = folder.find(":\\"); drive != std::string::npos)
        begin = drive + 2;
    std::string relative;
    while (begin <= folder.size()) {
        std::size_t end = folder.find_first_of("\\/", begin);
        if (end == std::string::npos)
            end = folder.size();
        const std::string component = folder.substr(begin, end - begin);
        if (!component.empty() && component != "." && component != "..")
            relative += component + "\\";
        begin = end + 1;
    }
    return relative;
}

bool isFileKind(platform::EntryKind kind)
{
    return kind == platform::EntryKind::RegularFile || kind == platform::EntryKind::LinkToRegularFile;
}

// Why a file was not copied; none for an entry that holds no file at all (a link to a folder).
std::optional<SkipReason> skipReasonOf(const std::string& source, platform::EntryKind kind)
{
    if (platform::isDanglingLink(source))
        return SkipReason::Vanished;
    if (!isFileKind(kind)) {
        if (platform::isSpecialFile(source))
            return SkipReason::SpecialFile;
        return std::nullopt;
    }
    if (!platform::pathExists(source))
        return SkipReason::Vanished;
    if (!platform::isReadableFile(source))
        return SkipReason::Unreadable;
    return SkipReason::NotWritten;
}

void logUnsafeLink(const PackageStore& store, const std::string& link)
{
    store.AppendLogLine("File '" + link + "' skipped: it links to a file outside the rule's folder that belongs to "
                                          "another owner than the link",
                        false);
}

// Gathers one rule (other than "*.*") of an engine's run into its package folder: the one-folder
// scans, each in the candidate table, and the walk.
class RuleGathering {
public:
    RuleGathering(CollectionEngine& engine, std::vector<FileCandidate>& table, CollectionRecord& record,
                  FileRuleOutcome& outcome, const std::string& packageFolder, const std::string& problemTime,
                  long long fileCount, bool recursive, const std::string& format)
        : m_engine(engine)
        , m_table(table)
        , m_record(record)
        , m_outcome(outcome)
        , m_fileCount(fileCount)
        , m_recursive(recursive)
        , m_problemMinute(minuteOf(problemTime))
        , m_packageFolder(packageFolder)
    {
        // The format splits at its first "." into the prefix (every "*" removed) and the
        // suffix, which ends at the next "."; a format without "." serves as both.
        const std::size_t dot = format.find('.');
        std::string prefix = format.substr(0, dot);
        std::erase(prefix, '*');
        m_prefix = plaintext::asciiLower(prefix);
        if (dot == std::string::npos) {
            m_suffix = plaintext::asciiLower(format);
        } else {
            const std::size_t nextDot = format.find('.', dot + 1);
            m_suffix = plaintext::asciiLower(format.substr(dot + 1, nextDot == std::string::npos
                                                            ? std::string::npos
                                                            : nextDot - dot - 1));
        }
    }

    void gather(const std::string& folder)
    {
        m_ruleFolder = folder;
        std::vector<platform::FolderEntry> entries;
        std::vector<platform::FolderEntry> unnamable;
        m_outcome.folderListed = platform::listFolder(folder, entries, &unnamable);
        const std::string relative = relativeFolderOf(folder);
        scan(folder, relative, entries, unnamable);
        if (m_recursive)
            walk(folder, relative, entries);
    }

private:
    // Each subfolder, in listing order: its own subfolders first, then the subfolder itself.
    // Only real folders are walked into: a link to a folder could lead back up the tree.
    void walk(const std::string& folder, const std::string& relative,
              const std::vector<platform::FolderEntry>& entries)
    {
        for (const platform::FolderEntry& entry : entries) {
            if (entry.info.kind != platform::EntryKind::Folder || isDotName(entry.name))
                continue;
            const std::string subfolder = folder + entry.name + "\\";
            const std::string subRelative = relative + entry.name + "\\";
            std::vector<platform::FolderEntry> subEntries;
            std::vector<platform::FolderEntry> unnamable;
            platform::listFolder(subfolder, subEntries, &unnamable);
            walk(subfolder, subRelative, subEntries);
            scan(subfolder, subRelative, subEntries, unnamable);
        }
    }

    bool matchesFormat(const platform::FolderEntry& entry) const
    {
        if (isDotName(entry.name))
            return false;
        if (m_suffix == "*")
            return true;
        const std::string name = plaintext::asciiLower(entry.name);
        return name.ends_with(m_suffix) && name.starts_with(m_prefix);
    }

    FileCandidate candidateOf(const platform::FolderEntry& entry) const
    {
        FileCandidate candidate;
        candidate.name = entry.name;
        const std::time_t modified = entry.info.modified;
        candidate.time = tableTime(modified);
        // A time that has no local minute counts as not after the problem.
        platform::LocalTime local;
        candidate.notAfterProblem = 1;
        if (platform::toLocalTime(modified, local)) {
            const Minute fileMinute{local.year, local.month, local.day, local.hour, local.minute};
            candidate.notAfterProblem = fileMinute > m_problemMinute ? 0 : 1;
        }
        return candidate;
    }

    // unnamable: the entries whose name holds "\", which no path text can name: a matching file
    // among them is a candidate that is never copied.
    void scan(const std::string& folder, const std::string& relative,
              const std::vector<platform::FolderEntry>& entries, const std::vector<platform::FolderEntry>& unnamable)
    {
        std::vector<FileCandidate>& table = m_table;
        table.clear();
        ++m_outcome.foldersScanned;
        // Only files are candidates: a folder's copy would fail and a FIFO or device is never
        // opened, only noted.
        for (const platform::FolderEntry& entry : entries) {
            if (!matchesFormat(entry))
                continue;
            if (isFileKind(entry.info.kind)) {
                table.push_back(candidateOf(entry));
            } else if (const auto reason = skipReasonOf(folder + entry.name, entry.info.kind)) {
                ++m_outcome.candidates;
                m_record.noteSkipped(m_outcome, folder + entry.name, *reason);
            }
        }
        for (const platform::FolderEntry& entry : unnamable) {
            if (matchesFormat(entry) && entry.info.kind != platform::EntryKind::Folder) {
                ++m_outcome.candidates;
                m_record.noteSkipped(m_outcome, folder + entry.name, SkipReason::NameNotAllowed);
            }
        }
        m_outcome.candidates += table.size();
        sortCandidates(table);
        if (m_fileCount <= 0 || table.empty())
            return;

        long long newest = 0; // the highest position not after the problem
        for (std::size_t position = table.size(); position-- > 0;) {
            if (table[position].notAfterProblem == 1) {
                newest = static_cast<long long>(position);
                break;
            }
        }
        const long long first = newest >= m_fileCount ? newest - m_fileCount + 1 : 0;
        const long long last =
            std::min(newest >= m_fileCount ? newest : m_fileCount - 1, static_cast<long long>(table.size()) - 1);

        std::string targetFolder = m_packageFolder;
        if (m_recursive) {
            targetFolder += relative;
            makeFolderPath(targetFolder);
        }
        for (long long position = first; position <= last; ++position) {
            const std::string& name = table[static_cast<std::size_t>(position)].name;
            const std::string source = folder + name;
            if (!platform::linkIsSafeToFollow(source, m_ruleFolder)) {
                logUnsafeLink(m_engine.store(), source);
                continue;
            }
            copy(source, targetFolder + m_engine.claimTargetName(targetFolder, name, source));
        }
    }

    void copy(const std::string& source, const std::string& target)
    {
        platform::FileInfo copied;
        const auto logged = [this](const std::string& file, const std::string& reason) {
            m_engine.recordSkippedFile(file, reason);
        };
        if (copyFile(source, target, logged) && platform::getFileInfo(target, copied))
            m_record.noteCopied(m_outcome, copied.modified, copied.size);
        else
            m_record.noteSkipped(m_outcome, source, skipReasonOf(source, platform::EntryKind::RegularFile)
                                                        .value_or(SkipReason::NotWritten));
    }

    CollectionEngine& m_engine;
    std::vector<FileCandidate>& m_table;
    CollectionRecord& m_record;
    FileRuleOutcome& m_outcome;
    std::string m_ruleFolder;
    const long long m_fileCount;
    const bool m_recursive;
    const Minute m_problemMinute;
    const std::string m_packageFolder;
    std::string m_prefix;
    std::string m_suffix;
};

} // namespace

void CollectionEngine::gatherFileRule(const std::string& rule)
{
    const PackageStore& packageStore = store();
    std::string field;
    const long long fileCount = readInteger(packageStore.GetField(rule, 0, ',', field));
    const bool recursive = readInteger(packageStore.GetField(rule, 1, ',', field)) != 0;
    const std::string folder = packageStore.GetField(rule, 2, ',', field);
    const std::string format = packageStore.GetField(rule, 3, ',', field);
    // The run makes every name in its working folder, so none needs a case-blind look-up, and
    // walks deep trees level after level.
    const platform::ExactNamesBelow ownNames(workFolder);
    const platform::ResolutionCache resolutions;

    FileRuleOutcome& outcome = record.beginFileRule(currentPackage);
    outcome.rule = fileRuleText(packageStore, rule);
    outcome.folder = folder;
    outcome.format = format;
    outcome.filesAsked = fileCount;
    outcome.recursive = recursive;
    outcome.wholeFolder = format == "*.*";
    if (!platform::absoluteLinuxPath(folder, outcome.resolvedFolder))
        outcome.resolvedFolder.clear();
    outcome.folderExists = platform::isFolder(folder);

    if (outcome.wholeFolder) {
        const auto note = [&](const std::string& source, const platform::FolderEntry& entry, bool copied) {
            if (copied) {
                ++outcome.candidates;
                record.noteCopied(outcome, entry.info.modified, entry.info.size);
            } else if (entry.name.find('\\') != std::string::npos) {
                ++outcome.candidates;
                record.noteSkipped(outcome, source, SkipReason::NameNotAllowed);
            } else if (const auto reason = skipReasonOf(source, entry.info.kind)) {
                ++outcome.candidates;
                record.noteSkipped(outcome, source, *reason);
            }
        };
        std::vector<std::string> unsafeLinks;
        copyFolderTree(folder, workFolder + "\\" + currentPackage + "\\" + relativeFolderOf(folder),
                       recursive, note, &unsafeLinks, [this](const std::string& source, const std::string& reason) {
                           recordSkippedFile(source, reason);
                       });
        for (const std::string& link : unsafeLinks)
            logUnsafeLink(packageStore, link);
        std::vector<platform::FolderEntry> entries;
        outcome.folderListed = outcome.candidates > 0 || platform::listFolder(folder, entries);
    } else {
        RuleGathering(*this, candidates, record, outcome, workFolder + "\\" + currentPackage + "\\", problemTime, fileCount,
                      recursive, format)
            .gather(folder);
    }
    logFileRuleOutcome(packageStore, outcome);
}

std::string CollectionEngine::claimTargetName(const std::string& targetFolder, const std::string& name,
                                              const std::string& source)
{
    const auto claim = [&](const std::string& candidate) {
        const auto [entry, added] = copiedTargets.emplace(plaintext::asciiLower(targetFolder + candidate), source);
        return added || entry->second == source;
    };
    if (claim(name))
        return name;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = stem.size() == name.size() ? std::string() : name.substr(dot);
    for (int number = 2;; ++number) {
        const std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
        if (!platform::pathExists(targetFolder + candidate) && claim(candidate)) {
            store().AppendLogLine("File '" + source + "' added to package '" + currentPackage + "' as '" + candidate
                                      + "': '" + name + "' holds a file from another folder",
                                  true);
            return candidate;
        }
    }
}
