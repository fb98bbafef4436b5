/*
 * Checks the platform fact readers against this test process and its machine. os-release values
 * may be double-quoted, single-quoted or bare, may contain escaped quotes, and may end in CRLF.
 * The process listing must count this process, return at most the number asked for, and sort them
 * by resident memory, largest first. A file-system space query for an output folder that does not
 * exist yet must answer for the folder above it. A path on another drive letter is refused.
 */
#include "platform/MachineFacts.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

TEST(MachineFacts, ReadsOsReleaseValuesQuotedOrNot)
{
    const std::string text = "NAME=\"Debian GNU/Linux\"\n"
                             "VERSION_ID=12\r\n"
                             "PRETTY_NAME='Debian 12 (bookworm)'\n"
                             "VARIANT=\"say \\\"hi\\\"\"\n"
                             "IDLIKE=other\n"
                             "ID=debian\n";
    struct Case {
        const char* key;
        const char* value;
    };
    // VERSION must come back empty even though VERSION_ID is present, and ID must not take the
    // earlier IDLIKE line, so a key matches only as the whole name before the equals sign. VARIANT
    // shows that backslash escapes inside double quotes are undone.
    for (const Case& c : {Case{"NAME", "Debian GNU/Linux"}, Case{"VERSION_ID", "12"},
                          Case{"PRETTY_NAME", "Debian 12 (bookworm)"}, Case{"VARIANT", "say \"hi\""},
                          Case{"ID", "debian"}, Case{"VERSION", ""}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(platform::osReleaseValue(text, c.key), c.value);
    }
}

TEST(MachineFacts, ListsTheLargestProcessesLargestFirstWithThisOneCounted)
{
    const platform::MachineFacts facts = platform::readMachineFacts(3);
    EXPECT_GE(facts.processCount, 1u);
    ASSERT_LE(facts.largestProcesses.size(), 3u);
    ASSERT_FALSE(facts.largestProcesses.empty());
    EXPECT_TRUE(std::is_sorted(facts.largestProcesses.begin(), facts.largestProcesses.end(),
                               [](const auto& a, const auto& b) { return a.residentBytes > b.residentBytes; }));
    EXPECT_EQ(facts.ownProcessId, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(facts.ownProgram, "MachineFactsTest");
    EXPECT_GT(facts.memoryTotalBytes, facts.memoryAvailableBytes);
}

TEST(MachineFacts, AnOutputFolderNotMadeYetIsOnTheFileSystemOfTheFolderAboveIt)
{
    testsupport::WorkingFolder folder;
    platform::FileSystemSpace made;
    platform::FileSystemSpace notYet;
    ASSERT_TRUE(platform::fileSystemSpace(".\\", made));
    ASSERT_TRUE(platform::fileSystemSpace(".\\Out\\Later\\", notYet));
    EXPECT_EQ(notYet.mountPoint, made.mountPoint);
    EXPECT_EQ(notYet.totalBytes, made.totalBytes);
    EXPECT_GT(made.totalBytes, 0u);
    EXPECT_FALSE(platform::fileSystemSpace("D:\\Elsewhere\\", made));
}
