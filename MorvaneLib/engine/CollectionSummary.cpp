/*
 * Builds the plain-text collection summary from a run's record, its settings and freshly read
 * machine facts, and derives the shortfall texts that both the summary and the log use for file
 * and registry rules. Small helpers format sizes, local times and durations. SummaryText
 * accumulates CR LF lines whose labels are padded to one column, and writeRun, writeMachine and
 * writePackages each append one group to it. writeCollectionSummary first checks each started
 * registry export for its file and logs any shortfall. Only then does it render and write the
 * text, so the registry lines reflect that check.
 */
#include "engine/CollectionSummary.h"

#include "engine/CollectionEngine.h"
#include "platform/Clock.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/MachineFacts.h"
#include "registry/Hive.h"
#include "store/PackageStore.h"
#include "store/StoreFormat.h"
#include "text/PlainText.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

// Output longer than 511 characters is cut by snprintf to fit the buffer, which still ends in a
// terminator; the format must match the argument types.
std::string formatted(const char* format, auto... values)
{
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// "1.5 GiB (1610612736 bytes)": readable, and exact for whoever compares.
std::string bytesText(std::uint64_t bytes)
{
    // Whenever binaryUnitText gives an empty text, only the exact count is written.
    const std::string scaled = plaintext::binaryUnitText(bytes);
    const std::string exact = std::to_string(bytes) + " bytes";
    return scaled.empty() ? exact : scaled + " (" + exact + ")";
}

std::string localTimeText(const platform::LocalTime& time, bool seconds = true)
{
    if (seconds)
        return formatted("%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour, time.minute,
                         time.second);
    return formatted("%04d-%02d-%02d %02d:%02d", time.year, time.month, time.day, time.hour, time.minute);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, long long month, long long day)
{
    // Shifts the calendar so the year starts in March and the leap day comes last; January and
    // February count toward the previous year.
    year -= month <= 2;
    // Rounds the era down for negative years, since integer division truncates toward zero.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // March maps to day 0, January to (153*10+2)/5 = 306 and February to (153*11+2)/5 = 337 of the
    // shifted year.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Seconds of a local date and time counted on the local calendar; differences of two such counts
// are what the clock on the wall showed, which is how the problem time was given.
long long calendarSeconds(const platform::LocalTime& time)
{
    // No time zone or daylight shift enters, so a wall-clock minute repeated by a clock change
    // gives the same count twice.
    return ((daysFromCivil(time.year, time.month, time.day) * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

// The problem time "YYYY_MM_DD_HH_mm" as a local time; false when it is not of that form.
bool problemMinute(const std::string& problemTime, platform::LocalTime& minute)
{
    int fields[5];
    char end = 0;
    // The trailing %c matches only when text follows the fifth number, which makes sscanf return
    // 6, so anything after the minutes is rejected; fewer than five numbers also fails.
    if (std::sscanf(problemTime.c_str(), "%d_%d_%d_%d_%d%c", &fields[0], &fields[1], &fields[2], &fields[3],
                    &fields[4], &end)
        != 5)
        return false;
    // Seconds are zero because the problem time names a whole minute.
    minute = platform::LocalTime{fields[0], fields[1], fields[2], fields[3], fields[4], 0};
    return true;
}

std::string durationText(long long seconds)
{
    // Seconds are dropped: 90061 s gives "1 d 1 h 1 min" and 59 s gives "0 min"; hours appear as
    // "0 h" whenever there are days.
    const long long days = seconds / 86400;
    const long long hours = seconds % 86400 / 3600;
    const long long minutes = seconds % 3600 / 60;
    std::string text;
    if (days > 0)
        text += std::to_string(days) + " d ";
    if (days > 0 || hours > 0)
        text += std::to_string(hours) + " h ";
    return text + std::to_string(minutes) + " min";
}

// A modification time and where it lies from the problem minute.
std::string momentText(std::time_t modified, const std::string& problemTime)
{
    platform::LocalTime local;
    // When the time cannot be converted to local time, the raw count is shown and is not placed
    // against the problem.
    if (!platform::toLocalTime(modified, local))
        return formatted("%lld s after 1970", static_cast<long long>(modified));
    std::string text = localTimeText(local);
    platform::LocalTime problem;
    // A malformed problem time leaves the bare timestamp.
    if (!problemMinute(problemTime, problem))
        return text;
    const long long offset = calendarSeconds(local) - calendarSeconds(problem);
    // The problem minute covers offsets 0 to 59, the 60 seconds after its start.
    if (offset >= 0 && offset < 60)
        return text + " (in the problem minute)";
    if (offset < 0)
        return text + " (" + durationText(-offset) + " before the problem)";
    // Measured from the end of the problem minute: an offset of 150 gives 91 s, shown as "1 min
    // after the problem".
    return text + " (" + durationText(offset - 59) + " after the problem)";
}

std::string skippedCounts(const FileRuleOutcome& outcome)
{
    // The map orders reasons by their text, so the list comes out alphabetical, e.g. "unreadable
    // 2, vanished 1".
    std::map<std::string, int> counts;
    for (const SkippedFile& file : outcome.skipped)
        ++counts[skipReasonText(file.reason)];
    std::string text;
    for (const auto& [reason, count] : counts)
        text += (text.empty() ? "" : ", ") + reason + " " + std::to_string(count);
    return text;
}

std::string ruleHead(const FileRuleOutcome& outcome)
{
    return outcome.folder + outcome.format;
}

// What the summary tells of the run besides its record.
struct RunFacts {
    // These are references, so a RunFacts must not outlive the store and record it was built from.
    const PackageStore& store;
    const CollectionRecord& record;
    std::string machineId;
    std::string problemTime;
    std::string settingsPath;
    std::string localDirectory;
    std::string workFolder;
    int unattended = 0;
};

// value starts empty, and whatever ReadSetting leaves in it is used as it stands.
std::string readSetting(const RunFacts& run, const char* key)
{
    std::string value;
    run.store.ReadSetting(run.settingsPath, key, value);
    return value;
}

class SummaryText {
public:
    void line(const std::string& text = {}) { m_text += text + "\r\n"; }
    void field(const std::string& label, const std::string& value)
    {
        // Labels shorter than 33 characters are padded so values start in column 35; longer labels
        // get a single space.
        std::string padded = label + ":";
        if (padded.size() < 34)
            padded.resize(34, ' ');
        else
            padded += ' ';
        line(padded + value);
    }
    void heading(const std::string& title)
    {
        line();
        line(title);
        // The underline is exactly as long as the title.
        line(std::string(title.size(), '-'));
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

void writeRun(SummaryText& summary, const RunFacts& run, const platform::MachineFacts& facts)
{
    summary.heading("Run");
    summary.field("Machine ID", run.machineId);
    summary.field("Problem time", run.problemTime);
    summary.field("Run started", localTimeText(run.record.started()));
    summary.field("Gathering ended", localTimeText(run.record.gatheringEnded()));
    summary.field("Time zone", facts.timeZone);
    summary.field("Unattended", run.unattended ? "yes" : "no");
    summary.field("Library version", run.store.VersionText());
    summary.field("Started by", facts.ownProgram + " (process " + std::to_string(facts.ownProcessId) + ")");
    summary.field("Output folder", run.localDirectory.empty() ? ".\\ (empty setting)" : run.localDirectory);
    // An unattended run always counts as wanting FTP, whatever the FTP setting says.
    const bool ftpWanted = run.unattended != 0 || readSetting(run, store::PerformFtpKey) == "1";
    summary.field("FTP wanted", ftpWanted ? (run.unattended ? "yes (every unattended run)" : "yes") : "no");
    // The FTP path setting is shown when set; otherwise the server setting is shown.
    std::string target = readSetting(run, store::FtpPathKey);
    if (target.empty())
        target = readSetting(run, store::FtpServerKey);
    summary.field("FTP target", target.empty() ? "(none named)" : target);
    // Shows "on" only when the password is enabled with "1" and has a non-empty value; the value
    // is used only for that test.
    const bool password = readSetting(run, store::PasswordEnableKey) == "1" && !readSetting(run, store::PasswordValueKey).empty();
    summary.field("Password", password ? "on" : "off");
}

void writeSpace(SummaryText& summary, const std::string& label, const std::string& path)
{
    platform::FileSystemSpace space;
    std::string folder;
    // Both the space query and the path resolution must succeed; if either fails, a single
    // "unknown" line is written.
    if (!platform::fileSystemSpace(path, space) || !platform::absoluteLinuxPath(path, folder)) {
        summary.field(label, path + ": unknown");
        return;
    }
    summary.field(label, path + " = " + folder + ", on the file system mounted at " + space.mountPoint);
    summary.field("  Total", bytesText(space.totalBytes));
    summary.field("  Free", bytesText(space.freeBytes));
}

void writeMachine(SummaryText& summary, const RunFacts& run, const platform::MachineFacts& facts)
{
    summary.heading("Machine");
    summary.field("Host name", facts.hostName);
    summary.field("OS", facts.osName);
    summary.field("OS ID and version", facts.osId + " " + facts.osVersionId);
    summary.field("Kernel", facts.kernelName + " " + facts.kernelRelease);
    summary.field("Kernel build", facts.kernelVersion + " " + facts.hardware);
    // The integer cast drops the fraction for the readable part, and the exact count follows
    // rounded to whole seconds.
    summary.field("Uptime", durationText(static_cast<long long>(facts.uptimeSeconds))
                                + formatted(" (%.0f s)", facts.uptimeSeconds));
    summary.field("Memory total", bytesText(facts.memoryTotalBytes));
    summary.field("Memory available", bytesText(facts.memoryAvailableBytes));
    // ".\\" is the working directory as Windows path text, and an empty output folder setting
    // means the same folder.
    writeSpace(summary, "Working directory", ".\\");
    writeSpace(summary, "Output folder", run.localDirectory.empty() ? ".\\" : run.localDirectory);
    summary.field("Processes", std::to_string(facts.processCount));
    summary.line("Largest by resident memory:");
    int rank = 0;
    // Ranks count from 1 in the order facts.largestProcesses already holds.
    for (const platform::ProcessMemory& process : facts.largestProcesses)
        summary.line(formatted("  %2d. %s (process %u): %s", ++rank, process.name.c_str(), process.processId,
                               bytesText(process.residentBytes).c_str()));
}

void writeFileRule(SummaryText& summary, const RunFacts& run, const FileRuleOutcome& outcome, int number)
{
    summary.line("File rule " + std::to_string(number) + ": " + outcome.rule);
    // An existing folder that could not be listed is reported as such, not as plain "exists".
    std::string folderState = outcome.folderExists ? "exists" : "does not exist";
    if (outcome.folderExists && !outcome.folderListed)
        folderState = "exists, cannot be listed";
    summary.field("  Folder on this machine",
                  outcome.resolvedFolder.empty() ? "(names nothing here)" : outcome.resolvedFolder + " (" + folderState + ")");
    std::string candidates = std::to_string(outcome.candidates);
    // The folder count is shown only for recursive rules.
    if (outcome.recursive)
        candidates += " in " + std::to_string(outcome.foldersScanned) + " folder(s)";
    summary.field("  Candidates", candidates);
    if (outcome.wholeFolder)
        summary.field("  Files asked for", "the whole folder");
    else
        summary.field("  Files asked for", std::to_string(outcome.filesAsked) + (outcome.recursive ? " in each folder" : ""));
    // Oldest and newest mean something only after a copy, since noteCopied seeds them on the first
    // one.
    if (outcome.filesCopied > 0) {
        summary.field("  Oldest copied", momentText(outcome.firstCopied, run.problemTime));
        summary.field("  Newest copied", momentText(outcome.lastCopied, run.problemTime));
    }
    summary.field("  Files copied", std::to_string(outcome.filesCopied));
    summary.field("  Bytes copied", bytesText(outcome.bytesCopied));
    summary.field("  Files skipped", outcome.skipped.empty() ? "0" : std::to_string(outcome.skipped.size()) + " (" + skippedCounts(outcome) + ")");
    // Every skipped file is listed by path after the per-reason counts.
    for (const SkippedFile& file : outcome.skipped)
        summary.line(std::string("    ") + skipReasonText(file.reason) + ": " + file.path);
    // The outcome line appears only when the rule fell short.
    if (const std::string shortfall = fileRuleShortfall(outcome); !shortfall.empty())
        summary.field("  Outcome", shortfall);
}

std::string exportProgramText(const RegistryRuleOutcome& outcome)
{
    // Checks run from the earliest failure to the latest: start, wait, end, then how it ended.
    if (outcome.startCode != 0)
        return "could not be started (code " + std::to_string(outcome.startCode) + ")";
    if (!outcome.programWaitedFor)
        return "started";
    if (!outcome.programEnded)
        return "had not ended when packing began";
    if (!outcome.programEnd.known)
        return "ended, how is not known";
    if (outcome.programEnd.signalled)
        return "ended by signal " + std::to_string(outcome.programEnd.code);
    // A non-zero exit code reads as a failure; code 0 reads as a plain exit.
    return (outcome.programEnd.code == 0 ? "exited with code " : "failed with code ")
           + std::to_string(outcome.programEnd.code);
}

void writeRegistryRule(SummaryText& summary, const RegistryRuleOutcome& outcome, int number)
{
    summary.line("Registry rule " + std::to_string(number) + ": " + outcome.keyPath);
    const std::string shortfall = registryRuleShortfall(outcome);
    // Shortfall texts start with "gathered nothing: ", so the text after the first colon and its
    // space is the reason alone.
    summary.field("  Exported", shortfall.empty() ? "yes" : "no, " + shortfall.substr(shortfall.find(':') + 2));
    summary.field("  Export program", exportProgramText(outcome));
    summary.field("  Export file", outcome.fileName);
    std::string size = outcome.fileWritten ? bytesText(outcome.fileSize) : "(no file)";
    // A failed export leaves a file of that name from elsewhere (a gathered copy) as it was.
    if (outcome.fileWritten && !shortfall.empty())
        size += ", not written by this export";
    summary.field("  Export file size", size);
}

void writePackages(SummaryText& summary, const RunFacts& run)
{
    summary.heading("Packages");
    if (run.record.packages().empty())
        summary.line("No package was gathered.");
    for (const PackageOutcome& package : run.record.packages()) {
        summary.line();
        summary.line("Package '" + package.name + "'");
        if (package.fileRules.empty() && package.registryRules.empty())
            summary.line("  (no rules)");
        // Numbering restarts in each package, and separately for file and registry rules.
        int number = 0;
        for (const FileRuleOutcome& outcome : package.fileRules)
            writeFileRule(summary, run, outcome, ++number);
        number = 0;
        for (const RegistryRuleOutcome& outcome : package.registryRules)
            writeRegistryRule(summary, outcome, ++number);
    }
}

} // namespace

std::string fileRuleText(const PackageStore& store, const std::string& rule)
{
    std::string field;
    // field only receives scratch output; each returned text is the one used.
    const std::string filenum = store.GetField(rule, 0, ',', field);
    const std::string recursive = store.GetField(rule, 1, ',', field);
    const std::string directory = store.GetField(rule, 2, ',', field);
    const std::string fileFormat = store.GetField(rule, 3, ',', field);
    // Any Recursive field other than "0", including an empty one, shows ",Recursive".
    return directory + fileFormat + " (" + filenum + " File(s)  " + (recursive != "0" ? ",Recursive" : "") + ")";
}

std::string fileRuleShortfall(const FileRuleOutcome& outcome)
{
    const std::string folders =
        outcome.recursive ? " in " + std::to_string(outcome.foldersScanned) + " folder(s)" : std::string();
    const std::string skipped =
        outcome.skipped.empty() ? "" : std::to_string(outcome.skipped.size()) + " skipped (" + skippedCounts(outcome) + ")";
    // Reasons are tested in the order a rule can fail, and the first failing step names the cause;
    // e.g. a folder that exists but cannot be listed is reported as such even though it also has
    // zero candidates.
    if (outcome.filesCopied == 0) {
        std::string why;
        if (outcome.resolvedFolder.empty())
            why = "the folder names nothing on this machine";
        else if (!outcome.folderExists)
            why = "the folder does not exist";
        else if (!outcome.folderListed)
            why = "the folder cannot be listed";
        else if (!outcome.wholeFolder && outcome.filesAsked <= 0)
            why = "the rule asks for no files";
        else if (outcome.candidates == 0)
            why = outcome.wholeFolder ? "the folder holds no file" : "no file matches '" + outcome.format + "'" + folders;
        else
            why = "all " + std::to_string(outcome.candidates) + " candidate(s) were skipped: " + skippedCounts(outcome);
        return "gathered nothing: " + why;
    }
    // A whole-folder rule never falls short once anything is copied. Otherwise, copying at least
    // the number asked for, e.g. 5 of 5, is enough, and a rule asking for 0 files that copied some
    // also passes here.
    if (outcome.wholeFolder || static_cast<long long>(outcome.filesCopied) >= outcome.filesAsked)
        return {};
    // E.g. 2 copied of 5 asked, with 2 candidates and none skipped, gives "gathered 2 of the 5
    // files asked for: only 2 file(s) match".
    const std::string head = "gathered " + std::to_string(outcome.filesCopied) + " of the "
                             + std::to_string(outcome.filesAsked) + " files asked for"
                             + (outcome.recursive ? " in each folder: " : ": ");
    if (outcome.skipped.empty())
        return head + "only " + std::to_string(outcome.candidates) + " file(s) match" + folders;
    // With skips, both the match count and the skip breakdown are given, since skipping explains
    // part of the gap.
    return head + std::to_string(outcome.candidates) + " file(s) match" + folders + ", " + skipped;
}

std::string registryRuleShortfall(const RegistryRuleOutcome& outcome)
{
    // The first matching cause wins. Signals and exit codes count only once the program is known
    // to have ended and how. A missing export file counts only after fileLookedFor is set by
    // writeCollectionSummary, so an earlier call reports nothing for a rule still running.
    std::string why;
    if (outcome.startCode != 0)
        why = "the export program could not be started (code " + std::to_string(outcome.startCode) + ")";
    else if (!outcome.hiveFound)
        why = "the hive file " + std::string(registry::hiveFilePath) + " is missing";
    else if (!outcome.keyFound)
        why = "the key is absent";
    else if (outcome.programEnded && outcome.programEnd.known && outcome.programEnd.signalled)
        why = "the export program was ended by signal " + std::to_string(outcome.programEnd.code);
    else if (outcome.programEnded && outcome.programEnd.known && outcome.programEnd.code != 0)
        why = "the export program failed with code " + std::to_string(outcome.programEnd.code);
    else if (outcome.fileLookedFor && !outcome.fileWritten)
        why = outcome.programWaitedFor && !outcome.programEnded
                  ? "the export program had not ended when packing began, and wrote no file"
                  : "the export program wrote no file before packing";
    else
        return {};
    return "gathered nothing: " + why;
}

void logFileRuleOutcome(const PackageStore& store, const FileRuleOutcome& outcome)
{
    // Nothing is logged for a rule that gathered what it asked for.
    if (const std::string shortfall = fileRuleShortfall(outcome); !shortfall.empty())
        store.AppendLogLine("File rule '" + ruleHead(outcome) + "' " + shortfall, false);
}

void logRegistryRuleOutcome(const PackageStore& store, const RegistryRuleOutcome& outcome)
{
    if (const std::string shortfall = registryRuleShortfall(outcome); !shortfall.empty())
        store.AppendLogLine("Registry rule '" + outcome.keyPath + "' " + shortfall, false);
}

std::string CollectionEngine::collectionSummaryText() const
{
    const RunFacts run{store(), record, machineId, problemTime, settingsPath, localDirectory, workFolder, unattended};
    // Machine facts are read afresh on every call, as are the settings used by writeRun.
    const platform::MachineFacts facts = platform::readMachineFacts();
    SummaryText summary;
    summary.line("Collection Summary");
    summary.line("What this archive holds, rule by rule, and the machine it came from.");
    writeRun(summary, run, facts);
    writeMachine(summary, run, facts);
    writePackages(summary, run);
    // The masking group appears only when masking ran, and then even when nothing was masked.
    if (record.secretsMasked()) {
        summary.heading("Masked secrets");
        if (record.maskedFiles().empty())
            summary.line("No secret was found in the gathered files.");
        for (const MaskedFile& file : record.maskedFiles())
            summary.field("  " + file.path, std::to_string(file.items) + " item(s) masked");
    }
    summary.heading("Archive");
    summary.field("Archive", workFolder + ".zip");
    summary.line("Entries left out of the archive, if any, are named in the log file .\\MorvaneLog.txt");
    summary.line("of the machine, in marked lines that say \"left out of archive\".");
    return summary.text();
}

void CollectionEngine::writeCollectionSummary()
{
    const PackageStore& packageStore = store();
    // Runs before collectionSummaryText so that the registry lines see whether each export file
    // now exists.
    for (PackageOutcome& package : record.packages()) {
        for (RegistryRuleOutcome& outcome : package.registryRules) {
            if (outcome.startCode != 0 || !outcome.keyFound)
                continue; // said when the export was started
            platform::FileInfo info;
            // Set before the lookup so that registryRuleShortfall from now on treats a missing
            // file as a failure.
            outcome.fileLookedFor = true;
            // A file found at its path counts as written, and its size comes from the same lookup.
            outcome.fileWritten = platform::getFileInfo(outcome.filePath, info);
            outcome.fileSize = outcome.fileWritten ? info.size : 0;
            logRegistryRuleOutcome(packageStore, outcome);
        }
    }
    const std::string path = workFolder + "\\" + CollectionSummaryName;
    // The whole text is handed over at once; a failure is logged, not raised, and the function
    // returns normally.
    if (!platform::replaceFile(path, collectionSummaryText()))
        packageStore.AppendLogLine("The collection summary could not be written to '" + path + "'", false);
}
