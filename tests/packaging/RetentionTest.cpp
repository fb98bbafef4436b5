// The retention rule of the local output folder, applied by the run before its working folder
// exists: the nine newest archives stay beside the new one, nothing else is touched.
#include "platform/FileTime.h"

#include "PackagingRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace packagingtest;

namespace {

constexpr std::int64_t SecondsFrom1601To1970 = 11644473600;

// The step of the platform's file time that a moment falls in: its upper 32 bits.
std::uint32_t stepOf(std::time_t seconds)
{
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seconds + SecondsFrom1601To1970) * 10000000) >> 32);
}

void writeArchive(const testsupport::WorkingFolder& where, const std::string& name, std::time_t lastWrite)
{
    ziptest::writeSource(where.path() / "Out" / name, "old archive " + name, lastWrite, lastWrite);
}

std::set<std::string> outputFolder(const testsupport::WorkingFolder& where)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(where.path() / "Out"))
        names.insert(entry.path().filename().string());
    return names;
}

const std::time_t Oldest = ziptest::utc(2006, 11, 1, 8, 0, 0);
constexpr std::time_t EightMinutes = 8 * 60;

using Retention = PackagingRun;

TEST_F(Retention, TheNineNewestOldArchivesStayAndOtherFilesAreNeverTouched)
{
    // Each archive was written its age times eight minutes after the oldest; listing order (by
    // name) is not the order of their times, and the oldest is spelt in capitals.
    const std::vector<std::pair<std::string, int>> archives = {
        {"PC042_2006_10_01_08_00.zip", 5}, {"PC042_2006_10_02_08_00.zip", 9}, {"PC042_2006_10_03_08_00.ZIP", 0}, {"PC042_2006_10_04_08_00.zip", 3},
        {"PC042_2006_10_05_08_00.zip", 10}, {"PC042_2006_10_06_08_00.zip", 1}, {"PC042_2006_10_07_08_00.zip", 7}, {"PC042_2006_10_08_08_00.zip", 2},
        {"PC042_2006_10_09_08_00.zip", 8}, {"PC042_2006_10_10_08_00.zip", 4}, {"PC042_2006_10_11_08_00.zip", 6}};
    for (const std::size_t count : {7u, 8u, 9u, 10u, 11u}) {
        SCOPED_TRACE(std::to_string(count) + " old archives");
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        std::string caseMessage;
        prepare(settingsWithPassword("0", nullptr), caseFolder);
        // The count youngest of them.
        std::vector<std::pair<int, std::string>> byAge;
        for (const auto& [name, age] : archives) {
            if (age >= static_cast<int>(archives.size() - count))
                byAge.emplace_back(age, name);
        }
        for (const auto& [age, name] : byAge)
            writeArchive(caseFolder, name, Oldest + age * EightMinutes);
        // Older than every archive, and no archive: never deleted.
        ziptest::writeSource(caseFolder.path() / "Out/Readme.txt", "read me", Oldest - 3600, Oldest - 3600);
        ziptest::writeSource(caseFolder.path() / "Out/.kept.zip", "hidden", Oldest - 3600, Oldest - 3600);

        EXPECT_EQ(caseEngine.run("It broke.", caseMessage, 0, ProblemTime), 0);

        std::sort(byAge.begin(), byAge.end());
        const std::size_t deleted = count > 9 ? count - 9 : 0;
        std::set<std::string> expected = {"Readme.txt", ".kept.zip", "PC042_2006_11_16_08_35.zip"};
        for (std::size_t i = deleted; i < byAge.size(); ++i)
            expected.insert(byAge[i].second);
        EXPECT_EQ(outputFolder(caseFolder), expected);
        EXPECT_EQ(caseFolder.read("Out/Readme.txt"), "read me");
    }
}

TEST_F(Retention, ArchivesInTheSameStepOfTimeCompareEqualAndTheOneListedFirstStays)
{
    // A moment early in a step of 2^32 x 100 ns, so that 30 s later is still in that step.
    std::time_t start = Oldest;
    while (stepOf(start - 10) == stepOf(start))
        ++start;
    const std::time_t inStep = start + 10;
    ASSERT_EQ(stepOf(inStep), stepOf(inStep + 30));

    // Eight newer archives, listed between the two of the same step.
    for (const bool firstIsOlder : {true, false}) {
        SCOPED_TRACE(firstIsOlder ? "the first listed is older" : "the first listed is newer");
        testsupport::WorkingFolder caseFolder;
        CollectionEngine caseEngine;
        std::string caseMessage;
        prepare(settingsWithPassword("0", nullptr), caseFolder);
        writeArchive(caseFolder, "A_2006_01_01_00_00.zip", firstIsOlder ? inStep : inStep + 30);
        writeArchive(caseFolder, "Z_2006_01_01_00_00.zip", firstIsOlder ? inStep + 30 : inStep);
        std::set<std::string> expected = {"A_2006_01_01_00_00.zip", "PC042_2006_11_16_08_35.zip"};
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "M" + std::to_string(i) + "_2006_02_01_00_00.zip";
            writeArchive(caseFolder, name, Oldest + 3600 + i * EightMinutes);
            expected.insert(name);
        }

        EXPECT_EQ(caseEngine.run("It broke.", caseMessage, 0, ProblemTime), 0);

        EXPECT_EQ(outputFolder(caseFolder), expected);
    }
}

TEST_F(Retention, OnlyNamesOfTheRunsFormCountAndEachDeletionIsLogged)
{
    prepare(settingsWithPassword("0", nullptr));
    // Nine archives of this machine and of another one sharing the folder, all newer than the
    // files of other forms, and two that are older than everything else of their form.
    std::vector<std::string> kept;
    for (int i = 0; i < 9; ++i) {
        const std::string name = std::string(i % 2 ? "PC042" : "OTHER-PC") + "_2006_11_0" + std::to_string(i + 1) + "_08_00.zip";
        writeArchive(folder, name, Oldest + (i + 2) * EightMinutes);
        kept.push_back(name);
    }
    writeArchive(folder, "PC042_2006_10_01_08_00.zip", Oldest + EightMinutes);
    writeArchive(folder, "OTHER-PC_2006_10_01_08_00.zip", Oldest);
    const std::vector<std::string> others = {"backup.gzip", "notes.zip", "PC042_2006_11_01.zip", "_2006_11_01_08_00.zip",
                                             "PC042_2006_1x_01_08_00.zip", "photos-2006_11_01_08_00.zip.bak"};
    for (const std::string& name : others)
        writeArchive(folder, name, Oldest - 3600);

    EXPECT_EQ(run(), 0);

    std::set<std::string> expected(others.begin(), others.end());
    expected.insert(kept.begin(), kept.end());
    expected.insert("PC042_2006_11_16_08_35.zip");
    EXPECT_EQ(outputFolder(folder), expected);
    for (const char* gone : {"PC042_2006_10_01_08_00.zip", "OTHER-PC_2006_10_01_08_00.zip"})
        EXPECT_TRUE(logHasLine(log(), "Old archive '.\\Out\\" + std::string(gone) + "' deleted", false)) << gone;
}

TEST_F(Retention, WhatAKilledRunLeftIsRemovedByTheNextRun)
{
    prepare(settingsWithPassword("0", nullptr));
    // A process that has ended: its temporaries are abandoned. This process's own are not.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string abandoned = ".morvane-" + std::to_string(ended) + "-0badc0de-7.tmp";
    const std::string live = ".morvane-" + std::to_string(::getpid()) + "-0badc0de-8.tmp";
    folder.write("Out/.PC042_2006_11_16_08_10.zip.part", "half an archive");
    folder.write("Out/" + abandoned, "half a copy");
    folder.write("Morvane Package/" + abandoned, "half a status file");
    folder.write("Morvane Package/" + live, "being written");
    // The killed run of the same minute left its working folder with a copy half made.
    folder.write(WorkFolder + "/Core/Logs/" + abandoned, "half a copy");

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(outputFolder(folder), (std::set<std::string>{"PC042_2006_11_16_08_35.zip"}));
    EXPECT_FALSE(folder.exists("Morvane Package/" + abandoned));
    EXPECT_TRUE(folder.exists("Morvane Package/" + live));
    EXPECT_TRUE(logHasLine(log(), "Unfinished archive '.\\Out\\.PC042_2006_11_16_08_10.zip.part' of an earlier run deleted",
                           false));
}

TEST(FileTime, LastWriteTimeCountsHundredNanosecondsSince1601)
{
    testsupport::WorkingFolder folder;
    folder.write("a.zip", "x");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {ziptest::utc(2006, 11, 16, 8, 35, 0), 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "a.zip", times, 0), 0);
    ASSERT_EQ(::symlink("missing", "dangling.zip"), 0);

    std::uint64_t fileTime = 0;
    ASSERT_TRUE(platform::getLastWriteFileTime(".\\A.ZIP", fileTime));
    EXPECT_EQ(fileTime, (static_cast<std::uint64_t>(ziptest::utc(2006, 11, 16, 8, 35, 0)) + SecondsFrom1601To1970)
                                * 10000000
                            + 1234567);
    EXPECT_TRUE(platform::getLastWriteFileTime(".\\dangling.zip", fileTime));
    EXPECT_FALSE(platform::getLastWriteFileTime(".\\none.zip", fileTime));
}

} // namespace
