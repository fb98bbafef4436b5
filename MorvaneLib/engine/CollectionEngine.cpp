/*
 * Carries out one collection run step by step on the engine's own state, and every stage reports
 * through reportProgress. run() resets the run's fields and finds the settings, remaking the
 * current copies from the defaults when needed. It then resolves the machine ID, checks that
 * packages exist and creates the working folder with its problem report. After that it gathers
 * packages, waits for registry exports, masks secrets, writes the summary, packs the folder and
 * sends it when wanted. Reports go to the window titled Morvane or, when there is none, to the
 * status-file entry of statusId.
 */
#include "engine/CollectionEngine.h"

#include "Morvane/LibraryMessage.h"
#include "engine/CollectionSummary.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Library.h"
#include "engine/StatusFile.h"
#include "platform/FileSystem.h"
#include "platform/Pause.h"
#include "platform/WindowDirectory.h"
#include "store/PackageStore.h"
#include "store/StoreFormat.h"

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// reportProgress compares against this text by value and does not log progress whose message is
// this text.
const std::string RunningText = "Running...";

// Progress reports stop short of the packaging step's 80.
constexpr int PackagingProgress = 80;

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains from is not
    // matched again: replacing "\n" by "\r\n" in "a\nb" gives "a\r\nb" and stops.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool isFile(const std::string& path)
{
    return platform::pathExists(path) && !platform::isFolder(path);
}

// The problem time names the working folder and the archive: a character that a name may not
// hold would lead those paths elsewhere (and the working folder is deleted at the end).
std::string nameSafeProblemTime(std::string problemTime)
{
    for (char& c : problemTime) {
        if (std::string_view("/\\|?:'<>*").find(c) != std::string_view::npos)
            c = '_';
    }
    return problemTime;
}

// Writes the description's line ends the way the rest of the report has them, CR LF.
std::string withCrLf(const std::string& text)
{
    // Converting to LF first keeps existing CR LF pairs from being doubled: "a\r\nb\nc" becomes
    // "a\nb\nc" and then "a\r\nb\r\nc".
    return replaceAll(replaceAll(text, "\r\n", "\n"), "\n", "\r\n");
}

} // namespace

CollectionEngine::CollectionEngine()
{
    // The store must outlive the process-wide engine, so it comes to exist first.
    store();
}

CollectionEngine::CollectionEngine(std::string statusId)
    : CollectionEngine()
{
    this->statusId = std::move(statusId);
}

PackageStore& CollectionEngine::store() const
{
    return libraryStore();
}

int CollectionEngine::run(std::string description, std::string& message, int unattended,
                          std::string problemTime)
{
    PackageStore& packageStore = store();
    // Every per-run field is reset here so that one engine can run again; settingsPath is then
    // filled with the path of the current settings file.
    record.begin();
    this->problemTime = nameSafeProblemTime(std::move(problemTime));
    this->unattended = unattended;
    ftpResult = 0;
    ftpOutcome = FtpNotSentText;
    skippedFiles = 0;
    workFolder.clear();
    zipPath.clear();
    zipResult = ZipOk;
    zipError.clear();
    packageStore.CurrentSettingsPath(settingsPath);

    if (!isFile(settingsPath)) {
        message = "Missing or invalid File config.";
        reportProgress(20, message, message, 1, 0);
        // Falls back to the defaults file by removing every "Current_" from the path, so
        // "C:\s\Current_a" becomes "C:\s\a".
        settingsPath = replaceAll(settingsPath, "Current_", "");
        const bool defaultsFound = isFile(settingsPath);
        logSettingsSearch(defaultsFound);
        if (!defaultsFound)
            return 1;
        // With the defaults present, the current copies are made from them and settingsPath is
        // fetched again, so the rest of the run reads the current file.
        packageStore.PrepareCurrentCopies();
        packageStore.CurrentSettingsPath(settingsPath);
    }

    std::string resolvedId;
    if (!packageStore.ResolveMachineId(settingsPath, resolvedId)) {
        message = "A unique machine ID is required.";
        reportProgress(20, message, message, 2, 0);
        return 2;
    }
    machineId = resolvedId;

    std::string allPackages;
    if (packageStore.ListCurrentPackages(allPackages) == 0) {
        message = "No packages are available.";
        reportProgress(20, message, message, 3, 0);
        return 3;
    }

    packageStore.ReadSetting(settingsPath, store::LocalDirectoryKey, localDirectory);
    removeLeftovers();
    // Leftovers and retention are handled only after localDirectory has been read, since both act
    // on that folder.
    applyRetention();
    workFolder = localDirectory + machineId + "_" + this->problemTime;
    // A folder that cannot be made leaves the run without one, as before; anything already at
    // its path that the run cannot take as its own stops the run before anything is written.
    if (!createWorkFolder() && platform::pathExists(workFolder)) {
        // This is reached only when creation failed and something already occupies the path. A
        // failure with nothing at the path lets the run go on, and writeProblemReport then writes
        // no report.
        message = "Working folder '" + workFolder + "' is a link or not a folder of this run: nothing collected";
        packageStore.AppendLogLine(message, false);
        reportProgress(20, message, message, 4, 0);
        return 4;
    }
    copiedTargets.clear();
    startedExports.clear();
    // writeProblemReport sets workFolder to the same value and calls createWorkFolder again, which
    // takes a folder that already exists as the run's own.
    writeProblemReport(description);
    reportProgress(20, RunningText, RunningText, -1, 1);
    gatherPackages();
    record.endGathering();
    // Exports are awaited before masking and the summary, so both see the finished export files,
    // and packing follows so that the archive holds them.
    awaitRegistryExports();
    maskGatheredSecrets();
    writeCollectionSummary();
    reportProgress(PackagingProgress, "Zip Files", "Zip Files", -1, 1);
    packWorkFolder();
    if (transferWanted()) {
        if (zipResult == ZipOk) {
            message = "Send files to FTP server";
            // Unattended runs report this step with updateStatus 0.
            reportProgress(90, message, message, -1, this->unattended ? 0 : 1);
        }
        sendArchive();
    } else {
        ftpOutcome = FtpNotWantedText;
    }
    platform::pause(1000ms);
    // With a failed archive, the working folder is kept and the run returns ArchiveNotWhole (5)
    // with zipError as its message.
    if (zipResult != ZipOk) {
        // The collected files stay in the working folder, and the run ends as a failure.
        message = zipError;
        reportProgress(95, message, message, ArchiveNotWhole, 1);
        return ArchiveNotWhole;
    }
    // The working folder is deleted only after a whole archive has been written.
    deleteFolderTree(workFolder);

    message = "Completed.";
    reportProgress(95, message, message, 0, 1);
    return 0;
}

void CollectionEngine::sendArchive()
{
    // Without a whole archive nothing is sent, and the outcome stays NOT SENT.
    if (zipResult != ZipOk) {
        store().AppendLogLine("Archive '" + fullPathText(zipPath)
                                  + "' is not sent to the FTP server: it could not be written whole",
                              false);
        ftpOutcome = FtpNotSentText;
        return;
    }
    // This is checked before the transfer so that a failure can be classed: with neither FTP
    // setting present it is NO SERVER, otherwise FAILED.
    const bool noServer = noServerNamed();
    ftpResult = transferArchive(zipPath);
    if (ftpResult == 1)
        ftpOutcome = FtpSentText;
    else
        ftpOutcome = noServer ? FtpNoServerText : FtpFailedText;
}

bool CollectionEngine::noServerNamed() const
{
    std::string target;
    // A target counts as named as soon as either key reads successfully, even if its value is
    // empty.
    return !store().ReadSetting(settingsPath, store::FtpPathKey, target)
           && !store().ReadSetting(settingsPath, store::FtpServerKey, target);
}

void CollectionEngine::logSettingsSearch(bool defaultsFound) const
{
    // Keeps the text up to and including the last backslash. With no backslash, rfind gives npos
    // and npos + 1 wraps to 0, so folder is empty.
    std::string folder = settingsPath.substr(0, settingsPath.rfind('\\') + 1);
    folder = fullPathText(folder);
    if (defaultsFound) {
        store().AppendLogLine("No current settings in '" + folder
                                  + "': the current settings and packages are made again from the defaults there",
                              true);
    } else {
        store().AppendLogLine("No settings file in '" + folder
                                  + "': neither the current settings nor the default settings exist there",
                              false);
    }
}

void CollectionEngine::recordSkippedFile(const std::string& source, const std::string& reason)
{
    ++skippedFiles;
    store().AppendLogLine("File '" + fullPathText(source) + "' could not be copied into package '" + currentPackage
                              + "': " + reason,
                          false);
}

std::string CollectionEngine::archiveWritten() const
{
    // Empty both when no archive path was set and when packing failed, so outcome never names a
    // partial archive.
    return zipPath.empty() || zipResult != ZipOk ? std::string() : fullPathText(zipPath);
}

void CollectionEngine::gatherPackages()
{
    PackageStore& packageStore = store();
    std::string list;
    int count = 0;
    // Unattended runs gather every current package; attended runs gather only the saved selection,
    // with its count.
    if (unattended)
        count = packageStore.ListCurrentPackages(list);
    else
        packageStore.ReadSelection(settingsPath, list, count);

    int progress = 20;
    // The counter rises by one for each rule, starting from 20. Rules 1 to 59 report 21 to 79, and
    // from the 60th rule on nothing is reported.
    const auto countRule = [&] {
        ++progress;
        if (progress < PackagingProgress)
            reportProgress(progress, RunningText, RunningText, -1, 1);
    };

    std::string field;
    for (int index = 0; index < count; ++index) {
        // Entries are separated by '*', and an empty field is skipped.
        const std::string name = packageStore.GetField(list, index, '*', field);
        if (name.empty())
            continue;
        std::string offending;
        // A name that begins with "." would make a folder that packing leaves out.
        if (!packageStore.CheckNameCharacters(name, true, offending) || name.front() == '.') {
            packageStore.AppendLogLine("package '" + name + "' skipped: its name cannot name a folder",
                                       false);
            continue;
        }
        const std::string packageFile = packageStore.CurrentPackagePath(name);
        // Spaces become '-' in the folder and log name, so "My Pack" is gathered into "My-Pack",
        // while packageFile still uses the name as listed.
        currentPackage = replaceAll(name, " ", "-");
        record.beginPackage(currentPackage, index + 1, count);
        makeFolderPath(workFolder + "\\" + currentPackage);
        packageStore.AppendLogLine("package - " + currentPackage + " ", true);

        std::string rule;
        // Rules are read by number from 0 until a read fails, so the first number that cannot be
        // read ends the list.
        for (int number = 0; packageStore.ReadFileRule(number, packageFile, rule); ++number) {
            logFileRule(rule);
            gatherFileRule(rule);
            countRule();
        }

        std::string keyPath;
        for (int number = 0; packageStore.ReadRegistryRule(number, packageFile, keyPath); ++number) {
            exportRegistryRule(keyPath);
            countRule();
            // Each registry rule is followed by a two-second pause.
            platform::pause(2000ms);
        }
    }
}

void CollectionEngine::logFileRule(const std::string& rule) const
{
    store().AppendLogLine("File '" + fileRuleText(store(), rule) + "' added to package '" + currentPackage + "'",
                          true);
}

bool CollectionEngine::transferWanted() const
{
    if (unattended)
        return true;
    std::string performFtp;
    return store().ReadSetting(settingsPath, store::PerformFtpKey, performFtp) && performFtp == "1";
}

bool CollectionEngine::createWorkFolder() const
{
    // The output folder is made first. With an empty localDirectory, the working folder is just
    // machineId_problemTime.
    if (!localDirectory.empty())
        makeFolderPath(localDirectory);
    return platform::createPrivateFolder(workFolder);
}

void CollectionEngine::writeProblemReport(const std::string& description)
{
    // workFolder is recomputed the same way as in run(), so this step can also be run on its own.
    workFolder = localDirectory + machineId + "_" + problemTime;
    if (!createWorkFolder())
        return;

    // The report takes the folder's own name, machineId_problemTime.txt.
    const std::string reportFile = workFolder + "\\" + machineId + "_" + problemTime + ".txt";
    const std::string text = store().VersionText() + "\r\n\r\n" + "Problem Description: \r\n\r\n"
                             + "\r\n" + withCrLf(description) + "\r\n";
    // The text is appended, so a folder taken over from an earlier run of the same minute keeps
    // its earlier report.
    platform::appendToFile(reportFile, text);
}

void CollectionEngine::reportProgress(int progress, const std::string& statusText,
                                      const std::string& messageText, int eventCode, int updateStatus)
{
    // Progress of the Running kind is not logged, so the gathering counter does not fill the log.
    if (messageText != RunningText)
        store().AppendLogLine(messageText, true);
    record.setStep(statusText);

    // This local shadows the member record updated just above, and from here on record means the
    // message.
    auto record = std::make_shared<LibraryMessage>();
    record->statusText = statusText;
    record->progress = progress;
    record->messageText = messageText;
    record->eventCode = eventCode;
    record->updateStatus = updateStatus;
    record->ftpSent = ftpResult;

    // A run of the process-wide engine has no status entry; its outcome so far is kept for the
    // program instead, which reads it when it is interrupted.
    if (statusId.empty())
        publishOutcome(outcome());

    windowTitle = "Morvane";
    // A window that is found receives the message and its ownership through postMessage; otherwise
    // the status-file entry of statusId is updated with the outcome.
    const platform::WindowHandle window = platform::findWindow(windowTitle);
    if (window != 0)
        platform::postMessage(window, progressMessage(), LibraryMessageParam, std::move(record));
    else
        updateEntry(statusId, outcome(), *record);
}

morvane::CollectionOutcome CollectionEngine::outcome() const
{
    morvane::CollectionOutcome outcome;
    // Paths are full path texts, and the working folder is empty when none has been set.
    outcome.workFolder = workFolder.empty() ? std::string() : fullPathText(workFolder);
    outcome.archive = archiveWritten();
    outcome.ftp = ftpOutcome;
    outcome.skipped = static_cast<std::uint32_t>(skippedFiles);
    return outcome;
}
