// The five registry roots the system knows, their short names and predefined handles, and the
// value types of the registry: the platform's numbers under names of our own, so that a file
// can include this beside <windows.h>.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A registry key handle. The predefined handles stand for the roots; 0 is no key.
using RegistryHandle = std::uint32_t;

namespace rootHandle {
constexpr RegistryHandle ClassesRoot = 0x80000000;
constexpr RegistryHandle CurrentUser = 0x80000001;
constexpr RegistryHandle LocalMachine = 0x80000002;
constexpr RegistryHandle Users = 0x80000003;
constexpr RegistryHandle CurrentConfig = 0x80000005;
} // namespace rootHandle

namespace regType {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t Sz = 1;
constexpr std::uint32_t ExpandSz = 2;
constexpr std::uint32_t Binary = 3;
constexpr std::uint32_t Dword = 4;
constexpr std::uint32_t DwordBigEndian = 5;
constexpr std::uint32_t Link = 6;
constexpr std::uint32_t MultiSz = 7;
constexpr std::uint32_t ResourceList = 8;
constexpr std::uint32_t FullResourceDescriptor = 9;
constexpr std::uint32_t ResourceRequirementsList = 10;
constexpr std::uint32_t Qword = 11;
} // namespace regType

struct RegistryRoot {
    std::string_view longName;
    std::string_view shortName;
    RegistryHandle handle;
};

// In the order in which paths are tested against them.
inline constexpr std::array<RegistryRoot, 5> registryRoots{{
    {"HKEY_CLASSES_ROOT", "HKCR", rootHandle::ClassesRoot},
    {"HKEY_CURRENT_USER", "HKCU", rootHandle::CurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", rootHandle::LocalMachine},
    {"HKEY_USERS", "HKU", rootHandle::Users},
    {"HKEY_CURRENT_CONFIG", "HKCC", rootHandle::CurrentConfig},
}};
