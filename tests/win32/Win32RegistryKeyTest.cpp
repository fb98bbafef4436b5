/*
 * These tests check RegistryKey against a key of its own under HKEY_CURRENT_USER\Software, named
 * with the process id. TestKey clears any leftover tree, creates the key, writes values and
 * subkeys through the Win32 API, and deletes the whole tree when destroyed. Its storePath gives
 * the same path in UTF-8 and in capitals, which shows that lookups ignore letter case. The tests
 * cover which roots open, reading text and numbers only of the right type, and listing subkeys and
 * values with their raw bytes.
 */
#include "registry/RegistryKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// A key of its own below HKEY_CURRENT_USER\Software, deleted with everything below it.
class TestKey {
public:
    // Deleting first means a key left behind by an earlier run with the same process id cannot
    // affect this one.
    TestKey() : m_path(L"Software\\MorvaneTest-" + std::to_wstring(::GetCurrentProcessId()))
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        m_key = create(m_path);
    }
    ~TestKey()
    {
        ::RegCloseKey(m_key);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    HKEY create(const std::wstring& path)
    {
        HKEY key = nullptr;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        return key;
    }
    // The handle is closed at once; only the subkey's existence matters.
    void addSubkey(const std::wstring& name) { ::RegCloseKey(create(m_path + L"\\" + name)); }
    // For strings, callers pass sizeof the literal, so the size includes the wide terminator.
    void set(const wchar_t* name, DWORD type, const void* data, std::size_t size)
    {
        ::RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    }
    // The path in UTF-8 as the store writes it, in another letter case.
    std::string storePath() const
    {
        return "SOFTWARE\\MORVANETEST-" + std::to_string(::GetCurrentProcessId());
    }

private:
    std::wstring m_path;
    HKEY m_key = nullptr;
};

// The array holds "Café", a NUL, "after" and the terminator, 11 wide characters or 22 bytes in
// all, so readers can show where the text is cut.
const wchar_t cafe[] = L"Caf\u00E9\u0000after";

} // namespace

TEST(Win32RegistryKey, OpensOnlyTheFiveRootsAndExistingKeysCaseBlind)
{
    TestKey test;
    RegistryKey key;
    // A root handle of 0 is none of the five roots.
    EXPECT_FALSE(key.open(0, "Software"));
    EXPECT_FALSE(key.open(0x80000004, "")); // the performance data root is none of the five
    EXPECT_FALSE(key.open(rootHandle::CurrentUser, test.storePath() + "\\Missing"));
    EXPECT_FALSE(key.isOpen());
    EXPECT_TRUE(key.open(rootHandle::CurrentUser, test.storePath()));
    EXPECT_TRUE(key.isOpen());
    // An empty path opens the root itself, even while a key is already open.
    EXPECT_TRUE(key.open(rootHandle::CurrentUser, ""));
    EXPECT_TRUE(key.close());
    // The second close finds nothing open.
    EXPECT_FALSE(key.close());
}

TEST(Win32RegistryKey, ReadsTextCutAtItsNulAndNumbersOfTheirTypeOnly)
{
    TestKey test;
    test.set(L"Name", REG_SZ, cafe, sizeof cafe);
    test.set(L"Caf\u00E9", REG_SZ, L"named in UTF-8", sizeof L"named in UTF-8");
    test.set(L"Expand", REG_EXPAND_SZ, L"%TEMP%", sizeof L"%TEMP%");
    // Read as a signed 32-bit number, 0xFFFFFFFE is -2.
    const DWORD number = 0xFFFFFFFE;
    test.set(L"Number", REG_DWORD, &number, sizeof number);
    // A null name sets the key's default value, whose name is the empty string.
    test.set(nullptr, REG_SZ, L"default", sizeof L"default");

    RegistryKey key;
    ASSERT_TRUE(key.open(rootHandle::CurrentUser, test.storePath()));
    std::string text = "old";
    // The name is given in lower case, and the text stops at the embedded NUL.
    EXPECT_TRUE(key.readText("name", text));
    EXPECT_EQ(text, "Caf\xC3\xA9");
    EXPECT_TRUE(key.readText("Caf\xC3\xA9", text));
    EXPECT_EQ(text, "named in UTF-8");
    std::int32_t read = 0;
    EXPECT_TRUE(key.readNumber("NUMBER", read));
    EXPECT_EQ(read, -2);

    struct Refused {
        const char* name;
    };
    // Expand is REG_EXPAND_SZ, Number is a DWORD, Missing does not exist, and the empty name is
    // refused even though the default value holds text.
    for (const Refused& c : {Refused{"Expand"}, Refused{"Number"}, Refused{"Missing"}, Refused{""}}) {
        SCOPED_TRACE(c.name);
        text = "old";
        EXPECT_FALSE(key.readText(c.name, text));
        // Each refusal clears the text instead of leaving "old".
        EXPECT_EQ(text, "");
    }
    EXPECT_FALSE(key.readNumber("Name", read));
    // A failed readNumber leaves the earlier -2 in place.
    EXPECT_EQ(read, -2);
}

TEST(Win32RegistryKey, EnumeratesEverySubkeyAndValueWithTheirBytes)
{
    TestKey test;
    test.addSubkey(L"Beta");
    test.addSubkey(L"\u00C4lpha");
    test.set(L"Name", REG_SZ, cafe, sizeof cafe);
    const unsigned char binary[] = {0, 1, 0xFF};
    test.set(L"Binary", REG_BINARY, binary, sizeof binary);
    // The wide "d" with its terminator is the four bytes 'd', 0, 0, 0.
    test.set(nullptr, REG_SZ, L"d", sizeof L"d");

    RegistryKey key;
    ASSERT_TRUE(key.open(rootHandle::CurrentUser, test.storePath()));
    std::vector<std::string> subkeys;
    std::string name;
    // Enumeration stops at the first index that fails; the order is not fixed, so the names are
    // sorted before comparing.
    for (std::size_t i = 0; key.enumKey(i, name); ++i)
        subkeys.push_back(name);
    std::sort(subkeys.begin(), subkeys.end());
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Beta", "\xC3\x84lpha"}));

    std::vector<RegistryValueInfo> values;
    RegistryValueInfo value;
    for (std::size_t i = 0; key.enumValue(i, value); ++i)
        values.push_back(value);
    // Sorted by name, the values come in the order "", "Binary", "Name".
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, "");
    EXPECT_EQ(values[0].type, regType::Sz);
    EXPECT_EQ(values[0].data, std::string("d\0\0\0", 4));
    EXPECT_EQ(values[1].name, "Binary");
    EXPECT_EQ(values[1].type, regType::Binary);
    EXPECT_EQ(values[1].data, std::string("\0\1\xFF", 3));
    EXPECT_EQ(values[2].name, "Name");
    // The raw data keeps the embedded NUL and "after", unlike readText.
    EXPECT_EQ(values[2].data, std::string(reinterpret_cast<const char*>(cafe), sizeof cafe));

    // Indexes equal to the counts, 2 subkeys and 3 values, are one past the end.
    EXPECT_FALSE(key.enumKey(2, name));
    EXPECT_FALSE(key.enumValue(3, value));
}
