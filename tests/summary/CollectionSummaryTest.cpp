// What the record, the "gathered nothing" lines and the summary text say about each rule,
// gathered for real from fixture folders by an engine in this process.
#include "engine/CollectionEngine.h"
#include "engine/CollectionSummary.h"
#include "store/PackageStore.h"

#include "EngineState.h"
#include "SpecialFiles.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool setModified(const fs::path& path, std::time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The marked lines of the log.
std::vector<std::string> markedLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find("\r\n", at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        if (const auto marker = line.find("|  ***  "); marker != std::string::npos)
            lines.push_back(line.substr(marker + 8));
        at = end + 2;
    }
    return lines;
}

// A run's engine at the point where the file rules of package "pkg" are gathered.
class RuleOutcomes : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.workFolder() = ".\\work";
        state.currentPackage() = "pkg";
        state.problemTime() = "2024_05_10_12_30";
        state.record().begin();
        fs::create_directories(folder.path() / "work" / "pkg");
    }

    void write(const std::string& relative, const std::string& bytes = "x")
    {
        folder.write(relative, bytes);
    }

    const FileRuleOutcome& gather(const std::string& rule)
    {
        engine.gatherFileRule(rule);
        return state.record().packages().back().fileRules.back();
    }

    testsupport::WorkingFolder folder;
    CollectionEngine engine;
    EngineState state{engine};
};

} // namespace

TEST_F(RuleOutcomes, EachRuleThatGathersNothingOrTooLittleSaysWhyInTheRecordAndTheLog)
{
    write("Logs/notes.txt");
    write("Tree/A/one.log", "12345");
    write("Tree/B/two.log", "123");
    fs::create_directories(folder.path() / "Empty");
    fs::create_directories(folder.path() / "Pipes");
    testsupport::makeFifo(folder.path() / "Pipes" / "feed.log");
    fs::create_directories(folder.path() / "Links");
    fs::create_symlink(folder.path() / "gone.log", folder.path() / "Links" / "broken.log");
    write("Enough/a.log");
    write("Enough/b.log");
    // Names no path text can name: seen and noted, never copied.
    write("Odd/plain.log");
    write("Odd/back\\slash.log");
    write("OddTree/plain.log");
    write("OddTree/Sub/back\\slash.log");
    write("OddOnly/back\\slash.log");

    struct Case {
        std::string rule;
        std::string shortfall; // empty when the rule gathered what it asked for
        std::size_t candidates;
        std::size_t copied;
    };
    const std::vector<Case> cases = {
        {"5,0,.\\Missing\\,*.log", "gathered nothing: the folder does not exist", 0, 0},
        {"5,0,D:\\Logs\\,*.log", "gathered nothing: the folder names nothing on this machine", 0, 0},
        {"5,0,.\\Logs\\,*.log", "gathered nothing: no file matches '*.log'", 0, 0},
        {"0,0,.\\Enough\\,*.log", "gathered nothing: the rule asks for no files", 2, 0},
        {"5,0,.\\Pipes\\,*.log", "gathered nothing: all 1 candidate(s) were skipped: special file 1", 1, 0},
        {"5,0,.\\Links\\,*.log", "gathered nothing: all 1 candidate(s) were skipped: vanished 1", 1, 0},
        {"1,0,.\\Empty\\,*.*", "gathered nothing: the folder holds no file", 0, 0},
        {"1,0,.\\Pipes\\,*.*", "gathered nothing: all 1 candidate(s) were skipped: special file 1", 1, 0},
        // The log line says 5 File(s); the real count is 2.
        {"5,1,.\\Tree\\,*.log", "gathered 2 of the 5 files asked for in each folder: only 2 file(s) match in 3 folder(s)",
         2, 2},
        {"5,1,.\\Tree\\,*.txt", "gathered nothing: no file matches '*.txt' in 3 folder(s)", 0, 0},
        {"2,0,.\\Enough\\,*.log", "", 2, 2},
        {"5,0,.\\Odd\\,*.log", "gathered 1 of the 5 files asked for: 2 file(s) match, 1 skipped (name not allowed 1)", 2, 1},
        {"1,1,.\\OddTree\\,*.*", "", 2, 1},
        {"1,0,.\\OddOnly\\,*.*", "gathered nothing: all 1 candidate(s) were skipped: name not allowed 1", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::size_t linesBefore = markedLines(folder.read("MorvaneLog.txt")).size();
        const FileRuleOutcome& outcome = gather(c.rule);
        EXPECT_EQ(fileRuleShortfall(outcome), c.shortfall);
        EXPECT_EQ(outcome.candidates, c.candidates);
        EXPECT_EQ(outcome.filesCopied, c.copied);

        const std::vector<std::string> lines = markedLines(folder.read("MorvaneLog.txt"));
        if (c.shortfall.empty()) {
            EXPECT_EQ(lines.size(), linesBefore);
        } else {
            ASSERT_EQ(lines.size(), linesBefore + 1);
            EXPECT_EQ(lines.back(), "File rule '" + outcome.folder + outcome.format + "' " + c.shortfall);
        }
    }
    const auto& rules = state.record().packages().back().fileRules;
    const std::vector<SkippedFile>& subfolderSkips = rules[rules.size() - 2].skipped;
    ASSERT_EQ(subfolderSkips.size(), 1u);
    EXPECT_EQ(subfolderSkips.front().path, ".\\OddTree\\Sub\\back\\slash.log");
    EXPECT_EQ(subfolderSkips.front().reason, SkipReason::NameNotAllowed);
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "work"))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}

TEST_F(RuleOutcomes, CopiesAreCountedWithTheirBytesAndTheWindowOfTimesCopied)
{
    write("Logs/a.log", "12345");
    write("Logs/b.log", "1234567890");
    write("Logs/c.log", "1");
    // 11:00, 12:15 and 13:00 on the problem's day; the window of two ends at 12:15.
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 4;
    day.tm_mday = 10;
    day.tm_isdst = -1;
    const auto at = [&](int hour, int minute) {
        std::tm moment = day;
        moment.tm_hour = hour;
        moment.tm_min = minute;
        return std::mktime(&moment);
    };
    ASSERT_TRUE(setModified(folder.path() / "Logs/a.log", at(11, 0)));
    ASSERT_TRUE(setModified(folder.path() / "Logs/b.log", at(12, 15)));
    ASSERT_TRUE(setModified(folder.path() / "Logs/c.log", at(13, 0)));

    const FileRuleOutcome& outcome = gather("2,0,.\\Logs\\,*.log");
    EXPECT_EQ(outcome.rule, ".\\Logs\\*.log (2 File(s)  )");
    EXPECT_EQ(outcome.resolvedFolder, (folder.path() / "Logs").string() + "/");
    EXPECT_TRUE(outcome.folderExists);
    EXPECT_EQ(outcome.candidates, 3u);
    EXPECT_EQ(outcome.filesCopied, 2u);
    EXPECT_EQ(outcome.bytesCopied, 15u);
    EXPECT_EQ(outcome.firstCopied, at(11, 0));
    EXPECT_EQ(outcome.lastCopied, at(12, 15));
    EXPECT_EQ(state.record().progress().filesCopied, 2u);
    EXPECT_EQ(state.record().progress().bytesCopied, 15u);

    const std::string text = engine.collectionSummaryText();
    EXPECT_NE(text.find("Oldest copied:                  2024-05-10 11:00:00 (1 h 30 min before the problem)\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Newest copied:                  2024-05-10 12:15:00 (15 min before the problem)\r\n"),
              std::string::npos)
        << text;
}

TEST_F(RuleOutcomes, TheSummaryIsCrLfTextThatNamesThePasswordSettingButNeverThePassword)
{
    write("Morvane Package/Current_Morvane.ini", "[CONFIGURATION]\r\nLocal Directory=.\\Out\\\r\nPerform FTP=1\r\n"
                                                 "FTP Path=ftp.example\\in\r\nPassword Enable=1\r\n"
                                                 "Password Value=Hunter2Secret\r\n");
    state.settingsPath() = ".\\Morvane Package\\Current_Morvane.ini";
    state.localDirectory() = ".\\Out\\";
    state.machineId() = "PC042";
    state.record().beginPackage("pkg", 1, 2);
    state.record().beginPackage("empty", 2, 2);
    gather("5,0,.\\Missing\\,*.log");

    const std::string text = engine.collectionSummaryText();
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r') << "a bare line feed at " << at;
    EXPECT_EQ(text.find("Hunter2Secret"), std::string::npos);
    for (const char* expected : {"Machine ID:                       PC042\r\n",
                                 "Password:                         on\r\n",
                                 "FTP wanted:                       yes\r\n",
                                 "FTP target:                       ftp.example\\in\r\n",
                                 "Package 'empty'\r\n  (no rules)\r\n",
                                 "  Outcome:                        gathered nothing: the folder does not exist\r\n"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
    // The file rule stands in its own package, which began before it.
    EXPECT_LT(text.find("Package 'pkg'"), text.find("Package 'empty'"));
    EXPECT_GT(text.find("File rule 1: .\\Missing\\*.log"), text.find("Package 'empty'"));
}

TEST_F(RuleOutcomes, ARegistryRuleWithoutAHiveSaysSoAfterTheLineOfTheDescription)
{
    engine.exportRegistryRule("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
    const RegistryRuleOutcome& outcome = state.record().packages().back().registryRules.back();
    EXPECT_FALSE(outcome.hiveFound);
    EXPECT_EQ(outcome.fileName, "HKLM_SOFTWARE_Vendor.reg");

    const std::string log = folder.read("MorvaneLog.txt");
    const auto described = log.find("Registry 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor' added to package 'pkg'");
    const auto marked = log.find(
        "***  Registry rule 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor' gathered nothing: the hive file .\\MorvaneRegistry.reg is missing");
    ASSERT_NE(described, std::string::npos) << log;
    ASSERT_NE(marked, std::string::npos) << log;
    EXPECT_LT(described, marked);
}

TEST_F(RuleOutcomes, HowEachExportProgramEndedIsInTheSummaryAndAFailureInAMarkedLine)
{
    write("MorvaneRegistry.reg", "REGEDIT4\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n\"A\"=\"1\"\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Failing]\r\n\"B\"=\"2\"\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Killed]\r\n\"C\"=\"3\"\r\n");
    write("failing", "#!/bin/sh\nexit 4\n");
    write("killed", "#!/bin/sh\nkill -KILL $$\n");
    fs::permissions(folder.path() / "failing", fs::perms::owner_all);
    fs::permissions(folder.path() / "killed", fs::perms::owner_all);

    struct Case {
        std::string key;
        std::string program; // empty: the export program beside the library
        std::string exported;
        std::string programText;
    };
    const std::vector<Case> cases = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor", "", "yes", "exited with code 0"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Failing", "failing", "no, the export program failed with code 4",
         "failed with code 4"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Killed", "killed", "no, the export program was ended by signal 9",
         "ended by signal 9"},
    };
    for (const Case& c : cases) {
        state.exportProgram() = c.program.empty() ? std::string() : (folder.path() / c.program).string();
        engine.exportRegistryRule(c.key);
    }
    engine.awaitRegistryExports();
    engine.writeCollectionSummary();

    const std::string text = folder.read("work/Collection Summary.txt");
    const std::vector<std::string> lines = markedLines(folder.read("MorvaneLog.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_NE(text.find(": " + c.key + "\r\n  Exported:                       " + c.exported
                            + "\r\n  Export program:                 " + c.programText + "\r\n"),
                  std::string::npos)
            << text;
        const std::string marked = "Registry rule '" + c.key + "' gathered nothing: ";
        const auto markedLinesOfRule = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with(marked);
        });
        if (c.exported == "yes")
            EXPECT_EQ(markedLinesOfRule, 0);
        else
            EXPECT_EQ(std::count(lines.begin(), lines.end(), marked + c.exported.substr(4)), 1);
    }
}

// The shipped "System Logs" rules over a folder laid out like /var/log on Debian 12 with a
// syslog daemon and a display: each rule gathers its files, and the binary login records that
// end in "log" (faillog, lastlog) or not (wtmp, btmp) are never among them.
TEST_F(RuleOutcomes, TheShippedLogRulesGatherTheirLogsButNoLoginRecords)
{
    for (const char* name : {"faillog", "lastlog", "wtmp", "btmp", "dpkg.log", "syslog", "kern.log", "auth.log",
                             "Xorg.0.log", "apt/history.log", "apt/term.log", "journal/0123abcd/system.journal",
                             "journal/0123abcd/user-1000.journal"})
        write(std::string("var/log/") + name, name);

    PackageStore store;
    const std::string shipped = (testsupport::runtimeFolder() / "Morvane Package" / "package_System Logs.ini").string();
    const std::string local = "C:" + (folder.path() / "var" / "log").string();
    std::string rule;
    int rules = 0;
    for (; store.ReadFileRule(rules, shipped, rule); ++rules) {
        SCOPED_TRACE(rule);
        std::string moved = rule;
        const auto at = moved.find("C:\\var\\log");
        ASSERT_NE(at, std::string::npos);
        std::string folderText = local;
        std::replace(folderText.begin(), folderText.end(), '/', '\\');
        moved.replace(at, std::string("C:\\var\\log").size(), folderText);
        const FileRuleOutcome& outcome = gather(moved);
        EXPECT_GE(outcome.filesCopied, 1u) << fileRuleShortfall(outcome);
    }
    EXPECT_GE(rules, 6);

    std::set<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "work" / "pkg")) {
        if (entry.is_regular_file())
            copied.insert(entry.path().filename().string());
    }
    for (const char* record : {"faillog", "lastlog", "wtmp", "btmp"})
        EXPECT_EQ(copied.count(record), 0u) << record;
    for (const char* wanted : {"dpkg.log", "syslog", "kern.log", "auth.log", "Xorg.0.log", "history.log", "term.log",
                               "system.journal", "user-1000.journal"})
        EXPECT_EQ(copied.count(wanted), 1u) << wanted;
}
