/*
 * Lists running processes from a tool-help snapshot as process IDs paired with UTF-8 executable
 * names, and drops any entry whose name fails to convert.
 */
#include "platform/ProcessList.h"

#include "platform/win32/WideText.h"

#include <windows.h>
#include <tlhelp32.h>

namespace platform {

// The tool-help snapshot names each process by its executable's file name ("Morvane.exe").
bool listProcesses(std::vector<ProcessInfo>& processes)
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    std::vector<ProcessInfo> found;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        ProcessInfo process;
        process.processId = entry.th32ProcessID;
        if (toUtf8(entry.szExeFile, process.executableName))
            found.push_back(std::move(process));
    }
    // The walk ended normally only if the last step ran out of entries. Any other error leaves the
    // caller's vector as it was.
    const bool listed = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::CloseHandle(snapshot);
    if (listed)
        processes = std::move(found);
    return listed;
}

} // namespace platform
