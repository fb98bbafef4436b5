// The parts of RegistryKey that are the same over the hive file and over the system's registry:
// making and closing a key, and reading typed values from the bytes each back-end finds.
#include "registry/RegistryKey.h"

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;

bool RegistryKey::close()
{
    if (!m_open)
        return false;
    m_open.reset();
    return true;
}

bool RegistryKey::readText(std::string_view valueName, std::string& text) const
{
    if (!m_open)
        return false;
    text.clear();
    std::uint32_t type = regType::None;
    std::string data;
    return namedValue(valueName, type, data) && type == regType::Sz && textOf(data, text);
}

bool RegistryKey::readNumber(std::string_view valueName, std::int32_t& number) const
{
    std::uint32_t type = regType::None;
    std::string data;
    if (!namedValue(valueName, type, data) || type != regType::Dword || data.size() != 4)
        return false;
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(data[i]);
    number = static_cast<std::int32_t>(bits);
    return true;
}
