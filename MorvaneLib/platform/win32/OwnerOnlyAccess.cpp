#include "platform/win32/OwnerOnlyAccess.h"

#include <string>
#include <vector>
#include <sddl.h>

namespace platform {
namespace {

// The security identifier of the user the process runs as, as a text.
bool processUser(std::wstring& sid)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t* text = nullptr;
    const bool found = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
    ::CloseHandle(token);
    if (found)
        sid = text;
    ::LocalFree(text);
    return found;
}

} // namespace

OwnerOnlyAccess::OwnerOnlyAccess(Kind kind)
{
    std::wstring user;
    if (!processUser(user))
        return;
    const std::wstring text = std::wstring(kind == Kind::Folder ? L"D:P(A;OICI;FA;;;" : L"D:P(A;;FA;;;") + user + L")";
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &m_descriptor, nullptr))
        m_descriptor = nullptr;
    m_attributes.nLength = sizeof m_attributes;
    m_attributes.lpSecurityDescriptor = m_descriptor;
    m_attributes.bInheritHandle = FALSE;
}

OwnerOnlyAccess::~OwnerOnlyAccess()
{
    ::LocalFree(m_descriptor);
}

// The descriptor's own control carries the protection. SetSecurityInfo would take it as a flag
// instead, but Wine reports success there and leaves the file as it was.
bool OwnerOnlyAccess::applyTo(HANDLE handle) const
{
    return valid() && ::SetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, m_descriptor);
}

} // namespace platform
