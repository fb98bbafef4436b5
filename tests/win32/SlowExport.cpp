// Stands in for the export program in the registry capture tests, with its command line
// ("/e /s file key"): after half a second it writes "exported" to the file, unless
// MORVANE_EXPORT_WRITES is "0", when it ends with 1 having written nothing.
#include <windows.h>
#include <shellapi.h>

int main()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments || count != 5)
        return 2;
    ::Sleep(500);
    wchar_t writes[2] = {};
    if (::GetEnvironmentVariableW(L"MORVANE_EXPORT_WRITES", writes, 2) == 1 && writes[0] == L'0')
        return 1;
    const HANDLE file = ::CreateFileW(arguments[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const BOOL done = ::WriteFile(file, "exported", 8, &written, nullptr);
    ::CloseHandle(file);
    return done && written == 8 ? 0 : 3;
}
