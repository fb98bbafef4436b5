/*
 * Checks that writeProblemReport derives a working folder from the machine ID and problem time set
 * through EngineState. It writes a report of the same stem inside that folder, byte for byte. A
 * second report of the same minute is appended, and nothing is written when the folder cannot be
 * made; packWorkFolder then zips the folder beside it.
 */
#include "engine/CollectionEngine.h"

#include "EngineState.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

namespace {

const std::string Heading = "Morvane Version 2.00.17\r\n\r\nProblem Description: \r\n\r\n\r\n";

class ProblemReport : public ::testing::Test {
protected:
    ProblemReport()
    {
        state.localDirectory() = ".\\Reports\\";
        state.machineId() = "PC042";
        state.problemTime() = "2006_11_16_08_35";
    }

    std::string reportBytes() const
    {
        return folder.read("Reports/PC042_2006_11_16_08_35/PC042_2006_11_16_08_35.txt");
    }

    testsupport::WorkingFolder folder;
    CollectionEngine engine;
    // Declared after engine, so engine is already built when state is constructed from it.
    EngineState state{engine};
};

TEST_F(ProblemReport, NamesTheWorkingFolderAndTheArchiveAndWritesTheReportByteForByte)
{
    struct Case {
        const char* description;
        std::string bytes;
    };
    // Lone line feeds become CRLF and a CRLF is added at the end in each case, so a description
    // already ending in CRLF ends with two, and an empty one leaves the heading plus one CRLF.
    const std::vector<Case> cases = {
        {"", Heading + "\r\n"},
        {"The printer queue hangs.", Heading + "The printer queue hangs.\r\n"},
        {"first\nsecond", Heading + "first\r\nsecond\r\n"},
        {"first\r\nsecond\r\n", Heading + "first\r\nsecond\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // A fresh folder for each case, so one case's report is not appended to the previous
        // one's.
        testsupport::WorkingFolder caseFolder;
        engine.writeProblemReport(c.description);
        EXPECT_EQ(state.workFolder(), ".\\Reports\\PC042_2006_11_16_08_35");
        EXPECT_EQ(caseFolder.read("Reports/PC042_2006_11_16_08_35/PC042_2006_11_16_08_35.txt"), c.bytes);
        // The archive takes the working folder's name, beside it.
        engine.packWorkFolder();
        EXPECT_EQ(state.zipPath(), ".\\Reports\\PC042_2006_11_16_08_35.zip");
        EXPECT_TRUE(caseFolder.exists("Reports/PC042_2006_11_16_08_35.zip"));
    }
}

TEST_F(ProblemReport, ASecondReportOfTheSameMinuteFollowsTheFirst)
{
    engine.writeProblemReport("first run");
    engine.writeProblemReport("second run");
    EXPECT_EQ(reportBytes(), Heading + "first run\r\n" + Heading + "second run\r\n");
}

TEST_F(ProblemReport, AWorkingFolderThatCannotBeMadeLeavesNoReport)
{
    // A plain file named Reports stands where the folder must go; its unchanged content shows
    // nothing was written over it.
    folder.write("Reports", "a file where the output folder should be");
    engine.writeProblemReport("lost");
    EXPECT_EQ(folder.read("Reports"), "a file where the output folder should be");
}

} // namespace
