#include "engine/StatusFile.h"

#include "Morvane/LibraryMessage.h"
#include "engine/CollectionEngine.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Library.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/Pause.h"
#include "platform/Profile.h"
#include "store/PackageStore.h"
#include "store/StoreFormat.h"
#include "text/PlainText.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <unordered_map>

using namespace std::chrono_literals;

namespace {

// Slots 0 to 10 are probed for a new entry.
constexpr int LastNewSlot = 10;

// Read limits, each with room for the terminating NUL of the profile functions.
constexpr std::size_t IdRoom = 7;
constexpr std::size_t StatusRoom = 24;
constexpr std::size_t DescriptionRoom = 254;
constexpr std::size_t ArchiveRoom = 4096;
constexpr std::size_t FtpRoom = 16;
constexpr std::size_t SkippedRoom = 16;

// The threads of this process write the file one at a time, so no entry written by one is lost
// to the rewrite of another; between processes the lock file beside it does the same.
std::mutex& statusFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

constexpr char StatusLockPath[] = ".\\Morvane Package\\.morvane-status.lock";

class StatusWriteLock {
public:
    StatusWriteLock() : m_inProcess(statusFileMutex()) { m_betweenProcesses.lock(StatusLockPath); }

private:
    std::lock_guard<std::mutex> m_inProcess;
    platform::FileLock m_betweenProcesses;
};

// At most room - 1 bytes of the value, never ending inside a UTF-8 character, as the profile
// functions read it.
std::string cut(std::string value, std::size_t room)
{
    if (value.size() < room)
        return value;
    value.resize(plaintext::utf8CutLength(value, room - 1));
    return value;
}

// The keys of the status section, read from the file once, so that looking through the slots
// costs one read of the file and one pass over its keys.
class StatusKeys {
public:
    StatusKeys()
    {
        std::string text;
        if (!platform::readFile(StatusFilePath, text))
            return;
        for (auto& [key, value] : platform::profileSection(text, StatusSection))
            m_values.emplace(plaintext::asciiLower(key), std::move(value)); // the first of a repeated key counts
    }

    std::string value(int slot, const char* name, std::size_t room) const
    {
        const auto found = m_values.find(plaintext::asciiLower(store::numberedKey(slot, name)));
        return found == m_values.end() ? std::string() : cut(found->second, room);
    }

    std::string id(int slot) const { return value(slot, "ID", IdRoom); }

private:
    std::unordered_map<std::string, std::string> m_values;
};

// The decimal value of an ID text: its leading digits, 0 when it has none.
std::uint32_t idValue(const std::string& id)
{
    std::uint32_t value = 0;
    for (const char c : id) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// The slot of the smallest ID, later slots winning ties; an ID of 0 never stays chosen.
int replacedSlot(const StatusKeys& keys)
{
    std::uint32_t smallest = 0;
    int chosen = 0;
    for (int slot = 0;; ++slot) {
        const std::string id = keys.id(slot);
        if (id.empty())
            break;
        const std::uint32_t value = idValue(id);
        if (smallest > 0 && smallest < value)
            continue;
        smallest = value;
        chosen = slot;
    }
    return chosen;
}

int newEntrySlot(const StatusKeys& keys)
{
    for (int slot = 0; slot <= LastNewSlot; ++slot) {
        if (keys.id(slot).empty())
            return slot;
    }
    return replacedSlot(keys);
}

bool heldByAnEntry(const StatusKeys& keys, const std::string& statusId)
{
    for (int slot = 0;; ++slot) {
        const std::string id = keys.id(slot);
        if (id.empty())
            return false;
        if (idValue(id) == idValue(statusId))
            return true;
    }
}

// The time of day one second after an ID HHmmSS, as an ID; midnight is skipped, its run ID
// being 0, the value that means "no run".
std::string nextSecond(const std::string& statusId)
{
    const std::uint32_t value = idValue(statusId);
    std::uint32_t seconds = (value / 10000) * 3600 + (value / 100 % 100) * 60 + value % 100 + 1;
    seconds %= 24 * 3600;
    if (seconds == 0)
        seconds = 1;
    char text[8];
    std::snprintf(text, sizeof text, "%02u%02u%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// Writes the keys of a slot with one replacement of the file, or, when there is no room for a
// new copy, over the old one in the space it holds.
bool writeEntry(int slot, const StatusRecord& record, const StatusOutcome& outcome)
{
    std::string text;
    if (platform::pathExists(StatusFilePath) && !platform::readFile(StatusFilePath, text))
        return false;
    text = platform::withProfileValue(text, StatusSection, store::numberedKey(slot, "ID"), record.ID);
    text = platform::withProfileValue(text, StatusSection, store::numberedKey(slot, "STATUS"), record.STATUS);
    text = platform::withProfileValue(text, StatusSection, store::numberedKey(slot, "DESCRIPTION"), record.DESCRIPTION);
    text = platform::withProfileValue(text, StatusSection, store::numberedKey(slot, "ARCHIVE"), outcome.ARCHIVE);
    text = platform::withProfileValue(text, StatusSection, store::numberedKey(slot, "FTP"), outcome.FTP);
    text = platform::withProfileValue(text, StatusSection, store::numberedKey(slot, "SKIPPED"), outcome.SKIPPED);
    if (platform::replaceFile(StatusFilePath, text))
        return true;
    if (!platform::rewriteInPlace(StatusFilePath, text))
        return false;
    libraryStore().AppendLogLine("The status file '" + fullPathText(StatusFilePath)
                                     + "' could not be replaced by a new copy; entry " + record.ID + " ("
                                     + record.STATUS + ") was written over the old file in place",
                                 false);
    return true;
}

// The STATUS of a report's event code; 5, an archive not written whole, is a failure too; codes
// 6 to 100 are never reported and give "".
std::string statusOf(std::int32_t eventCode)
{
    const auto code = static_cast<std::uint32_t>(eventCode);
    if (code == 0)
        return "COMPLETE";
    if (code <= 4 || code == ArchiveNotWhole)
        return "FAIL";
    if (code > 100)
        return "WORKING";
    return {};
}

} // namespace

namespace {

// Writes the WORKING entry of a new run; called with the write lock held.
bool writeWorkingEntry(const std::string& statusId)
{
    int slot = 0;
    if (platform::pathExists(StatusFilePath))
        slot = newEntrySlot(StatusKeys());
    else if (!platform::replaceFile(StatusFilePath, ""))
        return false;
    return writeEntry(slot, StatusRecord{statusId, "WORKING", ""}, StatusOutcome{});
}

} // namespace

bool addWorkingEntry(const std::string& statusId)
{
    {
        const StatusWriteLock lock;
        if (!writeWorkingEntry(statusId))
            return false;
    }
    platform::pause(2000ms);
    return true;
}

bool addRunEntry(std::string& statusId, const std::function<bool(const std::string&)>& heldByALiveRun)
{
    {
        const StatusWriteLock lock;
        const StatusKeys keys;
        // A day has more seconds than the file has entries, so a free ID is always found.
        for (int tries = 0; tries < 24 * 3600 && (heldByAnEntry(keys, statusId) || heldByALiveRun(statusId)); ++tries)
            statusId = nextSecond(statusId);
        if (!writeWorkingEntry(statusId))
            return false;
    }
    platform::pause(2000ms);
    return true;
}

int updateEntry(const std::string& statusId, const morvane::CollectionOutcome& outcome, const LibraryMessage& record)
{
    // A run without a status ID has no entry of its own; any slot it took would be another's.
    if (statusId.empty())
        return -1;
    const std::string status = statusOf(record.eventCode);

    const StatusWriteLock lock;
    const StatusKeys keys;
    // The run's own slot, or the first free one. When the entry was replaced meanwhile by a newer
    // run, all eleven slots hold other runs, and the run goes on in a twelfth: the replacement
    // rule would take another live run's entry, and the two would then keep taking each other's.
    int slot = 0;
    for (;; ++slot) {
        const std::string id = keys.id(slot);
        if (id.empty() || id == statusId)
            break;
    }
    const StatusOutcome written{outcome.archive, outcome.ftp.empty() ? FtpNotSentText : outcome.ftp,
                                std::to_string(outcome.skipped)};
    writeEntry(slot, StatusRecord{statusId, status, record.messageText}, written);
    return slot;
}

int findEntry(std::uint32_t runId, std::string& description)
{
    const StatusKeys keys;
    for (int slot = 0;; ++slot) {
        const std::string id = keys.id(slot);
        if (id.empty()) {
            description.clear();
            return StatusMissing;
        }
        if (idValue(id) != runId)
            continue;
        const std::string status = keys.value(slot, "STATUS", StatusRoom);
        description = keys.value(slot, "DESCRIPTION", DescriptionRoom);
        if (status == "FAIL")
            return StatusFailed;
        if (status == "COMPLETE")
            return StatusComplete;
        return StatusWorking;
    }
}

bool findOutcome(std::uint32_t runId, StatusOutcome& outcome)
{
    const StatusKeys keys;
    for (int slot = 0;; ++slot) {
        const std::string id = keys.id(slot);
        if (id.empty())
            return false;
        if (idValue(id) != runId)
            continue;
        outcome.ARCHIVE = keys.value(slot, "ARCHIVE", ArchiveRoom);
        outcome.FTP = keys.value(slot, "FTP", FtpRoom);
        outcome.SKIPPED = keys.value(slot, "SKIPPED", SkippedRoom);
        return true;
    }
}
