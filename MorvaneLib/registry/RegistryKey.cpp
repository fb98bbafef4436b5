#include "registry/RegistryKey.h"

#include "registry/Hive.h"
#include "registry/TextEncoding.h"

struct RegistryKey::Open {
    std::shared_ptr<const registry::Hive> hive;
    registry::Hive::Key key = registry::Hive::noKey;
};

void RegistryKey::CloseOpen::operator()(Open* open) const
{
    delete open;
}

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
    m_open.reset(new Open{std::move(hive), key});
    return true;
}

bool RegistryKey::namedValue(std::string_view valueName, std::uint32_t& type, std::string& data) const
{
    if (!m_open || valueName.empty())
        return false;
    const registry::HiveValue* value = m_open->hive->findValue(m_open->key, valueName);
    if (!value)
        return false;
    type = value->type;
    data = value->data;
    return true;
}

bool RegistryKey::textOf(const std::string& data, std::string& text)
{
    text = registry::fromUtf16le(data);
    if (const std::size_t end = text.find('\0'); end != std::string::npos)
        text.resize(end);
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
