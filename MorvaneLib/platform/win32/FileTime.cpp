#include "platform/FileTime.h"

#include "platform/win32/WideText.h"

#include <string>
#include <windows.h>

namespace platform {

bool getLastWriteFileTime(std::string_view path, std::uint64_t& fileTime)
{
    std::wstring widePath;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!toWide(path, widePath) || !::GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &data))
        return false;
    fileTime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

} // namespace platform
