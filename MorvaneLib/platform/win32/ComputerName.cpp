#include "platform/ComputerName.h"

#include "platform/win32/WideText.h"
#include "text/PlainText.h"

#include <windows.h>

namespace platform {

std::string computerName()
{
    // The DNS host name keeps the spelling the machine was given; the NetBIOS name is upper case.
    wchar_t buffer[256] = {};
    DWORD length = sizeof buffer / sizeof buffer[0];
    std::string name;
    if (!::GetComputerNameExW(ComputerNameDnsHostname, buffer, &length) || !toUtf8(std::wstring_view(buffer, length), name))
        name.clear();
    name.resize(name.find('.') == std::string::npos ? name.size() : name.find('.'));
    name.resize(plaintext::utf8CutLength(name, 255));
    return name.empty() ? std::string("localhost") : name;
}

} // namespace platform
