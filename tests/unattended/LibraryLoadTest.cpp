// Another program's view of the library: it loads it with dlopen, starts a collection with
// runFileCollection, follows it with getFileCollectionStatus and reads its outcome with
// getFileCollectionOutcome, with the real clock and the real pauses. This executable does not link the library, so the load is a fresh one.
#include "Morvane/MorvaneLibC.h"

#include "FtpTestServer.h"
#include "UnattendedStore.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <thread>

using namespace std::chrono_literals;

namespace {

using RunFileCollection = decltype(&::runFileCollection);
using GetFileCollectionStatus = decltype(&::getFileCollectionStatus);

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::tm localTime(std::time_t time)
{
    std::tm local{};
    ::localtime_r(&time, &local);
    return local;
}

std::tm localNow()
{
    return localTime(std::time(nullptr));
}

int secondOfDay(const std::tm& t)
{
    return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

// The run ID 83513 stands for 08:35:13.
int secondOfDay(uint32_t runId)
{
    return static_cast<int>(runId / 10000 * 3600 + runId / 100 % 100 * 60 + runId % 100);
}

std::string problemTimeOf(const std::tm& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d_%02d_%02d_%02d_%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
    return text;
}

// The problem time of the run with that ID, started on the day of the time given.
std::string problemTimeOf(const std::tm& day, uint32_t runId)
{
    std::tm t = day;
    t.tm_hour = static_cast<int>(runId / 10000);
    t.tm_min = static_cast<int>(runId / 100 % 100);
    return problemTimeOf(t);
}

class Library {
public:
    Library()
    {
        const auto path = testsupport::runtimeFolder() / "libMorvaneLib.so";
        loadedBefore = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            run = reinterpret_cast<RunFileCollection>(::dlsym(handle, "runFileCollection"));
            status = reinterpret_cast<GetFileCollectionStatus>(::dlsym(handle, "getFileCollectionStatus"));
            outcome = reinterpret_cast<getFileCollectionOutcomePointer>(::dlsym(handle, "getFileCollectionOutcome"));
        }
    }
    // Unloading waits for a run that is still going.
    ~Library()
    {
        if (handle)
            ::dlclose(handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loadedBefore = false;
    void* handle = nullptr;
    RunFileCollection run = nullptr;
    GetFileCollectionStatus status = nullptr;
    getFileCollectionOutcomePointer outcome = nullptr;
};

TEST(LibraryLoad, AProgramStartsARunAndFollowsItThroughTheStatusFile)
{
    testsupport::FtpTestServer server;
    std::filesystem::create_directories(server.root() / "incoming");
    testsupport::WorkingFolder folder;
    unattendedtest::writeStore(folder, {.ftpHost = server.address(), .registryRule = true});

    Library library;
    ASSERT_FALSE(library.loadedBefore);
    ASSERT_NE(library.handle, nullptr) << ::dlerror();
    ASSERT_NE(library.run, nullptr);
    ASSERT_NE(library.status, nullptr);
    ASSERT_NE(library.outcome, nullptr);

    const std::tm before = localNow();
    const uint32_t runId = library.run("It broke.");
    const std::tm after = localNow();

    // The ID is the time of day of the call, which returned after its 2 s pause.
    ASSERT_NE(runId, 0u);
    EXPECT_GE(secondOfDay(runId), secondOfDay(before));
    EXPECT_LE(secondOfDay(runId), secondOfDay(after));
    EXPECT_GE(secondOfDay(after) - secondOfDay(before), 2);

    // While the run holds its working folder, a second run of the same minute is refused and
    // writes no entry. The second call may fall in a later minute, whose folder is laid out
    // beforehand to stand for a run of that minute, so that the test never waits for the clock.
    const std::string outputFolder = std::string("Out/") + unattendedtest::MachineId + "_";
    const std::string workFolder = outputFolder + problemTimeOf(after, runId);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!folder.exists(workFolder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(folder.exists(workFolder));
    std::vector<std::string> staged;
    const std::time_t now = std::time(nullptr);
    for (const std::time_t minute : {now, now + 60}) {
        const std::string other = outputFolder + problemTimeOf(localTime(minute));
        if (other != workFolder && std::filesystem::create_directory(folder.path() / other))
            staged.push_back(other);
    }
    const std::string entriesBefore = folder.read("Morvane Package/morvaneStatus.ini");
    EXPECT_EQ(library.run("Again."), 0u);
    EXPECT_EQ(folder.read("Morvane Package/morvaneStatus.ini"), entriesBefore);
    for (const std::string& other : staged)
        std::filesystem::remove(folder.path() / other);

    // Followed to its end: every state before it is WORKING with a report of the run.
    const std::set<std::string> workingTexts = {"", "Running...", "Zip Files", "Send files to FTP server"};
    char text[255];
    int code = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        code = library.status(runId, text);
        if (code != 0)
            break;
        EXPECT_TRUE(workingTexts.count(text)) << text;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(code, 1);
    EXPECT_STREQ(text, "Completed.");
    EXPECT_FALSE(folder.exists(workFolder));
    EXPECT_TRUE(folder.exists(workFolder + ".zip"));

    EXPECT_EQ(library.status(runId + 1, text), 3);
    EXPECT_STREQ(text, "");

    // The outcome names the archive by its full path, the transfer and the files skipped.
    char archive[4096];
    char ftp[16];
    uint32_t skipped = 99;
    ASSERT_EQ(library.outcome(runId, archive, sizeof archive, ftp, sizeof ftp, &skipped), 1);
    std::string expected = "C:" + (std::filesystem::current_path() / (workFolder + ".zip")).string();
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(std::string(archive), expected);
    EXPECT_STREQ(ftp, "SENT");
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(bytesOf(server.root() / "incoming" / std::filesystem::path(workFolder + ".zip").filename()),
              bytesOf(folder.path() / (workFolder + ".zip")));

    // Too small a room gets the empty text, never a cut path; an unknown run leaves all alone.
    ASSERT_EQ(library.outcome(runId, archive, 8, ftp, 3, nullptr), 1);
    EXPECT_STREQ(archive, "");
    EXPECT_STREQ(ftp, "");
    std::strcpy(archive, "untouched");
    EXPECT_EQ(library.outcome(runId + 1, archive, sizeof archive, ftp, sizeof ftp, &skipped), 0);
    EXPECT_STREQ(archive, "untouched");
    EXPECT_EQ(skipped, 0u);
}

} // namespace
