// The library's process-wide objects, which live from load to unload: the engine that serves
// the runs of funcMorvaneLib, the store, the identifier of the progress message and the worker
// threads.
#pragma once

#include "platform/FileLock.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PackageStore;

namespace morvane {

// What a run of funcMorvaneLib came to, or how far the run going on has come.
struct CollectionOutcome {
    // -1 while the run goes on (or before any run); then the run's result: 0 it went through,
    // 1 no settings file, 2 no machine ID, 3 no packages, 4 the working folder is not the run's
    // own, 5 the archive could not be written whole (nothing was sent; the working folder stays).
    int result = -1;
    std::string workFolder; // full path of the working folder; empty until it is made
    std::string archive;    // full path of the archive written whole; empty when none
    // "SENT", "FAILED", "NOT WANTED", "NO SERVER" or "NOT SENT" (not tried).
    std::string ftp = "NOT SENT";
    std::uint32_t skipped = 0; // files the rules selected that could not be copied
};

// The outcome of the latest run of funcMorvaneLib in this process, or how far the run going on
// has come (result -1). The program reads it for its exit status.
CollectionOutcome lastCollectionOutcome();

} // namespace morvane

// One request for a collection, as the entry functions receive it.
struct CollectionRequest {
    std::string description;
    std::string message;      // the run's latest status message
    std::string problemTime;  // YYYY_MM_DD_HH_mm
    int unattended = 0;       // 1 for an unattended run
    std::string statusId;     // HHmmSS of a status-file run; empty otherwise
};

// Runs the request on the process-wide engine, in its turn (RunTurn). Returns the run's result,
// which it also publishes as the outcome of the run (lastCollectionOutcome).
int runOnProcessEngine(CollectionRequest request);

// Keeps how far the run of the process-wide engine has come, for lastCollectionOutcome.
void publishOutcome(const morvane::CollectionOutcome& outcome);

// The one turn to run of this process and of every process that shares the store: taken by each
// run before it starts, for the whole run, in-process by a lock and between processes by an
// advisory lock on a lock file in the store folder.
class RunTurn {
public:
    RunTurn();
    ~RunTurn();
    RunTurn(const RunTurn&) = delete;
    RunTurn& operator=(const RunTurn&) = delete;

private:
    std::unique_lock<std::mutex> m_inProcess;
    platform::FileLock m_betweenProcesses;
};

// The lock file of the turn.
inline constexpr char RunLockPath[] = ".\\Morvane Package\\.morvane-run.lock";

// Starts job on a thread of its own: detached, or handed to the caller to join when joinable is
// given. The library does not unload while a worker is still running. False when no thread
// could be started.
bool startWorker(std::function<void()> job, std::thread* joinable = nullptr);

// Removes the temporary archive that a run of this process is writing, if any, and keeps the
// run from giving it its final name: for a process that is being interrupted and is about to end
// at once. Safe to call from any thread, also while a run packs.
void discardArchiveInProgress();

// The identifier of the progress message "A message from LIB Process to Exe".
unsigned progressMessage();

// The library's one PackageStore.
PackageStore& libraryStore();
