// The state of one collection run and the steps it is made of.
//
// A run checks the settings, the machine ID and the packages, writes the problem report into a
// working folder, gathers each package's file rules and registry rules into it, packs it into a
// zip archive beside it, sends the archive by FTP when wanted, deletes the working folder and
// reports "Completed.". Every stage reports through reportProgress. Paths are Windows path texts;
// the platform layer translates them when the file system is touched. One engine serves one run
// at a time. The run's state is the engine's own: run() sets it step by step, and the steps read
// and fill it; the rest of the library sees what the run came to (outcome).
#pragma once

#include "engine/CollectionRecord.h"
#include "engine/Library.h"
#include "platform/Process.h"
#include "zip/ZipOutput.h"
#include "zip/ZipResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

class PackageStore;

// What became of a run's transfer.
inline constexpr char FtpSentText[] = "SENT";            // the server confirmed the whole archive
inline constexpr char FtpFailedText[] = "FAILED";        // tried, and it failed
inline constexpr char FtpNotWantedText[] = "NOT WANTED"; // an attended run without "Perform FTP"
inline constexpr char FtpNoServerText[] = "NO SERVER";   // wanted, but no target is named
inline constexpr char FtpNotSentText[] = "NOT SENT";     // not (yet) tried: no whole archive to send

// The run's result when the archive could not be written whole, and the event code of its end.
inline constexpr int ArchiveNotWhole = 5;

// One entry of the candidate table of a folder scan (file gathering).
struct FileCandidate {
    std::string name;         // as the folder listing gives it, in its own letter case
    uint32_t time = 0;        // modification time in seconds since 1970; 0 for a folder
    int notAfterProblem = 0;  // 1 when modified in or before the problem minute
};

class CollectionEngine {
public:
    CollectionEngine();
    // An engine for the run of a status-file entry: its reports go to the entry of that ID when
    // no program window takes them.
    explicit CollectionEngine(std::string statusId);
    CollectionEngine(const CollectionEngine&) = delete;
    CollectionEngine& operator=(const CollectionEngine&) = delete;

    // Runs one collection. message receives each outcome text before it is reported.
    // Returns 0 when the run went through, 1 when no settings file exists, 2 when no machine ID
    // can be determined, 3 when no package exists, 4 when the working folder is not the run's
    // own, 5 when the archive could not be written whole (it is then not sent, and the working
    // folder stays).
    int run(std::string description, std::string& message, int unattended, std::string problemTime);

    // The steps of a run, each on the state the steps before it left.

    // Sets workFolder, creates the working folder and appends the problem report.
    void writeProblemReport(const std::string& description);

    // Copies what one file rule ("Filenum,Recursive,Directory,FileFormat") selects into the
    // package folder.
    void gatherFileRule(const std::string& rule);

    // Exports one registry key, with everything below it, into a .reg file in the package folder.
    void exportRegistryRule(const std::string& keyPath);

    // Waits, up to a bound, for the registry exports of the run still being written, notes how
    // each export program ended in its rule's outcome, and logs each export whose file is missing.
    void awaitRegistryExports();

    // With "Mask Secrets" "1", masks the secrets of the gathered copies in the package folders.
    void maskGatheredSecrets();

    // Looks for each registry rule's export file (logging the ones not written) and writes the
    // collection summary into the working folder. A summary that cannot be written is logged.
    void writeCollectionSummary();
    // The summary's text for the run as recorded so far.
    std::string collectionSummaryText() const;

    // Trims the old archives of the local output folder; reads localDirectory.
    void applyRetention();

    // Deletes what a run that was killed left in the local output folder and the store folder:
    // unfinished archives and temporaries of file rewrites.
    void removeLeftovers();

    // Creates the working folder, private to its owner, or takes the one an earlier run of the
    // same minute left. False, having created nothing, when something else is at its path (a
    // link, a file, a folder of another user).
    bool createWorkFolder() const;

    // The name a copy takes in a target folder: its own, unless a file from another source took
    // that name earlier in the run; then the first free "name (k).ext", and the log says so.
    std::string claimTargetName(const std::string& targetFolder, const std::string& name, const std::string& source);

    // Packs the working folder into the archive beside it; sets zipPath.
    void packWorkFolder();

    // Sends the archive the packing step wrote, at archivePath, by FTP under the name
    // machineId "_" problemTime ".zip". Returns 1 on success, 0 on failure; every failure is
    // logged.
    int transferArchive(const std::string& archivePath);

    // Logs a file a rule selected that could not be copied, with the reason, and counts it.
    void recordSkippedFile(const std::string& source, const std::string& reason);

    // Reports the run's progress to the program window titled "Morvane", or, when there is
    // none, to the status file. ftpSent is taken from ftpResult.
    void reportProgress(int progress, const std::string& statusText, const std::string& messageText,
                        int eventCode, int updateStatus);

    // The library's store, shared by every engine.
    PackageStore& store() const;

    // The full path of the archive when it was written whole in this run, else empty.
    std::string archiveWritten() const;
    // How far the run has come: its working folder, archive, transfer and skipped files (result
    // -1, which the caller sets once the run has ended).
    morvane::CollectionOutcome outcome() const;

private:
    // Tests prepare the state a step reads, and read what it left, through this one class.
    friend class EngineState;

    // Gathers every package of the run into the working folder, file rules before registry
    // rules, reporting the progress counter from 21 while it is below 80.
    void gatherPackages();
    void logFileRule(const std::string& rule) const;
    // Unattended runs always transfer; attended runs when "Perform FTP" is "1".
    bool transferWanted() const;
    // Neither "FTP Path" nor "FTP Server" names a target.
    bool noServerNamed() const;
    // The transfer step: sends the archive when wanted and it was written whole; sets ftpResult
    // and ftpOutcome.
    void sendArchive();
    // Names the folder searched for the settings after "Missing or invalid File config.".
    void logSettingsSearch(bool defaultsFound) const;

    // Registry exports started by the run and not yet waited for.
    struct StartedExport {
        std::string keyPath;
        std::string filePath;
        std::unique_ptr<platform::StartedProgram> program;
        std::size_t package = 0; // where its outcome is in the record
        std::size_t rule = 0;
    };

    std::string currentPackage;  // package being gathered, spaces replaced by "-"
    std::string windowTitle;     // "Morvane", set before each window lookup
    std::string statusId;        // HHmmSS of a status-file run; empty otherwise
    int unattended = 0;
    int ftpResult = 0;           // 1 when this run's transfer succeeded
    std::vector<FileCandidate> candidates;
    std::string machineId;
    std::string settingsPath;
    std::string localDirectory;   // "Local Directory", ending in a backslash
    std::string problemTime;      // YYYY_MM_DD_HH_mm
    std::string workFolder;       // localDirectory machineId "_" problemTime
    std::string zipPath;          // workFolder ".zip"
    ZipResult zipResult = ZipOk;  // what kept packWorkFolder from writing the whole archive
    // Creates the file packWorkFolder writes the archive to; tests hand in one that fails on demand.
    std::function<std::unique_ptr<ZipOutput>(const std::string& archivePath)> createArchive = createZipFile;
    CollectionRecord record;      // what each rule gathered, and the run's progress
    std::string zipError;         // the ZIP ERROR text when it did not
    int skippedFiles = 0;         // files the rules selected that could not be copied, this run
    std::string ftpOutcome;       // "SENT", "FAILED", "NOT WANTED", "NO SERVER" or "NOT SENT"
    std::vector<StartedExport> startedExports;
    // The program each registry rule is exported by; empty for the one the library finds
    // (registry::exportProgramPath). Tests name another one.
    std::string exportProgram;
    // Targets copied in this run (lower case) and the source of each.
    std::unordered_map<std::string, std::string> copiedTargets;
};
