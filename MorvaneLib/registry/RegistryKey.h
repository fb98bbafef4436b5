// RegistryKey: one open key of the registry, with reading and enumeration of its values and
// sub-keys.
//
// On Linux the registry is the hive file: opening reads it afresh and holds what it found for
// that key until the key is closed, opened again or destroyed, as a key handle would. On Windows
// the key is a handle of the system's registry, with names and texts in UTF-8 here. Every
// operation returns true on success; outputs are left as they were on failure unless said
// otherwise.
#pragma once

#include "registry/RegistryRoot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One value of a key as enumeration reports it.
struct RegistryValueInfo {
    std::string name;               // empty for the default value
    std::uint32_t type = regType::None;  // regType::Sz, regType::Dword, ...
    std::string data;               // the bytes the registry holds; text kinds in UTF-16LE
};

class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens the key at the sub-key path below a root handle (the root itself for an empty
    // path), closing the key held before. Fails at once for handle 0.
    bool open(RegistryHandle root, std::string_view subkeyPath);
    // Only when a key is held.
    bool close();
    bool isOpen() const { return m_open != nullptr; }

    // A regType::Sz value as text, cut at its first NUL. The output is emptied first once a key is
    // held. The default value has no name to read it by.
    bool readText(std::string_view valueName, std::string& text) const;
    // A regType::Dword value of four bytes.
    bool readNumber(std::string_view valueName, std::int32_t& number) const;

    // The name of the sub-key at that index in the registry's order (file order for the hive); false past the last one.
    bool enumKey(std::size_t index, std::string& name) const;
    // The value at that index in the registry's order (file order for the hive), the default value included; false past the
    // last one.
    bool enumValue(std::size_t index, RegistryValueInfo& value) const;

private:
    // What the platform holds for an open key, and how it lets go of it.
    struct Open;
    struct CloseOpen {
        void operator()(Open* open) const;
    };
    // The type and bytes of a named value of the open key; the default value has no name.
    bool namedValue(std::string_view valueName, std::uint32_t& type, std::string& data) const;
    // The text of a regType::Sz value's bytes, cut at its first NUL.
    static bool textOf(const std::string& data, std::string& text);

    std::unique_ptr<Open, CloseOpen> m_open;
};
