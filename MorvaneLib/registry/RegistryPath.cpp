// Registry paths in text form: root recognition, the short form used in file names, and the key
// and value checks over the hive.
#include "registry/RegistryPath.h"

#include "registry/RegistryKey.h"
#include "registry/RegistryRoot.h"
#include "registry/TextEncoding.h"
#include "text/PlainText.h"

#include <type_traits>

static_assert(std::is_same_v<RegistryHandle, unsigned int>, "root handles pass as unsigned int");

namespace registry {
namespace {

constexpr std::size_t abbreviatedPathLimit = 245;
constexpr std::size_t valuePathLimit = 999;

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool holdsDoubledBackslash(const std::string& path) { return path.find("\\\\") != std::string::npos; }

// The first step of the key and value checks: the root is recognised and "root\" removed
// wherever it occurs, which leaves the sub-key path. Returns whether the root was known.
bool splitRoot(std::string& path, std::string& rootPrefix, RegistryHandle& handle)
{
    handle = 0;
    const bool known = parseRegistryRoot(path, rootPrefix, handle);
    rootPrefix += '\\';
    replaceAll(path, rootPrefix, "");
    return known && rootPrefix != "\\";
}

} // namespace

bool parseRegistryRoot(std::string& path, std::string& root, unsigned int& handle)
{
    root = plaintext::asciiUpper(path);
    const RegistryRoot* match = nullptr;
    for (const RegistryRoot& candidate : registryRoots) {
        if (root.starts_with(candidate.longName)) {
            match = &candidate;
            break;
        }
    }
    if (match) {
        root = match->longName;
        handle = match->handle;
    } else if (!root.empty()) {
        return false;
    }
    const std::size_t separator = path.find('\\');
    path = separator == std::string::npos ? root : root + path.substr(separator);
    return true;
}

bool abbreviateRegistryPath(const std::string& path, std::string& output)
{
    output = path;
    const std::string upper = plaintext::asciiUpper(path);
    const RegistryRoot* match = nullptr;
    for (const RegistryRoot& candidate : registryRoots) {
        if (upper.starts_with(candidate.longName)) {
            match = &candidate;
            break;
        }
    }
    if (!match)
        return path.empty();
    replaceAll(output, match->longName, match->shortName);
    output.resize(prefixWithoutSplit(output, abbreviatedPathLimit));
    if (!output.empty() && output.back() == '\\')
        output.pop_back();
    return true;
}

bool checkRegistryPath(std::string& path)
{
    std::string rootPrefix;
    RegistryHandle handle = 0;
    splitRoot(path, rootPrefix, handle);
    RegistryKey key;
    if (!key.open(handle, path))
        return true;
    path = rootPrefix + path;
    return !holdsDoubledBackslash(path);
}

bool readRegistryValue(std::string& path, std::string& output, bool valueOnly)
{
    const std::string fullPath = path.substr(0, prefixWithoutSplit(path, valuePathLimit));
    std::string subkeyPath = path;
    std::string rootPrefix;
    RegistryHandle handle = 0;
    if (!splitRoot(subkeyPath, rootPrefix, handle))
        return false;

    RegistryKey key;
    if (!valueOnly && key.open(handle, subkeyPath)) {
        path = rootPrefix + subkeyPath;
        return !holdsDoubledBackslash(path);
    }

    const std::size_t lastSeparator = fullPath.rfind('\\');
    const std::string valueName = lastSeparator == std::string::npos ? fullPath : fullPath.substr(lastSeparator + 1);
    const std::size_t keyEnd = subkeyPath.rfind('\\');
    const std::string keyPath = keyEnd == std::string::npos ? subkeyPath : subkeyPath.substr(0, keyEnd);

    bool found = false;
    if (key.open(handle, keyPath)) {
        found = key.readText(valueName, output);
        if (!found) {
            std::int32_t number = 0;
            found = key.readNumber(valueName, number);
            output = found ? std::to_string(number) : std::string();
        }
    }
    path = rootPrefix + subkeyPath;
    return found;
}

} // namespace registry
