// The summary of runs of the built program, read back from the archive with unzip: each rule's
// outcome over a fixture store, and the machine section against the system's own tools.
#include "ProgramRun.h"
#include "SpecialFiles.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using unattendedtest::ProgramRun;
using unattendedtest::runCaptured;
using unattendedtest::runProgram;

namespace {

// User and group ID that a root run drops to; the same number is written out in the setpriv
// arguments below, so the two must change together.
constexpr uid_t NobodyId = 65534;

// Machine ID PC042, archives in .\Out\, one package "Fixture" with four file rules and, when
// asked, three registry rules (each costs the run its pause of two seconds).
void writeStore(const testsupport::WorkingFolder& folder, bool registryRules)
{
    // Perform FTP=0 keeps the run local, Local Directory sends the archive to the Out folder that
    // archivedSummary lists, and User Defined becomes the summary's Machine ID.
    folder.write("Morvane Package/Current_Morvane.ini", "[CONFIGURATION]\r\nLocal Directory=.\\Out\\\r\n"
                                                        "Perform FTP=0\r\nPassword Enable=0\r\nComputer Name=NULL\r\n"
                                                        "Registry Field=NULL\r\nUser Defined=PC042\r\n"
                                                        "\r\n[SELECT PACKAGE]\r\n0)Name=Fixture\r\n");
    // Every rule asks for five files. Rule 0 names a folder that is never created, and rule 2 a
    // folder that the first test fills with nothing but a FIFO. The summary numbers rules from
    // one, so rule 0 appears as "File rule 1".
    folder.write("Morvane Package/Current_Package_Fixture.ini",
                 "[FILES]\r\n"
                 "0)Filenum=5\r\n0)Directory=.\\Missing\\\r\n0)FileFormat=*.log\r\n0)Recursive=0\r\n"
                 "1)Filenum=5\r\n1)Directory=.\\Logs\\\r\n1)FileFormat=*.log\r\n1)Recursive=0\r\n"
                 "2)Filenum=5\r\n2)Directory=.\\Pipes\\\r\n2)FileFormat=*.log\r\n2)Recursive=0\r\n"
                 "3)Filenum=5\r\n3)Directory=.\\Odd\\\r\n3)FileFormat=*.reg\r\n3)Recursive=0\r\n"
                 "\r\n[REGISTRY]\r\n"
                     + std::string(registryRules ? "0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Fixture\r\n"
                                                   "1)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Absent\r\n"
                                                   "2)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Locked\r\n"
                                                 : ""));
    // Sections exist for Fixture and Locked but none for Absent, which matches the summary's
    // expectation that Absent is reported as absent.
    folder.write("MorvaneRegistry.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Fixture]\r\n\"Colour\"=\"blue\"\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Locked]\r\n\"Shape\"=\"round\"\r\n");
    // Exactly 22 bytes with the newline, the "Bytes copied" figure expected for rule 2.
    folder.write("Logs/app.log", "the application's log\n");
}

// Runs the command through the shell and returns everything it printed on standard output. If
// popen fails, the result is empty, and the command's exit status is never looked at.
std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t read;
        // fread returns 0 at end of output or on error, which ends the loop either way.
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

std::string trimmed(std::string text)
{
    // Strips only trailing newlines, carriage returns and spaces, so "host\n" becomes "host" and
    // inner spaces stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The only archive of the output folder, its summary as unzip reads it.
std::string archivedSummary()
{
    // Lists the relative Out folder, so the current directory must be the run's working folder.
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator("Out")) {
        if (entry.path().extension() == ".zip")
            archives.push_back(entry.path());
    }
    // Zero or several archives both give an empty summary, which the callers' ASSERT_FALSE then
    // reports.
    if (archives.size() != 1)
        return {};
    // unzip -p writes the named entry's bytes to standard output, and the single quotes keep the
    // spaces of the archive path and the entry name intact.
    return commandOutput("unzip -p '" + archives.front().string() + "' 'Collection Summary.txt'");
}

// The value of a "Label:   value" line of the summary (the first with that label).
std::string field(const std::string& summary, const std::string& label)
{
    // The label goes into the pattern unescaped and must match from the start of a line, so "
    // Export file size" finds only the indented line. The value runs up to the CRLF: "Machine ID:
    // PC042\r\n" gives "PC042".
    const std::regex line("(^|\n)" + label + ": *([^\r]*)\r\n");
    std::smatch match;
    // A missing label yields "(no Label)" instead of an empty string, so a failed comparison shows
    // which label was absent.
    return std::regex_search(summary, match, line) ? match[2].str() : std::string("(no " + label + ")");
}

// The exact byte count in "1.5 GiB (1610612736 bytes)" or "12 bytes".
unsigned long long bytesOf(const std::string& value)
{
    std::smatch match;
    // Takes the first "digits bytes" in the text: "1.5 GiB (1610612736 bytes)" gives 1610612736,
    // and "(no file)" gives 0.
    if (std::regex_search(value, match, std::regex(R"((\d+) bytes)")))
        return std::stoull(match[1].str());
    return 0;
}

// The root is changed with chown and every entry below with lchown, which changes a symbolic link
// itself rather than its target.
void chownTree(const fs::path& root, uid_t user)
{
    ASSERT_EQ(::chown(root.c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

} // namespace

using SummaryProgram = unattendedtest::IsolatedProgramTest;

TEST_F(SummaryProgram, EachRuleOfARunAsAnOrdinaryUserIsListedWithItsOutcome)
{
    testsupport::WorkingFolder folder;
    writeStore(folder, true);
    // The FIFO and secret.log sit beside app.log, so rule 2 sees three candidates: one copied, one
    // skipped as a special file, one skipped as unreadable.
    testsupport::makeFifo(folder.path() / "Logs" / "feed.log");
    fs::create_directories(folder.path() / "Pipes");
    testsupport::makeFifo(folder.path() / "Pipes" / "only.log");
    folder.write("Logs/secret.log", "not for everyone\n");
    // A name no path text can name, and a read-only file that the export of the key Locked
    // cannot replace once gathered into the package folder under the export's own name.
    folder.write("Odd/back\\slash.reg", "never gathered\n");
    folder.write("Odd/HKLM_SOFTWARE_Locked.reg", "kept as gathered\n");
    fs::permissions(folder.path() / "Odd" / "HKLM_SOFTWARE_Locked.reg", fs::perms::owner_read);

    ProgramRun run;
    // As root, permission bits would not stop the read of secret.log, so the program is run under
    // setpriv with its user, group and supplementary groups all switched to nobody.
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "running as root without setpriv: no way to run the program as an ordinary user";
        // The run as "nobody", which may write the folder but not read root's secret.log.
        chownTree(folder.path(), NobodyId);
        // Runs after chownTree, which handed secret.log to nobody along with everything else;
        // giving it back to root is what makes it unreadable to the run.
        ASSERT_EQ(::chown((folder.path() / "Logs" / "secret.log").c_str(), 0, 0), 0);
        run.program = "/usr/bin/setpriv";
        run.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups",
                         (testsupport::runtimeFolder() / "Morvane").string(), "silent"};
    } else {
        run.arguments = {"silent"};
    }
    fs::permissions(folder.path() / "Logs" / "secret.log", fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() != 0)
        fs::permissions(folder.path() / "Logs" / "secret.log", fs::perms::none);

    const auto result = runProgram(run);
    ASSERT_EQ(result.out, "\nDone\n") << result.err;

    const std::string summary = archivedSummary();
    ASSERT_FALSE(summary.empty()) << "no summary in the archive";
    const std::string base = folder.path().string();
    // Each fragment is searched for on its own, so only the order inside a fragment is checked.
    // For rule 3, only its outcome line is checked.
    const std::vector<std::string> expectedParts = {
             "File rule 1: .\\Missing\\*.log (5 File(s)  )\r\n"
             "  Folder on this machine:         " + base + "/Missing/ (does not exist)\r\n"
             "  Candidates:                     0\r\n",
             "  Outcome:                        gathered nothing: the folder does not exist\r\n",
             "File rule 2: .\\Logs\\*.log (5 File(s)  )\r\n"
             "  Folder on this machine:         " + base + "/Logs/ (exists)\r\n"
             "  Candidates:                     3\r\n",
             "  Files copied:                   1\r\n"
             "  Bytes copied:                   22 bytes\r\n"
             "  Files skipped:                  2 (special file 1, unreadable 1)\r\n"
             "    special file: .\\Logs\\feed.log\r\n"
             "    unreadable: .\\Logs\\secret.log\r\n"
             "  Outcome:                        gathered 1 of the 5 files asked for: 3 file(s) match, 2 skipped (special file 1, unreadable 1)\r\n",
             "  Outcome:                        gathered nothing: all 1 candidate(s) were skipped: special file 1\r\n",
             "File rule 4: .\\Odd\\*.reg (5 File(s)  )\r\n"
             "  Folder on this machine:         " + base + "/Odd/ (exists)\r\n"
             "  Candidates:                     2\r\n",
             "  Files copied:                   1\r\n"
             "  Bytes copied:                   17 bytes\r\n"
             "  Files skipped:                  1 (name not allowed 1)\r\n"
             "    name not allowed: .\\Odd\\back\\slash.reg\r\n",
             "Registry rule 1: HKEY_LOCAL_MACHINE\\SOFTWARE\\Fixture\r\n"
             "  Exported:                       yes\r\n"
             "  Export program:                 exited with code 0\r\n"
             "  Export file:                    HKLM_SOFTWARE_Fixture.reg\r\n",
             "Registry rule 2: HKEY_LOCAL_MACHINE\\SOFTWARE\\Absent\r\n"
             "  Exported:                       no, the key is absent\r\n"
             "  Export program:                 failed with code 1\r\n"
             "  Export file:                    HKLM_SOFTWARE_Absent.reg\r\n"
             "  Export file size:               (no file)\r\n",
             "Registry rule 3: HKEY_LOCAL_MACHINE\\SOFTWARE\\Locked\r\n"
             "  Exported:                       no, the export program failed with code 3\r\n"
             "  Export program:                 failed with code 3\r\n"
             "  Export file:                    HKLM_SOFTWARE_Locked.reg\r\n"
             "  Export file size:               17 bytes, not written by this export\r\n",
             "Unattended:                       yes\r\n",
             "Machine ID:                       PC042\r\n"};
    for (const std::string& expected : expectedParts) {
        SCOPED_TRACE(expected);
        EXPECT_NE(summary.find(expected), std::string::npos) << summary;
    }
    // The export's size is that of the file the archive holds.
    const std::string exported = commandOutput("unzip -p Out/*.zip Fixture/HKLM_SOFTWARE_Fixture.reg");
    EXPECT_FALSE(exported.empty());
    // The first "  Export file size" line belongs to registry rule 1, Fixture, so its byte count
    // must equal the size of the export in the archive.
    EXPECT_EQ(bytesOf(field(summary, "  Export file size")), exported.size());
    // The failed export left the gathered file as it was, and the name no path can hold stayed out.
    EXPECT_EQ(commandOutput("unzip -p Out/*.zip Fixture/HKLM_SOFTWARE_Locked.reg"), "kept as gathered\n");
    // unzip -Z1 lists one entry name per line, so no match on "slash" means back\slash.reg was not
    // packed.
    EXPECT_EQ(commandOutput("unzip -Z1 Out/*.zip").find("slash"), std::string::npos);

    // Each marked line follows the line the description prescribes for its rule.
    const std::string log = folder.read("MorvaneLog.txt");
    // Each pair joins the log line that describes a rule to the marked line expected for its
    // outcome. The pairs are checked independently of one another.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"File '.\\Missing\\*.log (5 File(s)  )' added to package 'Fixture'",
         "***  File rule '.\\Missing\\*.log' gathered nothing: the folder does not exist"},
        {"File '.\\Logs\\*.log (5 File(s)  )' added to package 'Fixture'",
         "***  File rule '.\\Logs\\*.log' gathered 1 of the 5 files asked for: 3 file(s) match, 2 skipped (special file 1, unreadable 1)"},
        {"File '.\\Pipes\\*.log (5 File(s)  )' added to package 'Fixture'",
         "***  File rule '.\\Pipes\\*.log' gathered nothing: all 1 candidate(s) were skipped: special file 1"},
        {"Registry 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Absent' added to package 'Fixture'",
         "***  Registry rule 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Absent' gathered nothing: the key is absent"},
        {"File '.\\Odd\\*.reg (5 File(s)  )' added to package 'Fixture'",
         "***  File rule '.\\Odd\\*.reg' gathered 1 of the 5 files asked for: 2 file(s) match, 1 skipped (name not allowed 1)"},
        {"Registry 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Locked' added to package 'Fixture'",
         "***  Registry rule 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Locked' gathered nothing: the export program failed with code 3"},
    };
    for (const auto& [described, marked] : pairs) {
        SCOPED_TRACE(marked);
        const auto first = log.find(described);
        const auto second = log.find(marked);
        ASSERT_NE(first, std::string::npos) << log;
        ASSERT_NE(second, std::string::npos) << log;
        // Only the order is checked: the marked line comes somewhere after the description, not
        // necessarily right after it.
        EXPECT_LT(first, second);
        // Each description must appear exactly once, so a rule described twice fails here.
        EXPECT_EQ(log.find(described, first + 1), std::string::npos);
    }
    // The Fixture key exported with code 0, and the log must carry no marked line for it.
    EXPECT_EQ(log.find("Registry rule 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Fixture'"), std::string::npos) << log;
}

TEST_F(SummaryProgram, TheMachineSectionAgreesWithTheSystemsOwnTools)
{
    testsupport::WorkingFolder folder;
    // No registry rules, so this run has none of the two-second pauses those rules cost.
    writeStore(folder, false);
    const auto result = runProgram(ProgramRun{{"silent"}});
    ASSERT_EQ(result.out, "\nDone\n") << result.err;
    const std::string summary = archivedSummary();
    ASSERT_FALSE(summary.empty()) << "no summary in the archive";

    EXPECT_EQ(field(summary, "Kernel"), "Linux " + trimmed(commandOutput("uname -r")));
    EXPECT_EQ(field(summary, "Host name"), trimmed(commandOutput("uname -n")));
    // The shell sources /etc/os-release and undoes its quoting itself, which gives an independent
    // check of the program's own parsing of the file.
    EXPECT_EQ(field(summary, "OS"), trimmed(commandOutput(". /etc/os-release && printf %s \"$PRETTY_NAME\"")));
    EXPECT_EQ(field(summary, "OS ID and version"),
              trimmed(commandOutput(". /etc/os-release && printf '%s %s' \"$ID\" \"$VERSION_ID\"")));

    const auto meminfo = [](const char* key) {
        // /proc/meminfo gives kibibytes, so "MemTotal: 16000000 kB" becomes 16384000000 bytes.
        // stoull throws if awk prints nothing.
        return std::stoull(commandOutput(std::string("awk '/^") + key + ":/ {print $2}' /proc/meminfo")) * 1024;
    };
    EXPECT_EQ(bytesOf(field(summary, "Memory total")), meminfo("MemTotal"));
    const double available = static_cast<double>(meminfo("MemAvailable"));
    // Available memory changes between the run and this reading, so it only has to fall within 20
    // percent; the total is compared exactly.
    EXPECT_NEAR(static_cast<double>(bytesOf(field(summary, "Memory available"))), available, available * 0.2);

    const double uptime = std::stod(commandOutput("cut -d' ' -f1 /proc/uptime"));
    std::smatch seconds;
    const std::string uptimeField = field(summary, "Uptime");
    ASSERT_TRUE(std::regex_search(uptimeField, seconds, std::regex(R"(\((\d+) s\))"))) << uptimeField;
    // The first field of /proc/uptime is seconds with a fraction; the summary's "(N s)" may lag or
    // lead it by up to two minutes.
    EXPECT_NEAR(std::stod(seconds[1].str()), uptime, 120);

    // df in bytes for the working directory: the size exactly, the free space within what other
    // work on the machine may have written meanwhile.
    std::istringstream df(commandOutput("df -B1 --output=size,avail,target . | tail -n 1"));
    unsigned long long size = 0;
    unsigned long long avail = 0;
    std::string mountPoint;
    // The last line of df gives the size, the available bytes and the mount point, in that order.
    df >> size >> avail >> mountPoint;
    ASSERT_GT(size, 0u);
    // Cutting from "Working directory:" makes the "  Total" and "  Free" lookups below find that
    // section's lines rather than earlier lines with the same labels. If the section is missing,
    // substr throws std::out_of_range.
    const std::string working = summary.substr(summary.find("Working directory:"));
    EXPECT_NE(field(working, "Working directory").find(", on the file system mounted at " + mountPoint),
              std::string::npos)
        << working;
    EXPECT_EQ(bytesOf(field(working, "  Total")), size);
    // The tolerance is the larger of 1 percent of the size and 512 MiB: for a 100000000000-byte
    // file system, 1000000000 bytes.
    EXPECT_NEAR(static_cast<double>(bytesOf(field(working, "  Free"))), static_cast<double>(avail),
                std::max(static_cast<double>(size) * 0.01, 512.0 * 1024 * 1024));

    // The run's own process is among those counted and measured.
    EXPECT_GE(std::stoul(field(summary, "Processes")), 1u);
    // Expects a numbered entry such as "  2. Morvane (process 4321): " in the list of largest
    // processes.
    EXPECT_TRUE(std::regex_search(summary, std::regex(R"(\n +\d+\. Morvane \(process \d+\): )"))) << summary;
    EXPECT_TRUE(std::regex_search(field(summary, "Started by"), std::regex(R"(^Morvane \(process \d+\)$)")));
}
