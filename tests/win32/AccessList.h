// The access list of a file or folder as a text, for tests of who may reach what the program
// writes: "protected" when nothing is inherited from the folder above, then each entry as
// "allow|deny <who> <what>", where <who> is "this user" for the process's own user and the
// security identifier otherwise and <what> is "full access" or the mask in hex; an entry that a
// folder passes on to what is made in it adds ", to what is made inside" (or names the one kind
// it goes to, and " (not to itself)" when it is only passed on), and one that came from the
// folder above adds " (inherited)". "no list" is a file anyone may reach; "unreadable" a failure.
#pragma once

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace win32test {

inline std::string sidText(PSID sid)
{
    char* text = nullptr;
    if (!::ConvertSidToStringSidA(sid, &text))
        return "?";
    std::string result = text;
    ::LocalFree(text);
    return result;
}

inline std::string processUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool found = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    return found ? sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid) : std::string();
}

inline std::string accessList(const std::wstring& path)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                                nullptr, &descriptor)
        != ERROR_SUCCESS)
        return "unreadable";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    std::string text;
    if (!list) {
        text = "no list";
    } else {
        if (control & SE_DACL_PROTECTED)
            text = "protected";
        const std::string me = processUserSid();
        for (WORD index = 0; index < list->AceCount; ++index) {
            void* entry = nullptr;
            if (!::GetAce(list, index, &entry)) {
                text += "; unreadable entry";
                continue;
            }
            const auto* header = static_cast<ACE_HEADER*>(entry);
            // Allowing and denying entries share their layout: mask, then the identifier.
            const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            std::string kind = header->AceType == ACCESS_ALLOWED_ACE_TYPE ? "allow"
                : header->AceType == ACCESS_DENIED_ACE_TYPE              ? "deny"
                                                                         : "type " + std::to_string(header->AceType);
            const std::string who = sidText(const_cast<DWORD*>(&allowed->SidStart));
            char mask[16];
            std::snprintf(mask, sizeof mask, "%lx", static_cast<unsigned long>(allowed->Mask));
            text += (text.empty() ? "" : "; ") + kind + " " + (who == me ? "this user" : who) + " "
                + (allowed->Mask == FILE_ALL_ACCESS ? std::string("full access") : mask);
            const BYTE passedOn = header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
            text += passedOn == (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) ? ", to what is made inside"
                : passedOn == OBJECT_INHERIT_ACE                             ? ", to files made inside"
                : passedOn == CONTAINER_INHERIT_ACE                          ? ", to folders made inside"
                                                                             : "";
            if (header->AceFlags & INHERIT_ONLY_ACE)
                text += " (not to itself)";
            if (header->AceFlags & INHERITED_ACE)
                text += " (inherited)";
        }
    }
    ::LocalFree(descriptor);
    return text;
}

// What accessList reads for a file or folder of its owner's alone. Wine keeps no access list of
// a file's own: it gives the file the Linux mode nearest to the list it is handed, and reads back
// a list made from that mode, with the system account's entry and unprotected, so there the
// file no other Linux user may reach reads back as those two entries.
inline std::string ownerOnlyAccess(bool folder, bool underWine)
{
    const std::string passedOn = folder ? ", to what is made inside" : "";
    return underWine ? "allow S-1-5-18 full access" + passedOn + "; allow this user full access" + passedOn
                     : "protected; allow this user full access" + passedOn;
}

} // namespace win32test
