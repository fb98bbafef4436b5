/*
 * On Windows detects Wine by looking for one of its own exports in the loaded ntdll and asks Wine
 * to map a path to its Linux name; on other platforms both functions report no Wine.
 */
#include "UnderWine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

#ifdef _WIN32

bool underWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string linuxPathUnderWine(const std::filesystem::path& path)
{
    using Mapping = char*(__cdecl*)(const wchar_t*);
    const auto mapping = reinterpret_cast<Mapping>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Outside Wine kernel32 has no such export, so the result is empty there.
    if (!mapping)
        return {};
    char* linux = mapping(path.wstring().c_str());
    if (!linux)
        return {};
    std::string result = linux;
    ::HeapFree(::GetProcessHeap(), 0, linux);
    return result;
}

#else

bool underWine()
{
    return false;
}

std::string linuxPathUnderWine(const std::filesystem::path&)
{
    return {};
}

#endif

} // namespace testsupport
