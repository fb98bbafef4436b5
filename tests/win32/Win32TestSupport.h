// Helpers of the Windows back-end's tests: a temporary folder and path conversions.
#pragma once

#include "platform/win32/WideText.h"

#include <string>
#include <vector>
#include <windows.h>

namespace win32test {

inline std::wstring wide(const std::string& utf8)
{
    std::wstring text;
    platform::toWide(utf8, text);
    return text;
}

inline std::string utf8(const std::wstring& wide)
{
    std::string text;
    platform::toUtf8(wide, text);
    return text;
}

// A fresh folder below the temporary folder, its name beyond ASCII; removed with the files and
// folders named through it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        wchar_t base[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, base);
        m_path = std::wstring(base) + L"morvane-\u00E9-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TemporaryFolder()
    {
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
            ::SetFileAttributesW(entry->c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!::DeleteFileW(entry->c_str()))
                ::RemoveDirectoryW(entry->c_str());
        }
        ::RemoveDirectoryW(m_path.c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::wstring file(const std::wstring& name)
    {
        m_entries.push_back(m_path + L"\\" + name);
        return m_entries.back();
    }
    std::string path(const std::wstring& name) { return utf8(file(name)); }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_entries;
};

} // namespace win32test
