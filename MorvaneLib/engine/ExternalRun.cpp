// The entry points for other programs: runFileCollection starts an unattended run on an engine
// of its own and getFileCollectionStatus reads its entry of the status file.
#include "Morvane/MorvaneLib.h"
#include "Morvane/MorvaneLibC.h"

#include "engine/CollectionEngine.h"
#include "engine/Library.h"
#include "engine/StatusFile.h"
#include "platform/FileSystem.h"
#include "store/PackageStore.h"
#include "text/PlainText.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Room of the caller's buffer of getFileCollectionStatus, its NUL included.
constexpr std::size_t StatusTextRoom = 255;

std::string withoutUnderscores(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
}

std::uint32_t decimalValue(const std::string& digits)
{
    std::uint32_t value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

// The status IDs of this process's runs that have not ended: no later run may take one, even
// when its entry has left the status file.
class LiveRuns {
public:
    bool holds(const std::string& id)
    {
        std::lock_guard lock(m_mutex);
        return m_ids.count(id) > 0;
    }
    void add(const std::string& id)
    {
        std::lock_guard lock(m_mutex);
        m_ids.insert(id);
    }
    void remove(const std::string& id)
    {
        std::lock_guard lock(m_mutex);
        m_ids.erase(id);
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_ids;
};

// Never destroyed: a worker still ending while the process ends uses it.
LiveRuns& liveRuns()
{
    static LiveRuns* const runs = new LiveRuns;
    return *runs;
}

} // namespace

namespace morvane {

uint32_t runFileCollection(std::string description)
{
    try {
        PackageStore& store = libraryStore();
        CollectionRequest request;
        request.description = std::move(description);
        std::string timeText;
        request.problemTime = store.MakeTimestamp(timeText);
        request.statusId = withoutUnderscores(timeText);

        // The run would take this folder; a run of the same machine and minute holds it.
        if (platform::pathExists(store.MachineOutputFolder() + "_" + request.problemTime))
            return 0;

        if (!addRunEntry(request.statusId, [](const std::string& id) { return liveRuns().holds(id); }))
            return 0;
        liveRuns().add(request.statusId);
        const bool started = startWorker([request]() mutable {
            {
                RunTurn turn;
                CollectionEngine engine(request.statusId);
                request.unattended = 1;
                engine.run(request.description, request.message, request.unattended, request.problemTime);
            }
            liveRuns().remove(request.statusId);
        });
        if (!started)
            liveRuns().remove(request.statusId);
        return started ? decimalValue(request.statusId) : 0;
    } catch (...) {
        return 0;
    }
}

int getFileCollectionStatus(uint32_t runId, std::string& description)
{
    try {
        std::string found;
        const int code = findEntry(runId, found);
        found.resize(plaintext::utf8CutLength(found, StatusTextRoom - 1));
        description = std::move(found);
        return code;
    } catch (...) {
        description.clear();
        return StatusMissing;
    }
}

int getFileCollectionOutcome(uint32_t runId, std::string& archivePath, std::string& ftpOutcome, uint32_t& skipped)
{
    try {
        StatusOutcome outcome;
        if (!findOutcome(runId, outcome))
            return 0;
        std::uint32_t count = 0;
        for (const char c : outcome.SKIPPED) {
            if (c < '0' || c > '9')
                break;
            count = count * 10 + static_cast<std::uint32_t>(c - '0');
        }
        archivePath = std::move(outcome.ARCHIVE);
        ftpOutcome = std::move(outcome.FTP);
        skipped = count;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace morvane

extern "C" uint32_t runFileCollection(const char* description)
{
    try {
        return morvane::runFileCollection(description ? std::string(description) : std::string());
    } catch (...) {
        return 0;
    }
}

extern "C" int getFileCollectionStatus(uint32_t runId, char* text)
{
    std::string description;
    const int code = morvane::getFileCollectionStatus(runId, description);
    if (text)
        std::memcpy(text, description.c_str(), description.size() + 1);
    return code;
}

namespace {

// The text whole with its NUL, or the empty text when the room cannot hold it.
void copyWhole(const std::string& text, char* buffer, std::uint32_t room)
{
    if (!buffer || room == 0)
        return;
    if (text.size() >= room) {
        buffer[0] = '\0';
        return;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

} // namespace

extern "C" int getFileCollectionOutcome(uint32_t runId, char* archivePath, uint32_t archivePathRoom, char* ftpOutcome,
                                        uint32_t ftpOutcomeRoom, uint32_t* skipped)
{
    std::string archive;
    std::string ftp;
    std::uint32_t count = 0;
    if (morvane::getFileCollectionOutcome(runId, archive, ftp, count) != 1)
        return 0;
    copyWhole(archive, archivePath, archivePathRoom);
    copyWhole(ftp, ftpOutcome, ftpOutcomeRoom);
    if (skipped)
        *skipped = count;
    return 1;
}
