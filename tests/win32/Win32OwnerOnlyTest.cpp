/*
 * These tests check that files, lock files and folders made by the platform carry an access list
 * for their owner alone, even inside a folder that grants everyone full access and passes it on to
 * new entries. The OpenFolder fixture makes that open folder together with an existing file and
 * folder inside it. It confirms that both inherited the entry for everyone before a test runs. The
 * first test makes each kind of entry through the platform and compares the text of its access
 * list with the expected owner-only form, whose text depends on whether the tests run under Wine.
 * The second test checks what ordinary creation inside a private folder inherits.
 */
#include "platform/BinaryFile.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"

#include "AccessList.h"
#include "UnderWine.h"
#include "Win32TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <windows.h>
#include <sddl.h>

using win32test::accessList;
using win32test::TemporaryFolder;

namespace {

std::string ownerOnlyFile()
{
    // The first argument picks the folder form (true, as in ownerOnlyFolder) or the file form; the
    // second picks the Wine form.
    return win32test::ownerOnlyAccess(false, testsupport::underWine());
}

std::string ownerOnlyFolder()
{
    return win32test::ownerOnlyAccess(true, testsupport::underWine());
}

// A folder that everyone may reach and that passes that on to what is made in it, as a shared
// folder of logs may be: what the platform makes here must not take its access from it.
class OpenFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        PSECURITY_DESCRIPTOR open = nullptr;
        // The SDDL grants everyone (WD) full file access (FA), inherited by objects and containers
        // (OICI); P keeps the folder from inheriting its parent's entries.
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                           &open, nullptr));
        const std::wstring shared = folder.file(L"shared");
        const bool set = ::CreateDirectoryW(shared.c_str(), nullptr)
            && ::SetFileSecurityW(shared.c_str(), DACL_SECURITY_INFORMATION, open);
        ::LocalFree(open);
        ASSERT_TRUE(set);
        // Existing entries are made before the platform touches them, so the test covers replacing
        // access that was inherited earlier.
        ASSERT_TRUE(::CreateDirectoryW(file(L"existing folder").c_str(), nullptr));
        const HANDLE existing = ::CreateFileW(file(L"existing.zip").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(existing, INVALID_HANDLE_VALUE);
        ::CloseHandle(existing);
        // S-1-1-0 is the well-known SID of Everyone; its allow entry proves that both entries took
        // the open access.
        for (const wchar_t* name : {L"existing.zip", L"existing folder"})
            ASSERT_NE(accessList(file(name)).find("allow S-1-1-0 "), std::string::npos)
                << "everyone may reach what is made here with the default access";
    }

    // Going through folder.file registers each path, so TemporaryFolder removes it, in reverse
    // order of registration, when the test ends.
    std::wstring file(const std::wstring& name) { return folder.file(L"shared\\" + name); }
    std::string path(const std::wstring& name) { return win32test::utf8(file(name)); }

    TemporaryFolder folder;
};

TEST_F(OpenFolder, WhatThePlatformKeepsFromOthersIsItsOwnersAlone)
{
    // The lock is declared outside the cases so it stays held while the access list of its file is
    // read.
    platform::FileLock lock;
    const struct {
        const wchar_t* name;
        std::function<bool(const std::string& path)> make;
        std::string access;
    } cases[] = {
        {L"new.zip", [](const std::string& path) { return platform::BinaryFile().createForWriting(path); },
         ownerOnlyFile()},
        {L"existing.zip", [](const std::string& path) { return platform::BinaryFile().createForWriting(path); },
         ownerOnlyFile()},
        {L"status.lock", [&](const std::string& path) { return lock.lock(path); }, ownerOnlyFile()},
        {L"work folder", [](const std::string& path) { return platform::createPrivateFolder(path); }, ownerOnlyFolder()},
        {L"existing folder", [](const std::string& path) { return platform::createPrivateFolder(path); },
         ownerOnlyFolder()},
    };
    for (const auto& c : cases) {
        const std::string path = this->path(c.name);
        SCOPED_TRACE(path);
        ASSERT_TRUE(c.make(path));
        EXPECT_EQ(accessList(win32test::wide(path)), c.access);
    }
}

TEST_F(OpenFolder, WhatIsMadeInAPrivateFolderTakesItsOwnerOnlyAccess)
{
    if (testsupport::underWine())
        GTEST_SKIP() << "Wine gives what is made in a folder the access of its Linux mode, not the folder's entries";
    ASSERT_TRUE(platform::createPrivateFolder(path(L"work")));
    // Made with no security attributes, so the Logs folder's access comes only from what the
    // private folder passes on.
    ASSERT_TRUE(::CreateDirectoryW(file(L"work\\Logs").c_str(), nullptr));
    const HANDLE copy = ::CreateFileW(file(L"work\\Logs\\app.log").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(copy, INVALID_HANDLE_VALUE);
    ::CloseHandle(copy);

    // Only inherited entries for this user remain; the open folder's entry for everyone did not
    // pass through the private folder.
    EXPECT_EQ(accessList(file(L"work\\Logs")), "allow this user full access, to what is made inside (inherited)");
    EXPECT_EQ(accessList(file(L"work\\Logs\\app.log")), "allow this user full access (inherited)");
}

} // namespace
