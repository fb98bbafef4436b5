#include "platform/Document.h"

#include "platform/win32/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace platform {

bool openDocument(std::string_view windowsPath)
{
    std::wstring document;
    if (windowsPath.empty() || !toWide(windowsPath, document))
        return false;
    // No error box of the shell's own: a failure is the caller's to report.
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    open.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    open.lpVerb = L"open";
    open.lpFile = document.c_str();
    open.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&open) != FALSE;
}

} // namespace platform
