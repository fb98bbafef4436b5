/*
 * Checks each Win32 back-end call of the platform layer against the system itself or against fixed
 * expected bytes. Each test builds its own input, often in a win32test::TemporaryFolder, and
 * compares what the platform call returns with what direct Win32 calls report. The local hex
 * helper turns byte results into lowercase text so they can be compared with the expected strings.
 */
#include "platform/ComputerName.h"
#include "platform/Crypto.h"
#include "platform/FileTime.h"
#include "platform/Interrupt.h"
#include "platform/MachineFacts.h"
#include "platform/ProcessList.h"
#include "platform/Random.h"
#include "platform/Terminal.h"
#include "platform/win32/WideText.h"

#include "Win32TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so a byte 0x0F becomes "0f" and
// n bytes give 2n characters.
std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

TEST(Win32WideText, ConvertsBothWaysAndRefusesBrokenText)
{
    std::wstring wide;
    ASSERT_TRUE(platform::toWide("C:\\Caf\xC3\xA9\\\xF0\x9F\x93\x81", wide));
    EXPECT_EQ(wide, L"C:\\Caf\u00E9\\\U0001F4C1");
    std::string utf8;
    ASSERT_TRUE(platform::toUtf8(wide, utf8));
    EXPECT_EQ(utf8, "C:\\Caf\xC3\xA9\\\xF0\x9F\x93\x81");

    EXPECT_TRUE(platform::toWide("", wide));
    EXPECT_TRUE(wide.empty());
    // A lone lead byte with no continuation bytes is incomplete UTF-8, and 0xD800 alone is a high
    // surrogate with no partner, so both conversions must report failure.
    EXPECT_FALSE(platform::toWide("Caf\xE9", wide));
    EXPECT_FALSE(platform::toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800)), utf8));
}

TEST(Win32Random, FillsBuffersOfEverySizeWithFreshBytes)
{
    std::vector<unsigned char> first(4096), second(4096);
    ASSERT_TRUE(platform::fillRandom(first.data(), first.size()));
    ASSERT_TRUE(platform::fillRandom(second.data(), second.size()));
    // Two equal 4096-byte draws, or an all-zero one, would mean the fill did nothing; random bytes
    // make either outcome practically impossible.
    EXPECT_NE(first, second);
    EXPECT_NE(first, std::vector<unsigned char>(4096));
    // A zero-length request succeeds even with no buffer.
    EXPECT_TRUE(platform::fillRandom(nullptr, 0));
}

TEST(Win32ComputerName, IsTheHostNameUpToItsFirstDot)
{
    const std::string name = platform::computerName();
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.find('.'), std::string::npos);
}

TEST(Win32FileTime, IsTheFileTimeAsStoredForUtf8Names)
{
    win32test::TemporaryFolder folder;
    const std::wstring path = folder.file(L"Caf\u00E9 \u65E5\u672C.txt");
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 2 March 2021 10:20:30.1234567 UTC, with a fraction no second-based time could carry.
    const std::uint64_t stored = 132590460301234567ull;
    // FILETIME holds the 64-bit count as its low and high 32-bit halves, so the value is split
    // before being written.
    FILETIME written{static_cast<DWORD>(stored & 0xFFFFFFFF), static_cast<DWORD>(stored >> 32)};
    ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &written));
    ::CloseHandle(file);

    std::string utf8Path;
    ASSERT_TRUE(platform::toUtf8(path, utf8Path));
    std::uint64_t read = 0;
    // The UTF-8 form of a non-ASCII path must reach the same file, and a path to nothing must
    // fail.
    ASSERT_TRUE(platform::getLastWriteFileTime(utf8Path, read));
    EXPECT_EQ(read, stored);
    EXPECT_FALSE(platform::getLastWriteFileTime(utf8Path + ".missing", read));
}

TEST(Win32ProcessList, HoldsThisProcessUnderItsExecutableFileName)
{
    wchar_t module[MAX_PATH + 1] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, module, MAX_PATH + 1), 0u);
    std::wstring fileName(module);
    // Keeps only the text after the last slash or backslash; if there were none, npos + 1 wraps to
    // 0 and the whole text stays.
    fileName = fileName.substr(fileName.find_last_of(L"\\/") + 1);
    std::string expected;
    ASSERT_TRUE(platform::toUtf8(fileName, expected));

    std::vector<platform::ProcessInfo> processes;
    ASSERT_TRUE(platform::listProcesses(processes));
    bool found = false;
    for (const platform::ProcessInfo& process : processes) {
        if (process.processId == ::GetCurrentProcessId()) {
            found = true;
            EXPECT_EQ(process.executableName, expected);
        }
    }
    EXPECT_TRUE(found);
    // More than one entry shows that the list covers other processes, not only this one.
    EXPECT_GT(processes.size(), 1u);
}

TEST(Win32Terminal, AFileIsNoTerminal)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // A temporary file is not a console, so it has no terminal width and reports 0 columns; a null
    // stream is not a terminal either.
    EXPECT_FALSE(platform::isTerminal(file));
    EXPECT_EQ(platform::terminalColumns(file), 0);
    std::fclose(file);
    EXPECT_FALSE(platform::isTerminal(nullptr));
}

// The expected bytes come from independent tools: Python's hashlib for PBKDF2 and HMAC, and the
// openssl command's AES-256-ECB over the little-endian counter blocks 1, 2 and 3.
TEST(Win32Crypto, DerivesKeysAsPbkdf2HmacSha1)
{
    struct Case {
        std::string password;
        std::string salt;
        unsigned iterations;
        std::size_t size;
        std::string expected;
    };
    // The first case asks for exactly one 20-byte SHA-1 output; the second asks for 66 bytes,
    // which takes four 20-byte blocks with the last one cut to 6 bytes, and it uses a non-ASCII
    // password.
    const Case cases[] = {
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"p\xC3\xA4ss", "saltSALTsaltSALT", 1000, 66,
         "a92379279987537cc5b1fda1a79a6f814383451cfb193ed0dcc3878725f34ccb47f3ac5a6522d4f2dc1fedfdd3ac0e6c96af6"
         "2fa1d2bf195e70a6bdbf620f32bca7a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        std::vector<unsigned char> output(c.size);
        ASSERT_TRUE(platform::deriveKeyPbkdf2Sha1(c.password, reinterpret_cast<const unsigned char*>(c.salt.data()),
                                                  c.salt.size(), c.iterations, output.data(), output.size()));
        EXPECT_EQ(hex(output.data(), output.size()), c.expected);
    }
}

TEST(Win32Crypto, EncryptsInTheLittleEndianCounterModeAcrossCallsAndBlocks)
{
    // The keys hold 0 to 31 and 32 to 63 and the plaintext holds 0 to 39, so the expected bytes
    // can be reproduced with other tools.
    unsigned char aesKey[32], macKey[32], bytes[40];
    for (unsigned char i = 0; i < 32; ++i) {
        aesKey[i] = i;
        macKey[i] = static_cast<unsigned char>(32 + i);
    }
    for (unsigned char i = 0; i < 40; ++i)
        bytes[i] = i;

    platform::AesCtrHmacSha1 cipher;
    ASSERT_TRUE(cipher.begin(aesKey, macKey));
    // Splitting the 40 bytes as 5 then 35 makes the second call start in the middle of a 16-byte
    // block and run on into the third block (bytes 32 to 39), so the counter and keystream
    // position must carry over between calls.
    ASSERT_TRUE(cipher.encrypt(bytes, 5));
    ASSERT_TRUE(cipher.encrypt(bytes + 5, 35));
    unsigned char mac[platform::AesCtrHmacSha1::MacSize];
    ASSERT_TRUE(cipher.finish(mac));
    EXPECT_EQ(hex(bytes, sizeof bytes),
              "c7b41b876e14471bdea50dc00ff50fa75ee5aa98ffc05f44db66e0ed72e7d464a0e2235dabac8d16");
    EXPECT_EQ(hex(mac, sizeof mac), "929def48f315ba17f03532b949ad2409d74a30fd");

    // Once finish has produced the MAC, the cipher refuses any more input.
    EXPECT_FALSE(cipher.encrypt(bytes, 1));
}

TEST(Win32MachineFacts, DescribeThisSystemAndThisProcess)
{
    // The argument caps the list of largest processes, which is why at most three are expected
    // below.
    const platform::MachineFacts facts = platform::readMachineFacts(3);
    EXPECT_FALSE(facts.hostName.empty());
    EXPECT_EQ(facts.osId, "windows");
    // rfind(prefix, 0) == 0 is a starts-with test: the name must open with "Windows ", then the
    // version id, then " (build ".
    EXPECT_EQ(facts.osName.rfind("Windows " + facts.osVersionId + " (build ", 0), 0u) << facts.osName;
    EXPECT_EQ(facts.hardware, "x86_64");
    EXPECT_FALSE(facts.timeZone.empty());
    EXPECT_GT(facts.uptimeSeconds, 0.0);
    EXPECT_GT(facts.memoryTotalBytes, 0u);
    EXPECT_LE(facts.memoryAvailableBytes, facts.memoryTotalBytes);
    EXPECT_EQ(facts.ownProcessId, ::GetCurrentProcessId());
    EXPECT_EQ(facts.ownProgram, "Win32BackendTest.exe");
    EXPECT_GE(facts.processCount, facts.largestProcesses.size());
    ASSERT_FALSE(facts.largestProcesses.empty());
    EXPECT_LE(facts.largestProcesses.size(), 3u);
    // The largest processes must come in descending order of resident bytes.
    for (std::size_t i = 1; i < facts.largestProcesses.size(); ++i)
        EXPECT_GE(facts.largestProcesses[i - 1].residentBytes, facts.largestProcesses[i].residentBytes);
}

TEST(Win32MachineFacts, TellTheSpaceOfTheVolumeHoldingAPath)
{
    win32test::TemporaryFolder folder;
    const std::string path = folder.path(L"not yet written.txt");
    platform::FileSystemSpace space;
    ASSERT_TRUE(platform::fileSystemSpace(path, space));
    // The mount point must be a leading part of the queried path, even though the file itself does
    // not exist yet.
    EXPECT_EQ(path.rfind(space.mountPoint, 0), 0u) << space.mountPoint;
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.freeBytes, space.totalBytes);
    EXPECT_FALSE(platform::fileSystemSpace("", space));
}

TEST(Win32Interrupt, TakesTheFirstCtrlCAsSigintWhileWatching)
{
    // The count is atomic because the console control handler may run on a thread other than the
    // test's.
    std::atomic<int> calls{0};
    std::string name;
    {
        const platform::InterruptWatch watch([&](const std::string& signalName) {
            name = signalName;
            ++calls;
        });
        ASSERT_TRUE(watch.watching());
        // While the first watch lives, a second one must refuse to watch.
        const platform::InterruptWatch second([](const std::string&) {});
        EXPECT_FALSE(second.watching()) << "one watch at a time";
        // Run without a console (as under ctest), the test makes one to send the event through.
        if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)
            && !(::AllocConsole() && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)))
            GTEST_SKIP() << "no console to send Ctrl+C through";
        // Waits up to 200 × 10 ms, two seconds in all, for the handler. A second Ctrl+C is then
        // sent and given 100 ms, so the final count of one shows that later events do not reach
        // the callback.
        for (int wait = 0; wait < 200 && calls == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // These checks run after both watches have been destroyed at the closing brace.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(name, "SIGINT");
}
