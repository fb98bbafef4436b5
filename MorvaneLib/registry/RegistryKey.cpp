#include "registry/RegistryKey.h"

#include "registry/Hive.h"
#include "registry/TextEncoding.h"

struct RegistryKey::Open {
    std::shared_ptr<const registry::Hive> hive;
    registry::Hive::Key key = registry::Hive::noKey;

    const registry::HiveValue* namedValue(std::string_view valueName) const
    {
        return valueName.empty() ? nullptr : hive->findValue(key, valueName);
    }
};

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;

bool RegistryKey::open(RegistryHandle root, std::string_view subkeyPath)
{
    close();
    if (root == 0)
        return false;
    auto hive = std::make_shared<registry::Hive>(registry::Hive::load());
    const registry::Hive::Key rootKey = hive->root(root);
    if (rootKey == registry::Hive::noKey)
        return false;
    const registry::Hive::Key key = hive->findKey(rootKey, subkeyPath);
    if (key == registry::Hive::noKey)
        return false;
    m_open = std::make_unique<Open>(Open{std::move(hive), key});
    return true;
}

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
    const registry::HiveValue* value = m_open->namedValue(valueName);
    if (!value || value->type != regType::Sz)
        return false;
    text = registry::fromUtf16le(value->data);
    if (const std::size_t end = text.find('\0'); end != std::string::npos)
        text.resize(end);
    return true;
}

bool RegistryKey::readNumber(std::string_view valueName, std::int32_t& number) const
{
    const registry::HiveValue* value = m_open ? m_open->namedValue(valueName) : nullptr;
    if (!value || value->type != regType::Dword || value->data.size() != 4)
        return false;
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(value->data[i]);
    number = static_cast<std::int32_t>(bits);
    return true;
}

bool RegistryKey::enumKey(std::size_t index, std::string& name) const
{
    if (!m_open)
        return false;
    const auto& subkeys = m_open->hive->subkeys(m_open->key);
    if (index >= subkeys.size())
        return false;
    name = m_open->hive->name(subkeys[index]);
    return true;
}

bool RegistryKey::enumValue(std::size_t index, RegistryValueInfo& value) const
{
    if (!m_open)
        return false;
    const auto& values = m_open->hive->values(m_open->key);
    if (index >= values.size())
        return false;
    value = RegistryValueInfo{values[index].name, values[index].type, values[index].data};
    return true;
}
