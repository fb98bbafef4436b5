// The built program stopped from outside while it packs: killed outright, a later run clears
// what it left; asked to stop (SIGINT, SIGTERM, SIGHUP), it stops at once and leaves no
// unfinished archive.
#include "ProgramRun.h"
#include "UnattendedStore.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

using unattendedtest::ProgramRun;
using unattendedtest::runProgram;

namespace fs = std::filesystem;

namespace {

// Starts the program named by $1 with "silent", sends it the signal $2 as soon as its archive is
// being written, and prints its exit status.
constexpr char InterruptScript[] = R"SH(#!/bin/sh
# A command started in the background of a script ignores SIGINT unless told otherwise.
env --default-signal=INT "$1" silent > /dev/null 2>&1 &
pid=$!
tries=0
until ls Out/.*.zip.part > /dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -ge 6000 ]; then kill -9 "$pid"; exit 3; fi
  sleep 0.01
done
kill -"$2" "$pid"
wait "$pid"
echo "status $?"
)SH";

// A collection that takes a moment to pack: three logs of varied text.
void writeLargeStore(const testsupport::WorkingFolder& folder)
{
    unattendedtest::writeStore(folder);
    std::mt19937 random(22);
    std::string text;
    for (int file = 0; file < 3; ++file) {
        text.clear();
        while (text.size() < 4'000'000)
            text += "event " + std::to_string(random()) + " at " + std::to_string(random() % 100000) + "\n";
        folder.write("Logs/big" + std::to_string(file) + ".log", text);
    }
}

std::vector<std::string> namesIn(const fs::path& folder, const std::regex& pattern)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, pattern))
            names.push_back(entry.path().string());
    }
    return names;
}

const std::regex Unfinished(R"(\..*\.zip\.part)");
const std::regex Temporary(R"(\.morvane-.*\.tmp)");

unattendedtest::RunResult interrupt(const testsupport::WorkingFolder& folder, const std::string& signal)
{
    folder.write("interrupt.sh", InterruptScript);
    fs::permissions(folder.path() / "interrupt.sh", fs::perms::owner_all);
    ProgramRun run;
    run.program = folder.path() / "interrupt.sh";
    run.arguments = {(testsupport::runtimeFolder() / "Morvane").string(), signal};
    return runProgram(run);
}

using InterruptedRun = unattendedtest::IsolatedProgramTest;

TEST_F(InterruptedRun, WhatAKilledRunLeftIsClearedByTheNextRun)
{
    testsupport::WorkingFolder folder;
    writeLargeStore(folder);

    const auto killed = interrupt(folder, "KILL");
    ASSERT_EQ(killed.out, "status 137\n") << killed.err;
    EXPECT_EQ(namesIn("Out", Unfinished).size(), 1u);

    const auto next = runProgram({.arguments = {"silent"}});
    EXPECT_EQ(next.out, "\nDone\n") << next.err;

    EXPECT_TRUE(namesIn("Out", Unfinished).empty());
    EXPECT_TRUE(namesIn("Morvane Package", Temporary).empty());
    // The one archive is the next run's, whole; its working folder is gone, also when it was the
    // one the killed run had begun in the same minute.
    int archives = 0;
    for (const auto& entry : fs::directory_iterator("Out")) {
        if (entry.is_directory())
            continue;
        ++archives;
        EXPECT_EQ(std::system(("unzip -tqq " + entry.path().string() + " > /dev/null").c_str()), 0) << entry.path();
        EXPECT_FALSE(fs::exists(fs::path(entry.path()).replace_extension()));
    }
    EXPECT_EQ(archives, 1);
}

TEST_F(InterruptedRun, AskedToStopWhilePackingTheRunEndsAtOnceAndLeavesNoUnfinishedArchive)
{
    for (const char* signal : {"INT", "TERM", "HUP"}) {
        SCOPED_TRACE(signal);
        testsupport::WorkingFolder folder;
        writeLargeStore(folder);

        const auto stopped = interrupt(folder, signal);

        EXPECT_EQ(stopped.out, "status 9\n") << stopped.err;
        EXPECT_TRUE(namesIn("Out", Unfinished).empty());
        int archives = 0;
        int workFolders = 0;
        for (const auto& entry : fs::directory_iterator("Out")) {
            if (entry.is_directory())
                workFolders += fs::exists(entry.path() / "Logs" / "big0.log") ? 1 : 0;
            else
                ++archives;
        }
        EXPECT_EQ(archives, 0);
        EXPECT_EQ(workFolders, 1);
        EXPECT_NE(folder.read("MorvaneLog.txt").find(std::string("***  Morvane silent interrupted by SIG") + signal
                                                     + ": the run stops here"),
                  std::string::npos);
    }
}

} // namespace
