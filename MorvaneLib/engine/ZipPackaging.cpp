// Zip packaging of a run: the working folder packed into the archive beside it, and the
// retention rule that trims the old archives of the local output folder before a run.
//
// An entry the writer leaves out (a source that cannot be opened, a name or a size the
// container cannot hold) is logged, and the archive stays valid without it. When the archive
// itself cannot be written whole, or there is no working folder to pack, packWorkFolder records
// the failure in zipResult and its ZIP ERROR text in zipError, which is logged and, in an
// attended run, shown; the run then sends nothing, keeps its working folder and ends failed.
#include "engine/CandidateOrder.h"
#include "engine/CollectionEngine.h"
#include "engine/FileSystemHelpers.h"
#include "engine/Library.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/FolderTree.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "store/PackageStore.h"
#include "store/StoreFormat.h"
#include "zip/ZipArchiveWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const std::string PasswordMarkerPrefix = " -PASSWORD=";

// Files announced to the writer ahead of the entry being added, so that it can compress many
// small files at once.
constexpr std::size_t AnnouncedAhead = 256;

// Archives counted before the old ones are trimmed, and how many of them are kept.
constexpr int RetentionThreshold = 8;
constexpr std::size_t KeptArchives = RetentionThreshold + 1;

std::string resultCode(ZipResult result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(result));
    return text;
}

// Results that leave the archive valid without the entry; any other failure means the archive
// file itself could not be written as it should.
bool leavesArchiveWhole(ZipResult result)
{
    switch (result) {
    case ZipOk:
    case ZipNoFile:
    case ZipBadArguments:
    case ZipCannotCorrect:
    case ZipTooLarge:
        return true;
    default:
        return false;
    }
}

bool beginsWithDot(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}

// The password: "Password Value" when "Password Enable" is "1", else none.
std::string archivePassword(const PackageStore& store, const std::string& settingsPath)
{
    std::string enable;
    std::string password;
    if (store.ReadSetting(settingsPath, store::PasswordEnableKey, enable) && enable == "1")
        store.ReadSetting(settingsPath, store::PasswordValueKey, password);
    return password;
}

// "Password Marker" "0" leaves the marker out; any other value, or none, keeps it.
bool passwordMarkerWanted(const PackageStore& store, const std::string& settingsPath)
{
    std::string marker;
    return !store.ReadSetting(settingsPath, store::PasswordMarkerKey, marker) || marker != "0";
}

// "Password Method" "AES256" chooses AES-256; "ZipCrypto", none or any other value the
// traditional encryption, an unknown value being logged.
ZipEncryption archiveEncryption(const PackageStore& store, const std::string& settingsPath)
{
    std::string method;
    store.ReadSetting(settingsPath, store::PasswordMethodKey, method);
    if (method == "AES256")
        return ZipEncryption::Aes256;
    if (!method.empty() && method != "ZipCrypto")
        store.AppendLogLine("\"Password Method\" \"" + method
                                + "\" is neither \"ZipCrypto\" nor \"AES256\": the traditional zip encryption is used",
                            false);
    return ZipEncryption::Traditional;
}

// Leaves an empty file named after the password in the working folder. A password holding a
// path separator cannot name one file there, and would lead the name out of the folder.
void createPasswordMarker(const PackageStore& store, const std::string& workFolder, const std::string& password)
{
    if (password.find_first_of("\\/") != std::string::npos) {
        store.AppendLogLine("No password marker in '" + workFolder
                                + "': the password holds \"\\\" or \"/\", which no file name can hold",
                            false);
        return;
    }
    if (!platform::appendToFile(workFolder + "\\" + PasswordMarkerPrefix + password, ""))
        store.AppendLogLine("No password marker in '" + workFolder + "': the file could not be created", false);
}

// The archive a run of this process is writing under its temporary name, for an interrupt to
// remove; once discarded, no archive of this process gets its final name.
class ArchiveInProgress {
public:
    void begin(const std::string& temporaryPath)
    {
        std::lock_guard lock(m_mutex);
        m_path = temporaryPath;
    }

    // Gives the archive its final name unless it was discarded.
    bool complete(const std::string& finalPath)
    {
        std::lock_guard lock(m_mutex);
        const bool renamed = !m_discarded && platform::renameFile(m_path, finalPath);
        m_path.clear();
        return renamed;
    }

    void abandon()
    {
        std::lock_guard lock(m_mutex);
        if (!m_path.empty())
            platform::deleteFile(m_path);
        m_path.clear();
    }

    void discard()
    {
        std::lock_guard lock(m_mutex);
        m_discarded = true;
        if (!m_path.empty())
            platform::deleteFile(m_path);
    }

private:
    std::mutex m_mutex;
    std::string m_path;
    bool m_discarded = false;
};

// Never destroyed: the interrupt may come while the process ends.
ArchiveInProgress& archiveInProgress()
{
    static ArchiveInProgress* const archive = new ArchiveInProgress;
    return *archive;
}

// An archive is written under a name that no run counts as an archive (a leading "." and no
// "zip" ending) and renamed to its final name only once closed whole.
const std::string TemporaryArchiveSuffix = ".part";

// One archive being filled from a folder tree into its output; zipPath names it in the log.
class Packing {
public:
    Packing(const PackageStore& store, CollectionRecord& record, std::string zipPath, std::unique_ptr<ZipOutput> output,
            const std::string& password, ZipEncryption encryption)
        : m_store(store), m_record(record), m_zipPath(std::move(zipPath))
    {
        const ZipArchiveWriter::Created created = ZipArchiveWriter::Create(std::move(output), password, encryption);
        m_writer = created.handle;
        m_failure = created.result;
    }

    bool created() const { return m_writer != ZipArchiveWriter::Handle::None; }

    // Adds the folder's entries depth-first in listing order, each folder entry before its
    // contents, leaving out names that begin with ".". The files ahead of the entry being added
    // are announced to the writer. The tree is walked through open folders, so a level costs the
    // same at any depth.
    void addContents(const std::string& folder)
    {
        enter(folder, "", "");
        std::deque<Item> upcoming;
        for (;;) {
            Item item;
            while (upcoming.size() < AnnouncedAhead && nextItem(item)) {
                if (!item.folder)
                    ZipArchiveWriter::Announce(m_writer, item.name, item.path);
                upcoming.push_back(std::move(item));
            }
            if (upcoming.empty())
                return;
            const Item& entry = upcoming.front();
            if (entry.folder) {
                note(ZipArchiveWriter::AddFolder(m_writer, entry.name), "Folder", entry.path);
            } else {
                note(ZipArchiveWriter::AddFile(m_writer, entry.name, entry.path), "File", entry.path);
                m_record.notePacked(entry.size);
            }
            upcoming.pop_front();
        }
    }

    // Closes the archive; the first result that kept it from being written whole, or ZipOk.
    ZipResult finish()
    {
        if (created()) {
            const ZipResult closed = ZipArchiveWriter::Close(m_writer);
            if (closed != ZipOk && m_failure == ZipOk)
                m_failure = closed;
        }
        return m_failure;
    }

private:
    // One entry of the walk: its full path, its name in the archive and its listed size.
    struct Item {
        std::string path;
        std::string name;
        bool folder = false;
        std::uint64_t size = 0;
    };

    // A folder being walked: its listing and the next entry to look at. relativeFolder is the
    // folder's name in the archive followed by "\", or empty for the top.
    struct Level {
        std::string folder;
        std::string relativeFolder;
        std::vector<platform::FolderEntry> entries;
        std::size_t next = 0;
    };

    // Lists the top folder when the walk has no level yet, else the subfolder of that name in the
    // current level, and goes into it.
    void enter(const std::string& folder, const std::string& relativeFolder, const std::string& name)
    {
        Level level{folder, relativeFolder, {}, 0};
        const bool entered = m_levels.empty() ? m_walk.start(folder, true) : m_walk.enter(name);
        if (!entered || !m_walk.list(level.entries)) {
            // A folder above that is no longer where it was ends the walk.
            if (entered && !m_levels.empty() && !m_walk.leave())
                m_levels.clear();
            m_store.AppendLogLine("Folder '" + folder + "' could not be listed: its contents are left out of archive '"
                                      + m_zipPath + "'",
                                  false);
            return;
        }
        m_levels.push_back(std::move(level));
    }

    // The walk's next entry; a folder's contents follow it.
    bool nextItem(Item& item)
    {
        while (!m_levels.empty()) {
            Level& level = m_levels.back();
            if (level.next == level.entries.size()) {
                m_levels.pop_back();
                if (!m_levels.empty() && !m_walk.leave())
                    m_levels.clear();
                continue;
            }
            const platform::FolderEntry& entry = level.entries[level.next++];
            if (beginsWithDot(entry.name))
                continue;
            item.path = level.folder + "\\" + entry.name;
            item.name = level.relativeFolder + entry.name;
            item.folder = entry.info.kind == platform::EntryKind::Folder;
            item.size = entry.info.size;
            if (item.folder)
                enter(item.path, item.name + "\\", entry.name);
            return true;
        }
        return false;
    }

    void note(ZipResult result, const char* kind, const std::string& path)
    {
        if (result == ZipOk)
            return;
        if (!leavesArchiveWhole(result) && m_failure == ZipOk)
            m_failure = result;
        m_store.AppendLogLine(std::string(kind) + " '" + path + "' left out of archive '" + m_zipPath + "' (result "
                                  + resultCode(result) + ")",
                              false);
    }

    const PackageStore& m_store;
    CollectionRecord& m_record;
    std::string m_zipPath;
    ZipArchiveWriter::Handle m_writer = ZipArchiveWriter::Handle::None;
    ZipResult m_failure = ZipOk;
    std::vector<Level> m_levels;
    platform::FolderTreeWalk m_walk;
};

// A counted archive of the retention table: its name and the upper 32 bits of its last-write
// time, so times compare in steps of 2^32 x 100 ns (about 429.5 seconds).
struct RetainedArchive {
    std::string name;
    std::uint32_t time = 0;
};

// Only names of the form a run gives its archives count: a machine ID, "_", the problem time
// YYYY_MM_DD_HH_MM and ".zip", whatever the machine ID (runs of other machines may share the
// folder).
bool countsForRetention(const std::string& name)
{
    static constexpr std::string_view Form = "_0000_00_00_00_00.zip";
    if (beginsWithDot(name) || name.size() <= Form.size())
        return false;
    const std::string_view tail = std::string_view(name).substr(name.size() - Form.size());
    for (std::size_t at = 0; at < Form.size(); ++at) {
        const char wanted = Form[at];
        const char c = tail[at];
        if (wanted == '0' ? (c < '0' || c > '9') : (at < Form.size() - 3 && c != wanted))
            return false;
    }
    return platform::sameNameIgnoringCase(tail.substr(Form.size() - 4), ".zip");
}

bool isTemporaryArchiveName(const std::string& name)
{
    return beginsWithDot(name) && name.size() > TemporaryArchiveSuffix.size()
        && platform::sameNameIgnoringCase(std::string_view(name).substr(name.size() - TemporaryArchiveSuffix.size()),
                                          TemporaryArchiveSuffix)
        && countsForRetention(name.substr(1, name.size() - 1 - TemporaryArchiveSuffix.size()));
}

// An entry gone since it was listed counts as the oldest; deleting it fails harmlessly.
std::uint32_t retentionTime(const std::string& path)
{
    std::uint64_t fileTime = 0;
    platform::getLastWriteFileTime(path, fileTime);
    return static_cast<std::uint32_t>(fileTime >> 32);
}

void sortByTime(std::vector<RetainedArchive>& table)
{
    std::vector<std::uint32_t> times;
    for (const RetainedArchive& archive : table)
        times.push_back(archive.time);
    std::vector<RetainedArchive> sorted;
    for (const std::size_t index : exchangeSortOrder(times))
        sorted.push_back(table[index]);
    table = std::move(sorted);
}

// Places a later arrival into the full, sorted table: at the newest position whose time is
// smaller than its own, the older entries moving down and the oldest dropping out. An arrival
// no newer than every kept one is not kept, so equal times favour the entry listed first.
void placeArrival(std::vector<RetainedArchive>& table, const RetainedArchive& arrival)
{
    for (std::size_t position = table.size(); position-- > 0;) {
        if (table[position].time < arrival.time) {
            std::move(table.begin() + 1, table.begin() + static_cast<std::ptrdiff_t>(position) + 1, table.begin());
            table[position] = arrival;
            return;
        }
    }
}

// The path of an entry listed in a folder named by a path text that may lack its backslash.
std::string entryPath(const std::string& folder, const std::string& name)
{
    const bool separated = folder.back() == '\\' || folder.back() == '/';
    return folder + (separated ? "" : "\\") + name;
}

} // namespace

void CollectionEngine::packWorkFolder()
{
    const PackageStore& packageStore = store();
    zipPath = workFolder + ".zip";
    zipError.clear();
    // Without its working folder the run has collected nothing, and an archive would hide that.
    if (!platform::isFolder(workFolder)) {
        zipResult = ZipNoFile;
        zipError = "ZIP ERROR !!!  Archive '" + fullPathText(zipPath) + "' is not written: the working folder '"
                   + fullPathText(workFolder) + "' could not be created, so nothing was collected";
        packageStore.ReportMessage(zipError, box::Ok | box::IconError, unattended == 0, false);
        return;
    }

    const std::string password = archivePassword(packageStore, settingsPath);
    if (!password.empty()) {
        if (passwordMarkerWanted(packageStore, settingsPath))
            createPasswordMarker(packageStore, workFolder, password);
        else
            packageStore.AppendLogLine("No password marker in '" + workFolder
                                           + "' (\"Password Marker\" is \"0\"): the password must reach the "
                                             "recipient another way",
                                       false);
    }

    const ZipEncryption encryption =
        password.empty() ? ZipEncryption::Traditional : archiveEncryption(packageStore, settingsPath);
    const platform::ExactNamesBelow ownNames(workFolder);
    const platform::ResolutionCache resolutions;
    const std::string temporaryPath =
        localDirectory + "." + machineId + "_" + problemTime + ".zip" + TemporaryArchiveSuffix;
    // Something planted under the temporary name would be written through.
    platform::deleteFile(temporaryPath);
    archiveInProgress().begin(temporaryPath);
    Packing packing(packageStore, record, zipPath, createArchive(temporaryPath), password, encryption);
    record.beginPacking(folderTreeBytes(workFolder));
    if (packing.created())
        packing.addContents(workFolder);
    ZipResult failure = packing.finish();
    if (failure != ZipOk)
        archiveInProgress().abandon();
    else if (!archiveInProgress().complete(zipPath))
        failure = ZipNoFile; // the archive cannot take its name (a folder is in the way)
    zipResult = failure;
    if (failure != ZipOk) {
        zipError = "ZIP ERROR !!!  Archive '" + fullPathText(zipPath) + "' could not be written whole (result "
                   + resultCode(failure) + "); the collected files stay in '" + fullPathText(workFolder) + "'";
        packageStore.ReportMessage(zipError, box::Ok | box::IconError, unattended == 0, false);
    }
}

void discardArchiveInProgress()
{
    archiveInProgress().discard();
}

void CollectionEngine::removeLeftovers()
{
    const std::string folder = localDirectory.empty() ? ".\\" : localDirectory;
    std::vector<platform::FolderEntry> entries;
    if (platform::listFolder(folder, entries)) {
        for (const platform::FolderEntry& entry : entries) {
            if (isTemporaryArchiveName(entry.name) && platform::deleteFile(entryPath(folder, entry.name)))
                store().AppendLogLine("Unfinished archive '" + entryPath(folder, entry.name) + "' of an earlier run deleted",
                                      true);
        }
    }
    platform::removeAbandonedTemporaries(folder);
    platform::removeAbandonedTemporaries(PackageStore::StoreFolder);
}

void CollectionEngine::applyRetention()
{
    // An empty output folder is the working directory, where the archives then lie.
    const std::string folder = localDirectory.empty() ? ".\\" : localDirectory;
    std::vector<platform::FolderEntry> entries;
    if (!platform::listFolder(folder, entries))
        return;

    std::vector<RetainedArchive> table;
    int counted = 0;
    for (const platform::FolderEntry& entry : entries) {
        if (!countsForRetention(entry.name))
            continue;
        ++counted;
        const RetainedArchive arrival{entry.name, retentionTime(entryPath(folder, entry.name))};
        if (table.size() < KeptArchives) {
            table.push_back(arrival);
            continue;
        }
        if (static_cast<std::size_t>(counted) == KeptArchives + 1)
            sortByTime(table);
        placeArrival(table, arrival);
    }
    if (counted < RetentionThreshold)
        return;

    if (!platform::listFolder(folder, entries))
        return;
    for (const platform::FolderEntry& entry : entries) {
        if (!countsForRetention(entry.name))
            continue;
        const bool kept = std::any_of(table.begin(), table.end(), [&](const RetainedArchive& archive) {
            return platform::sameNameIgnoringCase(archive.name, entry.name);
        });
        if (!kept && platform::deleteFile(entryPath(folder, entry.name)))
            store().AppendLogLine("Old archive '" + entryPath(folder, entry.name) + "' deleted", true);
    }
}
