#include "engine/Library.h"

#include "Morvane/LibraryMessage.h"
#include "engine/CollectionEngine.h"
#include "platform/WindowDirectory.h"
#include "store/PackageStore.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

class Library {
public:
    Library()
        : m_progressMessage(platform::registerWindowMessage(LibraryMessageName))
    {
        // mingw-w64's C runtime sets up the lock of its number formatting on first use and then
        // registers its cleanup to run at exit; a worker formatting the first number of the
        // process while the process ends would wait for the ending forever. Set up here, before
        // any worker can start.
        char number[16];
        std::snprintf(number, sizeof number, "%.1f", 0.5);
    }

    // A worker still running would outlive the engine it uses; unloading waits for it.
    ~Library() { waitForWorkers(); }

    void waitForWorkers()
    {
        std::unique_lock lock(m_workersMutex);
        m_workersEnded.wait(lock, [this] { return m_workers == 0; });
    }

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    int runOnProcessEngine(CollectionRequest request)
    {
        RunTurn turn;
        publishOutcome(morvane::CollectionOutcome{});
        const int result = m_engine.run(request.description, request.message, request.unattended,
                                        request.problemTime);
        morvane::CollectionOutcome outcome = m_engine.outcome();
        outcome.result = result;
        publishOutcome(outcome);
        return result;
    }

    void publishOutcome(const morvane::CollectionOutcome& outcome)
    {
        std::lock_guard lock(m_outcomeMutex);
        m_outcome = outcome;
    }

    morvane::CollectionOutcome lastOutcome()
    {
        std::lock_guard lock(m_outcomeMutex);
        return m_outcome;
    }

    bool startWorker(std::function<void()> job, std::thread* joinable)
    {
        {
            std::lock_guard lock(m_workersMutex);
            ++m_workers;
            // The process-wide objects of the other parts of the library (the archive writers,
            // the platform's handlers) may be destroyed before this one when the process ends
            // or the library is unloaded. A wait registered now runs before all of them.
            if (!m_waitRegistered)
                m_waitRegistered = std::atexit(waitForWorkersAtExit) == 0;
        }
        try {
            std::thread worker([this, job = std::move(job)] {
                try {
                    job();
                } catch (...) {
                    // A run that cannot go on (out of memory) ends its worker, never the process.
                }
                std::lock_guard lock(m_workersMutex);
                --m_workers;
                m_workersEnded.notify_all();
            });
            if (joinable)
                *joinable = std::move(worker);
            else
                worker.detach();
            return true;
        } catch (...) {
            std::lock_guard lock(m_workersMutex);
            --m_workers;
            m_workersEnded.notify_all();
            return false;
        }
    }

    unsigned progressMessage() const { return m_progressMessage; }

    std::mutex& runMutex() { return m_runMutex; }

private:
    static void waitForWorkersAtExit();

    const unsigned m_progressMessage;

    std::mutex m_runMutex;
    CollectionEngine m_engine;

    std::mutex m_outcomeMutex;
    morvane::CollectionOutcome m_outcome;

    std::mutex m_workersMutex;
    std::condition_variable m_workersEnded;
    int m_workers = 0;
    bool m_waitRegistered = false;
};

// Constructed when the library is loaded, destroyed when it is unloaded.
Library library;

void Library::waitForWorkersAtExit()
{
    library.waitForWorkers();
}

} // namespace

RunTurn::RunTurn()
{
    m_inProcess = std::unique_lock(library.runMutex());
    // Without a store folder there is nothing another process could share; the run goes on.
    m_betweenProcesses.lock(RunLockPath);
}

RunTurn::~RunTurn()
{
    m_betweenProcesses.unlock();
    m_inProcess.unlock();
}

int runOnProcessEngine(CollectionRequest request)
{
    return library.runOnProcessEngine(std::move(request));
}

void publishOutcome(const morvane::CollectionOutcome& outcome)
{
    library.publishOutcome(outcome);
}

namespace morvane {

CollectionOutcome lastCollectionOutcome()
{
    try {
        return library.lastOutcome();
    } catch (...) {
        return {};
    }
}

} // namespace morvane

bool startWorker(std::function<void()> job, std::thread* joinable)
{
    return library.startWorker(std::move(job), joinable);
}

unsigned progressMessage()
{
    return library.progressMessage();
}

PackageStore& libraryStore()
{
    static PackageStore store;
    return store;
}
