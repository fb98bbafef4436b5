// The run-safety cases about what only Linux has here: file modes under a umask, and links
// with owners of their own.
#include "Morvane/MorvaneLib.h"

#include "engine/CollectionEngine.h"

#include "EngineState.h"
#include "RunSafetyStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using enginetest::Archive;
using enginetest::ProblemTime;
using enginetest::RunSafety;
using enginetest::WorkFolder;
using enginetest::writeStore;

namespace {

TEST_F(RunSafety, TheArchiveAndTheWorkingFolderAreOnlyTheirOwnersWhateverTheUmask)
{
    writeStore(folder);
    // Under umask 022 new folders and files would get 0755 and 0644, so the 0700 and 0600 expected
    // below must come from the run itself; umask is process-wide, so it is restored only after the
    // run thread has ended.
    const mode_t previous = ::umask(022);
    pauses.holdNext(); // the pause before the working folder is deleted, after packing
    std::thread run([] { morvane::funcMorvaneLib("It broke.", "", ProblemTime, 1); });
    // Both are read while the run is held, because the working folder is deleted once the pause is
    // released.
    pauses.waitUntilHeld();
    struct stat work {};
    struct stat archive {};
    EXPECT_EQ(::stat(WorkFolder.c_str(), &work), 0);
    EXPECT_EQ(::stat(Archive.c_str(), &archive), 0);
    pauses.release();
    run.join();
    ::umask(previous);

    // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky, so any of
    // those would fail the check too.
    EXPECT_EQ(work.st_mode & 07777, 0700u);
    EXPECT_EQ(archive.st_mode & 07777, 0600u);
}

TEST_F(RunSafety, LinksToFilesElsewhereAreCopiedOnlyWhenTheirOwnersMatch)
{
    // As root the links are given to "nobody"; as another user they are that user's anyway and
    // lead to a file of root's.
    const bool root = ::geteuid() == 0;
    constexpr uid_t Nobody = 65534;
    folder.write("Elsewhere/secret.txt", "root's secret");
    folder.write("Logs/plain.log", "plain");
    folder.write("Logs/inside-target.txt", "inside");
    // Without root the link belongs to the running user while /etc/passwd belongs to root, so the
    // link's owner and its target's differ either way.
    const std::string rootsFile = root ? (folder.path() / "Elsewhere/secret.txt").string() : "/etc/passwd";
    fs::create_symlink(rootsFile, "Logs/to-roots-file.txt");
    fs::create_symlink(folder.path() / "Logs/inside-target.txt", "Logs/to-inside.txt");
    if (root) {
        ASSERT_EQ(::lchown("Logs/to-roots-file.txt", Nobody, Nobody), 0);
        ASSERT_EQ(::lchown("Logs/to-inside.txt", Nobody, Nobody), 0);
        folder.write("Elsewhere/nobodys.txt", "nobody's");
        ASSERT_EQ(::chown("Elsewhere/nobodys.txt", Nobody, Nobody), 0);
        fs::create_symlink(folder.path() / "Elsewhere/nobodys.txt", "Logs/to-nobodys.txt");
        ASSERT_EQ(::lchown("Logs/to-nobodys.txt", Nobody, Nobody), 0);
        fs::create_symlink(folder.path() / "Elsewhere/secret.txt", "Logs/roots-link.txt");
    }

    // Out and the log are removed at the start of each round, so the second format cannot pass on
    // the first round's copies or log line.
    for (const char* format : {"*.*", "*.txt"}) {
        SCOPED_TRACE(format);
        fs::remove_all("Out");
        fs::remove("MorvaneLog.txt");
        CollectionEngine engine;
        EngineState state{engine};
        state.workFolder() = ".\\Out\\Work";
        state.currentPackage() = "Logs";
        state.problemTime() = "2099_01_01_00_00";
        fs::create_directories("Out/Work/Logs");
        // The first field is 0 for the whole-folder *.* rule and 10 otherwise, as in
        // 10,0,.\Logs\,*.txt; the whole-folder form puts copies under Out/Work/Logs/Logs, the
        // other directly under Out/Work/Logs.
        engine.gatherFileRule(std::string(std::string(format) == "*.*" ? "0" : "10") + ",0,.\\Logs\\," + format);

        const fs::path copies = std::string(format) == "*.*" ? "Out/Work/Logs/Logs" : "Out/Work/Logs";
        // The link whose owner differs from its target's is skipped and logged. The link into Logs
        // itself is copied even though, as root, it was given to nobody. As root, links whose
        // owner matches their target's are copied with the target's content.
        EXPECT_FALSE(fs::exists(copies / "to-roots-file.txt"));
        EXPECT_TRUE(fs::exists(copies / "to-inside.txt"));
        if (root) {
            EXPECT_EQ(folder.read((copies / "to-nobodys.txt").string()), "nobody's");
            EXPECT_EQ(folder.read((copies / "roots-link.txt").string()), "root's secret");
        }
        EXPECT_NE(folder.read("MorvaneLog.txt").find("***  File '.\\Logs\\to-roots-file.txt' skipped"), std::string::npos);
    }
}

TEST_F(RunSafety, ALocalDirectoryInLinuxFormIsCreatedWithItsMissingFolders)
{
    enginetest::Settings settings = enginetest::defaultSettings();
    settings.front().second = (folder.path() / "new/levels").string() + "/";
    enginetest::writeSettings(folder, "Current_Morvane.ini", settings, {"Empty"});
    enginetest::writePackage(folder, "Current_Package_Empty.ini", {}, {});
    CollectionEngine engine;
    std::string message;

    EXPECT_EQ(engine.run("It broke.", message, 0, ProblemTime), 0);

    EXPECT_TRUE(folder.exists("new/levels/PC042_2006_11_16_08_35.zip"));
}

} // namespace
