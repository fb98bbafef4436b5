// Packing of a run's working folder: the archive beside it, read back by unzip, zipinfo and
// Python's zipfile; the password and its marker; entries left out; archives that fail.
#include "engine/CollectionEngine.h"
#include "engine/FileSystemHelpers.h"

#include "DeepTree.h"
#include "PackagingRun.h"
#include "RunReports.h"
#include "EngineState.h"
#include "SpecialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

using namespace packagingtest;
using enginetest::Completed;
using ziptest::quoted;
using ziptest::ZipLayout;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The archive's entries in the order of the walk, each with its source in the working folder
// (empty for a folder entry).
Entries expectedEntries(const std::string& password)
{
    // Each file's source is the test folder's WorkFolder plus the entry's name, so a checker can
    // compare every packed file with the file it came from.
    const std::string work = WorkFolder + "/";
    Entries entries;
    // With a password, the marker is expected as the first entry, and a file of the same name is
    // expected in the working folder; for "pw" the name is " -PASSWORD=pw". Without a password
    // there is no marker entry.
    if (!password.empty())
        entries.emplace_back(" -PASSWORD=" + password, work + " -PASSWORD=" + password);
    // This is the order the walk is expected to give: each folder's entry comes right before its
    // contents, and "Empty/" is a folder entry with nothing under it.
    const Entries rest = {
        {"Collection Summary.txt", work + "Collection Summary.txt"},
        {"Core/", ""},
        {"Core/Logs/", ""},
        {"Core/Logs/app.log", work + "Core/Logs/app.log"},
        {"Core/Logs/old.gz", work + "Core/Logs/old.gz"},
        {"Core/Logs/Sub/", ""},
        {"Core/Logs/Sub/trace.log", work + "Core/Logs/Sub/trace.log"},
        {"Empty/", ""},
        {"PC042_2006_11_16_08_35.txt", work + "PC042_2006_11_16_08_35.txt"},
    };
    // Appending after the marker keeps the marker first, which the password checks rely on through
    // central.front().
    entries.insert(entries.end(), rest.begin(), rest.end());
    return entries;
}

// Returns the names in central-directory order, so one EXPECT_EQ checks both the set of entries
// and their order.
std::vector<std::string> namesIn(const ZipLayout& layout)
{
    std::vector<std::string> names;
    for (const auto& entry : layout.central)
        names.push_back(entry.name);
    return names;
}

// Runs unzip in test mode, with no -P option when the password is empty. Exit status 0 gives "ok";
// any other status returns unzip's own output, so a failure shows what unzip reported.
std::string unzipTest(const std::string& password)
{
    std::string output;
    // Both the password and the path are quoted, because a tested password ("s3cret pass") holds a
    // space.
    const int status = ziptest::run(
        "unzip -t " + (password.empty() ? std::string() : "-P " + quoted(password) + " ") + quoted(Archive), output);
    return status == 0 ? "ok" : output;
}

using ZipPackaging = PackagingRun;

// The run is held part way, while the archive exists and the working folder still does. The test
// checks the archive with four readers, then releases the run and checks that it deleted the
// working folder and kept the archive.
TEST_F(ZipPackaging, TheArchiveBesideTheWorkingFolderHoldsItByteForByte)
{
    // Each literal becomes a std::string, so password.c_str() stays valid while the settings are
    // built from it.
    for (const std::string password : {"", "s3cret pass"}) {
        SCOPED_TRACE(password.empty() ? "without a password" : "with a password");
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        EngineState caseState{caseEngine};
        // Password Enable "0" for the unencrypted pass and "1" with the password for the encrypted
        // one.
        prepare(settingsWithPassword(password.empty() ? "0" : "1", password.c_str()), caseFolder);
        const Entries expected = expectedEntries(password);

        // The hold is armed before the worker starts, and the test waits for it afterwards, so
        // every check up to the release sees the run stopped.
        pauses.holdNext();
        // The run needs its own thread because the test thread inspects the files while the run is
        // held.
        std::thread worker([&] { caseEngine.run("It broke.", message, 0, ProblemTime); });
        pauses.waitUntilHeld();

        EXPECT_EQ(caseState.zipPath(), ArchivePath);
        // Python's zipfile reads each entry, with the password when one is given, and compares it
        // with its source; "ok" means every entry matched in the order given.
        EXPECT_EQ(ziptest::checkWithPython(Archive, password, expected), "ok");
        EXPECT_EQ(unzipTest(password), "ok");
        std::string listing;
        // zipinfo -1 prints one name per line in central-directory order, so its output must equal
        // the expected names, each followed by "\n".
        EXPECT_EQ(ziptest::run("zipinfo -1 " + quoted(Archive), listing), 0) << listing;
        std::string names;
        for (const auto& [name, source] : expected)
            names += name + "\n";
        EXPECT_EQ(listing, names);

        std::string error;
        // The raw records are read so that flags and sizes can be checked directly. If parsing
        // failed, no field is meaningful, hence the ASSERT.
        const ZipLayout layout = ZipLayout::read(Archive, error);
        ASSERT_EQ(error, "");
        for (const auto& entry : layout.central) {
            SCOPED_TRACE(entry.name);
            const bool folderEntry = entry.name.back() == '/';
            // Bit 0 of the general-purpose flags marks an encrypted entry. With a password it is
            // set on every file, and it is never set on a folder entry.
            EXPECT_EQ((entry.flags & 1) != 0, !folderEntry && !password.empty());
            // The name in each central-directory record must equal the name in the local header it
            // points to. Otherwise readers that walk the local headers would see different names.
            EXPECT_EQ(layout.local(entry).name, entry.name);
        }
        if (!password.empty()) {
            // An empty file entry at the top level, encrypted like every file, its name in clear.
            const auto& marker = layout.central.front();
            EXPECT_EQ(marker.uncompressedSize, 0u);
            // 9 is bit 0 (encrypted) plus bit 3 (the CRC and sizes follow the data in a data
            // descriptor), as the ZIP format defines them.
            EXPECT_EQ(marker.flags, 9);
            // 0x10 in the external attributes is the MS-DOS directory bit. It is clear here, so
            // the marker is packed as a file, not as a folder.
            EXPECT_EQ(marker.externalAttributes & 0x10, 0u);
        }
        // Releasing lets the run finish, which removes the working folder and records the result
        // checked below.
        pauses.release();
        // The join comes before the final checks, so they see the run's end state, and it comes
        // before the std::thread is destroyed.
        worker.join();

        EXPECT_FALSE(caseFolder.exists(WorkFolder));
        EXPECT_TRUE(caseFolder.exists(Archive));
        EXPECT_EQ(caseState.zipResult(), ZipOk);
    }
    // Neither pass shows a message box.
    EXPECT_TRUE(boxes.shown().empty());
}

// Each settings pair gets a fresh folder and engine, and the run is synchronous. Only Enable "1"
// with a non-empty value gives an encrypted archive with a marker.
TEST_F(ZipPackaging, ThePasswordSettingsDecideTheMarkerAndTheEncryption)
{
    struct Case {
        const char* enable; // nullptr: the key is absent
        const char* value;
        const char* password; // the archive's password; nullptr for none
    };
    // "01" and "yes" show that the enable value must be exactly "1". An empty or absent value
    // means no password even when the password is enabled.
    const std::vector<Case> cases = {
        {"1", "P4ss", "P4ss"},
        {"1", "", nullptr},
        {"1", nullptr, nullptr},
        {"0", "P4ss", nullptr},
        {nullptr, "P4ss", nullptr},
        {"01", "P4ss", nullptr},
        {"yes", "P4ss", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Password Enable ") + (c.enable ? c.enable : "(absent)") + ", Password Value "
                     + (c.value ? c.value : "(absent)"));
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        std::string caseMessage;
        prepare(settingsWithPassword(c.enable, c.value), caseFolder);

        // 0 is the run's success result.
        EXPECT_EQ(caseEngine.run("It broke.", caseMessage, 0, ProblemTime), 0);

        std::string error;
        const ZipLayout layout = ZipLayout::read(Archive, error);
        ASSERT_EQ(error, "");
        std::vector<std::string> expected;
        // A null password maps to the unencrypted list, which has no marker.
        for (const auto& [name, source] : expectedEntries(c.password ? c.password : ""))
            expected.push_back(name);
        EXPECT_EQ(namesIn(layout), expected);
        for (const auto& entry : layout.central) {
            // Folder entries are skipped because they are never encrypted, whatever the settings.
            if (entry.name.back() != '/') {
                EXPECT_EQ((entry.flags & 1) != 0, c.password != nullptr) << entry.name;
            }
        }
        EXPECT_EQ(unzipTest(c.password ? c.password : ""), "ok");
    }
}

// Each password holding "\" or "/" must leave no marker anywhere. The tree check also catches a
// marker file written outside the working folder, which names such as "../../../escaped" could
// otherwise produce.
TEST_F(ZipPackaging, APasswordThatCannotNameOneFileGivesNoMarkerAndIsLogged)
{
    // "x\" would otherwise make a marker that names another password, " -PASSWORD=x".
    for (const std::string password : {"x\\", "a/b", "..\\..\\..\\escaped", "../../../escaped"}) {
        SCOPED_TRACE(password);
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        std::string caseMessage;
        prepare(settingsWithPassword("1", password.c_str()), caseFolder);
        // The expected tree is the tree after preparation plus exactly the output folder, the
        // archive and the log. Any stray file breaks the equality.
        std::set<std::string> expectedTree = treeOf(caseFolder.path());
        expectedTree.insert({"Out/", "Out/PC042_2006_11_16_08_35.zip", "MorvaneLog.txt"});

        EXPECT_EQ(caseEngine.run("It broke.", caseMessage, 0, ProblemTime), 0);

        EXPECT_EQ(treeOf(caseFolder.path()), expectedTree);
        std::string error;
        const ZipLayout layout = ZipLayout::read(Archive, error);
        ASSERT_EQ(error, "");
        std::vector<std::string> expected;
        // The expected names are the unencrypted list's, so the marker must be absent.
        for (const auto& [name, source] : expectedEntries(""))
            expected.push_back(name);
        EXPECT_EQ(namesIn(layout), expected);
        // unzip is still given the password, and it must report no error.
        EXPECT_EQ(unzipTest(password), "ok");
        EXPECT_TRUE(logHasLine(caseFolder.read("MorvaneLog.txt"),
                               "No password marker in '" + WorkFolderPath
                                   + "': the password holds \"\\\" or \"/\", which no file name can hold",
                               true));
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// packWorkFolder is called directly on a working folder built by hand, apart from the rest of a
// run.
TEST_F(ZipPackaging, EntriesTheWriterLeavesOutAreLoggedAndTheArchiveStaysValid)
{
    // The working folder as gathering could leave it, packed on its own.
    const std::string work = "Out/W";
    folder.write(work + "/a.txt", "alpha");
    folder.write(work + "/.hidden", "not packed");
    folder.write(work + "/.cache/x.txt", "not packed");
    folder.write(work + "/Sub/b.txt", "beta");
    testsupport::makeFifo(folder.path() / work / "pipe");
    folder.write(work + "/huge.log", "");
    // 4 << 30 is 4294967296 bytes. resize_file extends the empty file to that length without the
    // test writing data, and this file is expected to be left out with code 0x8000000.
    std::filesystem::resize_file(folder.path() / work / "huge.log", std::uint64_t{4} << 30);
    // The file's archive name "Deep/" + 200 d's + "/" + 100 n's is 306 characters, past the 259
    // the deep-tree test finds archive names hold. Its 206-character folder entry still fits, so
    // the folder is packed and the file is left out.
    const std::string deepFolder(200, 'd');
    const std::string longName(100, 'n');
    folder.write(work + "/Deep/" + deepFolder + "/" + longName, "too long a name");
    // The password is disabled, so there is no marker and no encryption.
    enginetest::writeSettings(folder, "Current_Morvane.ini", settingsWithPassword("0", nullptr), {});
    // The engine takes backslash paths relative to the current folder.
    state.settingsPath() = ".\\Morvane Package\\Current_Morvane.ini";
    state.workFolder() = ".\\Out\\W";
    state.unattended() = 1;

    engine.packWorkFolder();

    // The archive path is the working folder's path with ".zip" appended.
    EXPECT_EQ(state.zipPath(), ".\\Out\\W.zip");
    // The hidden entries, the pipe, huge.log and the long-named file are all absent; the Deep
    // folders still appear as folder entries.
    EXPECT_EQ(ziptest::checkWithPython("Out/W.zip", "",
                                       {{"a.txt", work + "/a.txt"},
                                        {"Deep/", ""},
                                        {"Deep/" + deepFolder + "/", ""},
                                        {"Sub/", ""},
                                        {"Sub/b.txt", work + "/Sub/b.txt"}}),
              "ok");
    EXPECT_EQ(state.zipResult(), ZipOk);
    const std::string text = log();
    // Each left-out file is logged with its backslash path and a hexadecimal result code.
    const struct {
        std::string path;
        const char* code;
    } leftOut[] = {
        {".\\Out\\W\\Deep\\" + deepFolder + "\\" + longName, "0x10000"},
        {".\\Out\\W\\huge.log", "0x8000000"},
        {".\\Out\\W\\pipe", "0x200"},
    };
    for (const auto& entry : leftOut) {
        EXPECT_TRUE(logHasLine(text, "File '" + entry.path + "' left out of archive '.\\Out\\W.zip' (result "
                                         + entry.code + ")",
                               true))
            << entry.path;
    }
    // Hidden entries are skipped without any log line, unlike the left-out files.
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_EQ(text.find("cache"), std::string::npos);
    // Left-out files do not fail the archive: there is no ZIP ERROR line, and the result is ZipOk.
    EXPECT_EQ(text.find("ZIP ERROR"), std::string::npos);
}

TEST_F(ZipPackaging, EveryThreadCountPacksTheSameEntriesAndLogsTheSameLeftOut)
{
    // Many small files, so that many are compressed at once, among larger ones and a pipe.
    const std::string work = "Out/W";
    Entries expected;
    // 3 folders of 100 files each, with lengths 50 + 37*i, that is 50 to 3713 bytes, alongside a
    // 700000-byte log.
    for (int folderIndex = 0; folderIndex < 3; ++folderIndex) {
        const std::string sub = "Sub" + std::to_string(folderIndex);
        expected.emplace_back(sub + "/", "");
        for (int i = 0; i < 100; ++i) {
            const std::string name = sub + "/f" + std::to_string(100 + i) + ".log";
            // Each file gets its own length and seed, so an entry holding another file's bytes
            // would not match its source.
            folder.write(work + "/" + name, ziptest::logText(50 + 37 * i, static_cast<unsigned>(i)));
            expected.emplace_back(name, work + "/" + name);
        }
    }
    folder.write(work + "/large.log", ziptest::logText(700000, 5));
    // Random bytes, which hardly compress, sit next to text that does.
    folder.write(work + "/packed.gz", ziptest::randomBytes(30000, 6));
    testsupport::makeFifo(folder.path() / work / "pipe");
    expected.emplace_back("large.log", work + "/large.log");
    expected.emplace_back("packed.gz", work + "/packed.gz");
    // The password "pw" gives the marker " -PASSWORD=pw" and encrypts every file.
    enginetest::writeSettings(folder, "Current_Morvane.ini", settingsWithPassword("1", "pw"), {});
    state.settingsPath() = ".\\Morvane Package\\Current_Morvane.ini";
    state.workFolder() = ".\\Out\\W";
    state.unattended() = 1;
    // The marker's source is a file inside the working folder, like the expected list for a full
    // run.
    expected.insert(expected.begin(), {" -PASSWORD=pw", work + "/ -PASSWORD=pw"});

    // The walk follows the listing order, which the checks take from the archive itself.
    for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        const ziptest::ZipThreads count(threads);
        // The log is removed before each pass, so the pipe's left-out line found below comes from
        // this pass.
        std::filesystem::remove(folder.path() / "MorvaneLog.txt");
        engine.packWorkFolder();

        EXPECT_EQ(state.zipResult(), ZipOk);
        std::string error;
        const ZipLayout layout = ZipLayout::read("Out/W.zip", error);
        ASSERT_EQ(error, "");
        Entries inArchiveOrder;
        // Every archive name must be among the expected ones. The pairs are gathered in archive
        // order because the Python check takes entries in the order given.
        for (const auto& entry : layout.central) {
            const auto found = std::find_if(expected.begin(), expected.end(),
                                            [&](const auto& pair) { return pair.first == entry.name; });
            ASSERT_NE(found, expected.end()) << entry.name;
            inArchiveOrder.push_back(*found);
        }
        // The same count, with every archive name matched, shows that no expected entry is missing
        // unless a name appears twice.
        EXPECT_EQ(inArchiveOrder.size(), expected.size());
        EXPECT_EQ(ziptest::checkWithPython("Out/W.zip", "pw", inArchiveOrder), "ok");
        // The 7z check returns empty text when the archive passes.
        EXPECT_EQ(ziptest::checkWith7z("Out/W.zip", "pw"), "");
        EXPECT_TRUE(logHasLine(log(), "File '.\\Out\\W\\pipe' left out of archive '.\\Out\\W.zip' (result 0x200)", true));
    }
}

TEST_F(ZipPackaging, ATreeDeeperThanThePathLimitIsPackedToTheLongestNameTheArchiveHolds)
{
    constexpr int Levels = 2500;
    testsupport::makeDeepTree(folder.path() / "Out/W", Levels, [](int) { return std::string("x"); });
    // makeDeepTree can fail with fatal assertions of its own, and this stops the test if it did.
    ASSERT_FALSE(HasFatalFailure());
    enginetest::writeSettings(folder, "Current_Morvane.ini", settingsWithPassword("0", nullptr), {});
    state.settingsPath() = ".\\Morvane Package\\Current_Morvane.ini";
    state.workFolder() = ".\\Out\\W";
    state.unattended() = 1;

    engine.packWorkFolder();

    // Archive names hold up to 259 characters: "d/" repeated 129 times for a folder, 127 times
    // before "f.log" for a file. "d" comes before "f.log", so each folder's contents come first.
    const auto levels = [](int count, const std::string& separator) {
        std::string text;
        for (int level = 0; level < count; ++level)
            text += "d" + separator;
        return text;
    };
    Entries expected;
    // Folder entries go down to 129 levels: 129 * 2 = 258 characters fit in 259, and 130 levels
    // would need 260.
    for (int level = 1; level <= 129; ++level)
        expected.emplace_back(levels(level, "/"), "");
    // Files run from 127 levels up to the top: 127 * 2 + 5 = 259 characters, while 128 levels
    // would need 261. A folder's contents precede its own f.log, so the deepest kept file comes
    // first.
    for (int level = 127; level >= 0; --level)
        expected.emplace_back(levels(level, "/") + "f.log", "Out/W/" + levels(level, "/") + "f.log");
    EXPECT_EQ(ziptest::checkWithPython("Out/W.zip", "", expected), "ok");
    EXPECT_EQ(state.zipResult(), ZipOk);
    const std::string text = log();
    // The file at the bottom, under 2499 folders, is logged as left out with 0x10000, the same
    // code as the long name above.
    EXPECT_TRUE(logHasLine(text, "File '.\\Out\\W\\" + levels(Levels - 1, "\\") + "f.log' left out of archive "
                                     "'.\\Out\\W.zip' (result 0x10000)",
                           true));
    // No folder failed to be listed, even far past the path limit.
    EXPECT_EQ(text.find("could not be listed"), std::string::npos);
    // The tree is still there after packing alone, and deleteFolderTree must remove it despite its
    // depth.
    EXPECT_TRUE(deleteFolderTree(state.workFolder()));
}

// The run ends as a failure whose text is the ZIP ERROR message, the broken archive is never
// sent, and the collected files stay where the message says.
TEST_F(ZipPackaging, AnArchiveThatCannotBeWrittenWholeKeepsTheWorkingFolderAndIsNotSent)
{
    struct Case {
        const char* name;
        int unattended;
        const char* code;
        std::function<void(const testsupport::WorkingFolder&)> prepare;
        ziptest::OutputFaults faults;
    };
    // A folder at the archive's path keeps the archive from being created (code 0x200).
    const auto folderInTheWay = [](const testsupport::WorkingFolder& f) {
        std::filesystem::create_directories(f.path() / Archive);
    };
    const auto nothing = [](const testsupport::WorkingFolder&) {};
    // Writes are accepted up to offset limit and cut there. For example, with a limit of 300, a
    // 100-byte write at offset 250 returns 50, and any write at or past 300 returns 0.
    const auto fullAfter = [](std::uint64_t limit) {
        return [limit](std::uint64_t offset, std::size_t size) -> std::size_t {
            return offset >= limit ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, limit - offset));
        };
    };
    // The end record is the one 22-byte write of these archives.
    const auto noEndRecord = [](std::uint64_t, std::size_t size) -> std::size_t { return size == 22 ? 0 : size; };
    // Every seek fails, so the writer cannot go back to a local header (code 0x2000000).
    const auto noSeek = [](std::uint64_t) { return false; };
    const std::vector<Case> cases = {
        {"the archive cannot be created", 0, "0x200", folderInTheWay, {}},
        {"the archive cannot be created, unattended", 1, "0x200", folderInTheWay, {}},
        {"the disk fills up", 0, "0x400", nothing, {fullAfter(300), {}}},
        {"the disk fills up, unattended", 1, "0x400", nothing, {fullAfter(300), {}}},
        {"a local header cannot be rewritten", 0, "0x2000000", nothing, {{}, noSeek}},
        {"the end record cannot be written", 0, "0x400", nothing, {noEndRecord, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder caseFolder;
        testsupport::ScriptedMessageBox caseBoxes;
        // The window's reports are shared across cases, so only the reports after this count are
        // examined.
        const std::size_t before = window.reports().size();
        CollectionEngine caseEngine;
        EngineState caseState{caseEngine};
        std::string caseMessage;
        prepare(settingsWithPassword("0", nullptr), caseFolder);
        c.prepare(caseFolder);

        // Every archive this engine opens goes through failingOutput with this case's faults.
        caseState.createArchive() = [&c](const std::string& path) { return ziptest::failingOutput(path, c.faults); };
        const int result = caseEngine.run("It broke.", caseMessage, c.unattended, ProblemTime);

        const std::string text = "ZIP ERROR !!!  Archive '" + packagingtest::fullPathText(Archive) + "' could not be written whole (result "
                                 + c.code + "); the collected files stay in '" + packagingtest::fullPathText(WorkFolder) + "'";
        // The result is ArchiveNotWhole whether or not the run is unattended.
        EXPECT_EQ(result, ArchiveNotWhole);
        EXPECT_EQ(caseMessage, text);
        const auto reports = window.reports();
        ASSERT_GT(reports.size(), before);
        // The last report carries progress 95, the error text and the result.
        EXPECT_EQ(reports.back(), testsupport::report(95, text, ArchiveNotWhole, 1));
        // Nothing is sent, so the transfer is never announced, and the log says why.
        const bool announced = std::any_of(reports.begin() + static_cast<std::ptrdiff_t>(before), reports.end(),
                                           [](const LibraryMessage& r) { return r.progress == 90; });
        EXPECT_FALSE(announced);
        // Unattended runs record "NOT SENT", attended ones "NOT WANTED".
        EXPECT_EQ(caseState.ftpOutcome(), c.unattended == 1 ? "NOT SENT" : "NOT WANTED");
        // No archive is counted as written.
        EXPECT_EQ(caseEngine.archiveWritten(), "");
        const std::string log = caseFolder.read("MorvaneLog.txt");
        EXPECT_EQ(logHasLine(log, "Archive '" + packagingtest::fullPathText(Archive)
                                      + "' is not sent to the FTP server: it could not be written whole",
                             true),
                  c.unattended == 1);
        EXPECT_EQ(log.find("Completed."), std::string::npos);

        EXPECT_NE(caseState.zipResult(), ZipOk);
        // The working folder still holds the collected copy, equal to the original log.
        EXPECT_EQ(caseFolder.read(WorkFolder + "/Core/Logs/app.log"), caseFolder.read("Logs/app.log"));
        EXPECT_TRUE(caseFolder.exists(WorkFolder + "/PC042_2006_11_16_08_35.txt"));
        EXPECT_TRUE(logHasLine(log, text, true));
        const auto shown = caseBoxes.shown();
        // An attended run shows exactly one Error box holding the text; an unattended run shows
        // none.
        if (c.unattended) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, text);
            EXPECT_EQ(shown[0].caption, "Error");
        }
    }
}

TEST_F(ZipPackaging, AWholeArchiveAfterAFailedOneLetsTheRunDeleteItsWorkingFolder)
{
    prepare(settingsWithPassword("0", nullptr));
    // A folder in the archive's place makes the first run fail and keep its working folder.
    std::filesystem::create_directories(folder.path() / Archive);
    EXPECT_EQ(run(), ArchiveNotWhole);
    ASSERT_NE(state.zipResult(), ZipOk);
    ASSERT_TRUE(folder.exists(WorkFolder));
    // With the obstacle removed, the second run must succeed and clear the error state the first
    // run left.
    std::filesystem::remove(folder.path() / Archive);

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(state.zipResult(), ZipOk);
    EXPECT_EQ(state.zipError(), "");
    // archiveWritten now names the archive's full path.
    EXPECT_EQ(engine.archiveWritten(), packagingtest::fullPathText(Archive));
    EXPECT_FALSE(folder.exists(WorkFolder));
    EXPECT_EQ(unzipTest(""), "ok");
}

TEST_F(ZipPackaging, WithoutItsWorkingFolderTheRunWritesNoArchiveAndSaysNothingWasCollected)
{
    prepare(settingsWithPassword("0", nullptr));
    // A file where the output folder would go keeps the working folder from being made.
    folder.write("Out", "in the way");

    // The run still ends as ArchiveNotWhole, with its own message saying nothing was collected.
    EXPECT_EQ(run(1), ArchiveNotWhole);

    const std::string text = "ZIP ERROR !!!  Archive '" + packagingtest::fullPathText(Archive) + "' is not written: the working folder '"
                             + packagingtest::fullPathText(WorkFolder) + "' could not be created, so nothing was collected";
    EXPECT_EQ(message, text);
    EXPECT_TRUE(logHasLine(log(), text, true));
    // The file in the way is left untouched.
    EXPECT_EQ(folder.read("Out"), "in the way");
    EXPECT_EQ(state.ftpOutcome(), "NOT SENT");
}

} // namespace
