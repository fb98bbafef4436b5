// The registry keys of registry/RegistryKey.h over the system's registry.
#include "registry/RegistryKey.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <vector>
#include <windows.h>

namespace {

// The five roots the system knows; any other handle opens nothing.
HKEY systemRoot(RegistryHandle root)
{
    // Only these handles are turned into an HKEY; any other value gives nullptr, which open treats
    // as failure.
    const RegistryHandle known[] = {rootHandle::ClassesRoot, rootHandle::CurrentUser, rootHandle::LocalMachine,
                                    rootHandle::Users, rootHandle::CurrentConfig};
    if (std::find(std::begin(known), std::end(known), root) == std::end(known))
        return nullptr;
    // The predefined handles are these numbers, sign-extended.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

// A value's type and bytes; the loop covers a value that grows between the two queries.
bool queryValue(HKEY key, const std::wstring& name, DWORD& type, std::string& data)
{
    DWORD size = 0;
    // The first call passes no buffer and only learns the size, and the type with it.
    LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        data.resize(size);
        DWORD got = size;
        status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.data()), &got);
        if (status == ERROR_SUCCESS) {
            data.resize(got);
            return true;
        }
        // On ERROR_MORE_DATA, got holds the size now needed. The buffer also grows by at least 256
        // bytes per round: size 100 and got 120 give 356. Any other failure, such as the value
        // being deleted meanwhile, ends the loop and returns false.
        size = std::max<DWORD>(got, size + 256);
    }
    return false;
}

} // namespace

// Owns the open HKEY; the CloseOpen deleter destroys it, and the destructor closes the key, when
// m_open is reset or the RegistryKey goes away.
struct RegistryKey::Open {
    HKEY key = nullptr;

    ~Open() { ::RegCloseKey(key); }
};

void RegistryKey::CloseOpen::operator()(Open* open) const
{
    delete open;
}

bool RegistryKey::open(RegistryHandle root, std::string_view subkeyPath)
{
    // Any key already held is closed first, so a failed open leaves the object closed rather than
    // still on its old key.
    close();
    const HKEY rootKey = systemRoot(root);
    std::wstring path;
    if (!rootKey || !platform::toWide(subkeyPath, path))
        return false;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(rootKey, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    m_open.reset(new Open{key});
    return true;
}

bool RegistryKey::namedValue(std::string_view valueName, std::uint32_t& type, std::string& data) const
{
    std::wstring name;
    DWORD found = REG_NONE;
    // An empty value name is refused here, so the default value cannot be read through this
    // method.
    if (!m_open || valueName.empty() || !platform::toWide(valueName, name) || !queryValue(m_open->key, name, found, data))
        return false;
    // type is written only when the whole query succeeded; data may already be resized on failure.
    type = found;
    return true;
}

bool RegistryKey::textOf(const std::string& data, std::string& text)
{
    // The bytes are read as UTF-16 units and an odd trailing byte is dropped. The text is cut at
    // the first NUL, so the bytes a,0,b,0,0,0,0,0 give "ab".
    std::wstring wide(data.size() / 2, L'\0');
    std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(wide.size() * 2),
              reinterpret_cast<char*>(wide.data()));
    if (const std::size_t end = wide.find(L'\0'); end != std::wstring::npos)
        wide.resize(end);
    return platform::toUtf8(wide, text);
}

bool RegistryKey::enumKey(std::size_t index, std::string& name) const
{
    // Key names are at most 255 characters.
    wchar_t buffer[256];
    // The length is in characters and includes room for the terminator. On success it holds the
    // name's length without the terminator.
    DWORD length = 256;
    // An index above MAXDWORD would be cut short by the cast, so it fails instead. Indexes past
    // the last sub-key fail through the call.
    if (!m_open || index > MAXDWORD
        || ::RegEnumKeyExW(m_open->key, static_cast<DWORD>(index), buffer, &length, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
        return false;
    return platform::toUtf8(std::wstring_view(buffer, length), name);
}

bool RegistryKey::enumValue(std::size_t index, RegistryValueInfo& value) const
{
    DWORD nameLength = 0;
    DWORD dataSize = 0;
    // The key's longest value name and largest data size set buffers big enough for any one value
    // at this moment.
    if (!m_open || index > MAXDWORD
        || ::RegQueryInfoKeyW(m_open->key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nameLength,
                              &dataSize, nullptr, nullptr)
            != ERROR_SUCCESS)
        return false;
    // The longest-name count excludes the terminator, hence the extra character.
    std::wstring name(nameLength + 1, L'\0');
    std::string data(dataSize, '\0');
    DWORD type = REG_NONE;
    DWORD gotName = nameLength + 1;
    DWORD gotData = dataSize;
    if (::RegEnumValueW(m_open->key, static_cast<DWORD>(index), name.data(), &gotName, nullptr, &type,
                        reinterpret_cast<BYTE*>(data.data()), &gotData)
        != ERROR_SUCCESS)
        return false;
    RegistryValueInfo found;
    if (!platform::toUtf8(std::wstring_view(name.data(), gotName), found.name))
        return false;
    found.type = type;
    data.resize(gotData);
    found.data = std::move(data);
    // The caller's value is replaced only after every step has succeeded.
    value = std::move(found);
    return true;
}
