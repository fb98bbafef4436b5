// What one run gathered, rule by rule, and how far it has come.
//
// The run fills its record as it goes: a package as each package begins, one outcome per file
// rule (the folder it named on this machine, its candidates, every file copied or skipped with
// the reason) and one per registry rule. The collection summary and the "gathered nothing" log
// lines are written from these outcomes. The record also keeps the run's progress (the step,
// package k of n, files and bytes copied, bytes packed) and hands every change to the progress
// listener installed for the process, if any; the listener is called on the run's thread.
// Plain data: nothing here touches the file system.
#pragma once

#include "platform/Clock.h"
#include "platform/Process.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Why a file a rule selected is not in the package folder as itself.
enum class SkipReason {
    Unreadable,       // the file could not be opened for reading
    Vanished,         // gone (or a link whose target is gone) by the time it was copied
    SpecialFile,      // a FIFO, socket or device: nothing to copy, never opened
    NameNotAllowed,   // a name the archive or the platform cannot carry
    CollisionRenamed, // copied under a free name beside an earlier copy of the same name
    UnsafeLink,       // a link leading out of the rule's folder that is not safe to follow
    NotWritten,       // readable, but the copy could not be written into the working folder
};

// The reason as the summary and the log name it.
const char* skipReasonText(SkipReason reason);

struct SkippedFile {
    std::string path; // the source, as a Windows path text
    SkipReason reason = SkipReason::Unreadable;
};

struct FileRuleOutcome {
    std::string rule;           // as the log line shows it: folder, format, number, ",Recursive"
    std::string folder;         // the rule's folder, as written
    std::string format;
    long long filesAsked = 0;   // the rule's number of files, for each folder scanned
    bool recursive = false;
    bool wholeFolder = false;   // format "*.*": the whole folder, whatever the number
    std::string resolvedFolder; // the Linux folder it names here; empty when it names none
    bool folderExists = false;
    bool folderListed = false;
    std::size_t foldersScanned = 0;
    std::size_t candidates = 0;
    std::size_t filesCopied = 0;
    std::uint64_t bytesCopied = 0;
    std::time_t firstCopied = 0; // the oldest and the newest modification time copied
    std::time_t lastCopied = 0;
    std::vector<SkippedFile> skipped;
};

struct RegistryRuleOutcome {
    std::string keyPath;
    std::string fileName;       // the export file in the package folder
    std::string filePath;       // its path, as a Windows path text
    int startCode = 0;          // 0 when the export program started; else the start failure
    bool hiveFound = false;
    bool keyFound = false;
    bool programWaitedFor = false; // set when the run has waited for the export program
    bool programEnded = false;     // it had ended by then, as programEnd says
    platform::StartedProgram::End programEnd;
    bool fileLookedFor = false; // set when the summary has looked for the export file
    bool fileWritten = false;
    std::uint64_t fileSize = 0;
};

struct PackageOutcome {
    std::string name; // as the package folder is named
    std::vector<FileRuleOutcome> fileRules;
    std::vector<RegistryRuleOutcome> registryRules;
};

// A gathered copy whose secrets were masked, and how many items were.
struct MaskedFile {
    std::string path; // relative to the working folder, "\" between names
    std::size_t items = 0;
};

// A run's progress as the listener sees it.
struct RunProgress {
    std::string step;        // the text of the run's latest report
    int package = 0;         // 1-based number of the package being gathered, 0 before the first
    int packages = 0;
    std::string packageName;
    std::uint64_t filesCopied = 0;
    std::uint64_t bytesCopied = 0;
    std::uint64_t bytesToPack = 0;
    std::uint64_t bytesPacked = 0;
    bool packing = false;
};

using RunProgressListener = std::function<void(const RunProgress&)>;

// Installs the listener of every run in this process (an empty one removes it) and returns the
// one installed before.
RunProgressListener setRunProgressListener(RunProgressListener listener);

class CollectionRecord {
public:
    // Forgets the previous run and notes the local time the new one starts.
    void begin();

    void setStep(const std::string& step);
    void beginPackage(const std::string& name, int number, int count);
    // Notes the local time gathering ended; no package is being gathered any more.
    void endGathering();

    // A new outcome in the package of that name (the last one begun, or a new one).
    FileRuleOutcome& beginFileRule(const std::string& package);
    RegistryRuleOutcome& beginRegistryRule(const std::string& package);

    void noteCopied(FileRuleOutcome& outcome, std::time_t modified, std::uint64_t size);
    void noteSkipped(FileRuleOutcome& outcome, const std::string& path, SkipReason reason);

    // Masking of secrets ran for this run ("Mask Secrets" "1"), and what it masked.
    void beginMasking() { m_masking = true; }
    void noteMasked(const std::string& path, std::size_t items) { m_maskedFiles.push_back({path, items}); }
    bool secretsMasked() const { return m_masking; }
    const std::vector<MaskedFile>& maskedFiles() const { return m_maskedFiles; }

    void beginPacking(std::uint64_t bytesToPack);
    void notePacked(std::uint64_t bytes);

    const platform::LocalTime& started() const { return m_started; }
    const platform::LocalTime& gatheringEnded() const { return m_gatheringEnded; }
    const RunProgress& progress() const { return m_progress; }
    std::vector<PackageOutcome>& packages() { return m_packages; }
    const std::vector<PackageOutcome>& packages() const { return m_packages; }

private:
    PackageOutcome& packageNamed(const std::string& name);
    void announce() const;

    platform::LocalTime m_started;
    platform::LocalTime m_gatheringEnded;
    RunProgress m_progress;
    std::vector<PackageOutcome> m_packages;
    bool m_masking = false;
    std::vector<MaskedFile> m_maskedFiles;
};
