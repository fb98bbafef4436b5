/*
 * These tests cover starting programs and opening documents on Windows. An echo companion program
 * receives awkward arguments and writes them back, separated by NUL, to a file. Failed starts
 * return the system's error codes. Companion programs are resolved beside the running executable.
 * A missing document is not opened. Helpers give the temporary folder in UTF-8 and read a whole
 * file through its UTF-8 path.
 */
#include "platform/Document.h"
#include "platform/Process.h"
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::string temporaryFolder()
{
    // GetTempPathW returns a path ending in a backslash, so callers append names directly.
    wchar_t base[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, base);
    std::string folder;
    platform::toUtf8(base, folder);
    return folder;
}

std::string readWhole(const std::string& path)
{
    std::wstring wide;
    platform::toWide(path, wide);
    // The stream is opened with the wide path, so non-ASCII characters in the name are kept.
    std::ifstream in(wide.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

TEST(Win32Process, StartsAProgramThatGetsEveryArgumentAsGiven)
{
    const std::string echo = platform::findCompanionProgram("ArgumentEcho", {});
    // The output name contains a space and an é; it is passed as the first argument, ahead of
    // those checked.
    const std::string output = temporaryFolder() + "morvane-echo-" + std::to_string(::GetCurrentProcessId()) + " \xC3\xA9.out";
    // These test quoting on the command line: an empty argument, embedded quotes, trailing
    // backslashes, backslashes before a quote, a tab, non-ASCII text and a path ending in a
    // backslash.
    const std::vector<std::string> arguments = {
        "plain", "with blank", "", "quote\"inside", "trailing\\", "two\\\\ \\\"q", "tab\there", "Caf\xC3\xA9 \xE6\x97\xA5",
        "C:\\Program Files\\x\\",
    };
    std::vector<std::string> all = {output};
    all.insert(all.end(), arguments.begin(), arguments.end());

    platform::StartedProgram started;
    ASSERT_EQ(platform::startProgram(echo, all, &started), 0);
    ASSERT_TRUE(started.waitUntilEnded(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    EXPECT_TRUE(started.end().known);
    EXPECT_EQ(started.end().code, 0) << "the echo wrote every argument";
    std::string expected;
    // Each argument is expected to come back followed by one NUL, so the empty argument shows up
    // as a single NUL.
    for (const std::string& argument : arguments)
        expected += argument + '\0';
    EXPECT_EQ(readWhole(output), expected);
    std::wstring wide;
    platform::toWide(output, wide);
    ::DeleteFileW(wide.c_str());
}

TEST(Win32Process, ReportsAFailedStartInTheSystemsCodes)
{
    const std::string folder = temporaryFolder() + "morvane-start-" + std::to_string(::GetCurrentProcessId());
    std::wstring wideFolder;
    platform::toWide(folder, wideFolder);
    ::CreateDirectoryW(wideFolder.c_str(), nullptr);
    const std::string notAProgram = folder + "\\text.exe";
    {
        // A text file with the .exe extension exists but is not a program, which produces the
        // bad-format code.
        std::ofstream(std::wstring(wideFolder + L"\\text.exe").c_str()) << "not a program\n";
    }
    struct Case {
        std::string program;
        int code;
    };
    const Case cases[] = {
        {folder + "\\missing.exe", startError::FileNotFound},
        {folder + "\\no folder\\missing.exe", startError::PathNotFound},
        {notAProgram, startError::BadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(platform::startProgram(c.program, {}), c.code);
    }
    ::DeleteFileW(std::wstring(wideFolder + L"\\text.exe").c_str());
    ::RemoveDirectoryW(wideFolder.c_str());
}

TEST(Win32Process, FindsCompanionProgramsWithTheirExeBesideTheCode)
{
    // With a null module handle, GetModuleFileNameW gives the path of the running executable,
    // whose folder is the expected result.
    wchar_t module[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH + 1);
    std::wstring own(module);
    std::string folder;
    platform::toUtf8(own.substr(0, own.find_last_of(L"\\/")), folder);

    EXPECT_EQ(platform::libraryFolder(), folder);
    EXPECT_EQ(platform::findCompanionProgram("ArgumentEcho", {"../elsewhere"}), folder + "\\ArgumentEcho.exe");
    // The name beside the code is returned even when no such file exists there.
    EXPECT_EQ(platform::findCompanionProgram("Missing", {"../elsewhere"}), folder + "\\Missing.exe");
}

TEST(Win32Document, ADocumentThatIsMissingIsNotOpened)
{
    EXPECT_FALSE(platform::openDocument(""));
    EXPECT_FALSE(platform::openDocument(temporaryFolder() + "morvane-missing-document.txt"));
}
