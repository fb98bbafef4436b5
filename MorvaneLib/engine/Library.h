// The library's process-wide objects, which live from load to unload: the request record, the
// engine that serves the runs of funcMorvaneLib, the store, the identifier of the progress
// message and the worker threads.
#pragma once

#include "platform/FileLock.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PackageStore;

// One request for a collection, as the entry functions receive it.
struct CollectionRequest {
    std::string description;
    std::string message;      // the run's latest status message
    std::string problemTime;  // YYYY_MM_DD_HH_mm
    int unattended = 0;       // 1 for an unattended run
    std::string statusId;     // HHmmSS of a status-file run; empty otherwise
};

// Stores the request as the process-wide one and returns a copy for its worker, which a later
// request can no longer change.
CollectionRequest storeRequest(const CollectionRequest& request);

// Runs the request on the process-wide engine, in its turn (RunTurn). Returns the run's result.
int runOnProcessEngine(CollectionRequest request);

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
