#include "StartRoutine.h"

#include "TestClock.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The refusal text expected on both standard output and standard error for a rejected argument.
const std::string Refused = "\n Missing or invalid value argument for morvane. \n";

struct Box {
    std::string caption;
    std::string text;
    unsigned int style = 0;
    bool operator==(const Box&) const = default;
};

// Records each box it is asked to show and answers OK every time, so no case waits for input.
class RecordedBoxes : public MessageBoxService {
public:
    int showBox(const std::string& caption, const std::string& text, unsigned int style) override
    {
        boxes.push_back({caption, text, style});
        return box::AnswerOk;
    }
    std::vector<Box> boxes;
};

// What the start routine asked of the window system.
struct WindowSystemUse {
    // What Start returns. When it is false, the start routine cannot open a window and has to
    // report some other way.
    bool display = true;
    int starts = 0;
    int mainWindows = 0;
    RecordedBoxes messageBoxes;
};

class RecordedWindowSystem : public ProgramWindowSystem {
public:
    explicit RecordedWindowSystem(WindowSystemUse& use) : m_use(use) {}
    bool Start() override
    {
        ++m_use.starts;
        return m_use.display;
    }
    MessageBoxService& messageBoxes() override { return m_use.messageBoxes; }
    int RunMainWindow(MorvaneDlg&) override
    {
        ++m_use.mainWindows;
        return 1;
    }

private:
    WindowSystemUse& m_use;
};

using Collection = std::tuple<std::string, std::string, std::string, int>;

// Gives the processes IDs 1, 2, 3 and so on, in list order. The enumeration always succeeds. The
// default list of one "Morvane" stands for the program alone.
ProcessApi processesNamed(const std::vector<std::string>& names)
{
    return ProcessApi([names](std::vector<platform::ProcessInfo>& processes) {
        processes.clear();
        for (const std::string& name : names)
            processes.push_back({static_cast<std::uint32_t>(processes.size() + 1), name});
        return true;
    });
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<Collection> collections;
};

// A run that completed and was sent. skipped keeps its default value, which CompletedLine expects
// to be 0.
morvane::CollectionOutcome completedRun()
{
    morvane::CollectionOutcome outcome;
    outcome.result = 0;
    outcome.archive = "C:\\work\\Out\\PC042_2006_11_16_08_35.zip";
    outcome.ftp = "SENT";
    return outcome;
}

const std::string CompletedLine =
    "Morvane silent: exit 0 (completed); archive: C:\\work\\Out\\PC042_2006_11_16_08_35.zip; FTP: SENT; skipped: 0\n";

class StartRoutine : public ::testing::Test {
protected:
    // The collection callback records description, message, problem time and the unattended flag,
    // then returns 100 as the run ID. The outcome supplier returns collected, which it copies. The
    // capture starts before InitInstance so that every line the routine writes lands in out or
    // err.
    Outcome start(const std::vector<std::string>& arguments, const std::vector<std::string>& processes = {"Morvane"},
                  const morvane::CollectionOutcome& collected = completedRun())
    {
        Outcome outcome;
        MorvaneProgram program(
            arguments, std::make_unique<RecordedWindowSystem>(windows), processesNamed(processes),
            [&outcome](const std::string& description, const std::string& message, const std::string& problemTime,
                       int unattended) {
                outcome.collections.emplace_back(description, message, problemTime, unattended);
                return 100u;
            },
            [collected] { return collected; });
        CaptureStdout();
        CaptureStderr();
        outcome.status = program.InitInstance();
        outcome.out = GetCapturedStdout();
        outcome.err = GetCapturedStderr();
        return outcome;
    }

    std::string log() const { return folder.read("MorvaneLog.txt"); }

    testsupport::WorkingFolder folder;
    // From this time come the problem time "2006_11_16_08_35" and the log stamp "11/16/06
    // 08:35:13".
    testsupport::TestClock clock{{2006, 11, 16, 8, 35, 13}};
    WindowSystemUse windows;
};

TEST_F(StartRoutine, TheWholeLoweredCommandLineChoosesTheOutcome)
{
    enum Expected { Silent, RefusedArgument, MainWindow };
    struct Case {
        std::vector<std::string> arguments;
        Expected expected;
    };
    // Case is ignored and so are leading blanks or tabs and empty arguments before the word. A
    // trailing space, a prefix, an extra argument or a longer word is refused. For example, {"",
    // "silent"} collects but {"silent", ""} is refused.
    const std::vector<Case> cases = {
        {{"silent"}, Silent},
        {{"SiLeNt"}, Silent},
        {{"   silent"}, Silent},
        {{"\t silent"}, Silent},
        {{"", "silent"}, Silent},
        {{"-silent"}, RefusedArgument},
        {{"/silent"}, RefusedArgument},
        {{"silent", "x"}, RefusedArgument},
        {{"silent "}, RefusedArgument},
        {{"silent", ""}, RefusedArgument},
        {{"silently"}, RefusedArgument},
        {{}, MainWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // windows and the log are reset for each case, so that counts and log text belong to this
        // case only.
        windows = {};
        std::filesystem::remove("MorvaneLog.txt");

        const Outcome outcome = start(c.arguments);

        // A refused argument ends with 1. A silent run that completes ends with 0, and so does a
        // main window whose run returns 1.
        EXPECT_EQ(outcome.status, c.expected == RefusedArgument ? 1 : 0);
        switch (c.expected) {
        case Silent:
            EXPECT_EQ(outcome.collections,
                      (std::vector<Collection>{{"Files collected in silent mode", "", "2006_11_16_08_35", 1}}));
            EXPECT_EQ(outcome.out, "\nDone\n");
            EXPECT_EQ(outcome.err, CompletedLine);
            EXPECT_EQ(windows.starts, 0);
            EXPECT_EQ(log(), "");
            break;
        case RefusedArgument:
            EXPECT_TRUE(outcome.collections.empty());
            EXPECT_EQ(outcome.out, Refused);
            EXPECT_EQ(outcome.err, Refused);
            EXPECT_EQ(windows.starts, 0);
            EXPECT_EQ(log(), "11/16/06  08:35:13  |  ***  Missing or invalid value argument for morvane.\r\n");
            break;
        case MainWindow:
            EXPECT_TRUE(outcome.collections.empty());
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(windows.starts, 1);
            EXPECT_EQ(windows.mainWindows, 1);
            break;
        }
    }
}

TEST_F(StartRoutine, ASecondCopyEndsAtOnceWithAPlainLogLine)
{
    const Box warning{"Warning", "Morvane is already running", box::IconExclamation | box::Ok};
    struct Case {
        std::vector<std::string> arguments;
        bool display;
        std::vector<Box> boxes;
        bool onStandardError;
    };
    // A second copy always ends with 2. A warning box appears only when a display exists and the
    // arguments are not exactly "silent" in any case. In every other case the notice goes to
    // standard error instead.
    const std::vector<Case> cases = {
        {{"silent"}, true, {}, true},
        {{"SILENT"}, false, {}, true},
        {{}, true, {warning}, false},
        {{"-silent"}, true, {warning}, false},
        {{"silent "}, true, {warning}, false},
        {{}, false, {}, true},
        {{"silent", "x"}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + (c.display ? " with a display" : " without a display"));
        windows = {};
        windows.display = c.display;
        std::filesystem::remove("MorvaneLog.txt");

        const Outcome outcome = start(c.arguments, {"Morvane", "sleep", "morvane"});

        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.collections.empty());
        EXPECT_EQ(windows.messageBoxes.boxes, c.boxes);
        EXPECT_EQ(windows.mainWindows, 0);
        const bool silent = c.arguments.size() == 1 && (c.arguments[0] == "silent" || c.arguments[0] == "SILENT");
        // A silent run never starts the window system. Any other run starts it once to try for a
        // box, even when Start then fails, as with {} and no display.
        EXPECT_EQ(windows.starts, silent || (c.boxes.empty() && !c.onStandardError) ? 0 : 1);
        EXPECT_EQ(outcome.err.find("Morvane is already running") != std::string::npos, c.onStandardError);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(log(), "11/16/06  08:35:13  |  Morvane is already running\r\n");
    }
}

TEST_F(StartRoutine, ASilentRunExitsWithTheMostSeriousOfItsOutcomesAndNamesThemOnStandardError)
{
    struct Case {
        const char* name;
        int result;
        const char* archive;
        const char* ftp;
        std::uint32_t skipped;
        int status;
        std::string line;
    };
    const std::string archive = "C:\\work\\Out\\PC042_2006_11_16_08_35.zip";
    // A failed transfer gives 8 even when files were skipped, and an archive that was not written
    // gives 7 even with 3 files skipped, so each outranks "files skipped" (6). A result of -1,
    // where no run took place, is reported as exit 7.
    const std::vector<Case> cases = {
        {"completed and sent", 0, archive.c_str(), "SENT", 0, 0, "exit 0 (completed); archive: " + archive + "; FTP: SENT; skipped: 0"},
        {"no server named", 0, archive.c_str(), "NO SERVER", 0, 0, "exit 0 (completed); archive: " + archive + "; FTP: NO SERVER; skipped: 0"},
        {"no settings", 1, "", "NOT SENT", 0, 3, "exit 3 (no settings); archive: (none); FTP: NOT SENT; skipped: 0"},
        {"no machine ID", 2, "", "NOT SENT", 0, 4, "exit 4 (no machine ID); archive: (none); FTP: NOT SENT; skipped: 0"},
        {"no packages", 3, "", "NOT SENT", 0, 5, "exit 5 (no packages); archive: (none); FTP: NOT SENT; skipped: 0"},
        {"files skipped", 0, archive.c_str(), "SENT", 2, 6, "exit 6 (files skipped); archive: " + archive + "; FTP: SENT; skipped: 2"},
        {"archive not written, files skipped too", 4, "", "NOT SENT", 3, 7,
         "exit 7 (archive not written whole); archive: (none); FTP: NOT SENT; skipped: 3"},
        {"transfer failed, files skipped too", 0, archive.c_str(), "FAILED", 1, 8,
         "exit 8 (transfer failed); archive: " + archive + "; FTP: FAILED; skipped: 1"},
        {"no run took place", -1, "", "NOT SENT", 0, 7,
         "exit 7 (archive not written whole); archive: (none); FTP: NOT SENT; skipped: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvane::CollectionOutcome collected;
        collected.result = c.result;
        collected.archive = c.archive;
        collected.ftp = c.ftp;
        collected.skipped = c.skipped;

        const Outcome outcome = start({"silent"}, {"Morvane"}, collected);

        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, "\nDone\n");
        EXPECT_EQ(outcome.err, "Morvane silent: " + c.line + "\n");
    }
}

TEST_F(StartRoutine, WithoutADisplayTheMainWindowIsNotShownAndTheStartFails)
{
    windows.display = false;

    // Start returns false here, so no main window runs, no collection happens and the exit is 1.
    const Outcome outcome = start({});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(windows.mainWindows, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.collections.empty());
}

} // namespace
