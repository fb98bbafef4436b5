#include "engine/SecretMasking.h"

#include "engine/CollectionEngine.h"
#include "engine/FileSystemHelpers.h"
#include "platform/FileSystem.h"
#include "store/PackageStore.h"
#include "store/StoreFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t ReadOnlyAttribute = 0x1;

const std::array<std::string_view, 6> SecretWords = {"password", "passwd", "pwd", "secret", "token", "apikey"};

template <class C>
using Text = std::basic_string<C>;

template <class C>
Text<C> widen(std::string_view ascii)
{
    return Text<C>(ascii.begin(), ascii.end());
}

template <class C>
bool isAsciiAlnum(C c)
{
    return (c >= C('a') && c <= C('z')) || (c >= C('A') && c <= C('Z')) || (c >= C('0') && c <= C('9'));
}

// Letters, digits and the separators a key name may hold.
template <class C>
bool isKeyCharacter(C c)
{
    return isAsciiAlnum(c) || c == C('_') || c == C('-') || c == C('.') || c == C(' ');
}

template <class C>
bool isBlank(C c)
{
    return c == C(' ') || c == C('\t');
}

template <class C>
bool namesSecretKey(const Text<C>& key)
{
    std::string folded;
    for (const C c : key) {
        if (isAsciiAlnum(c))
            folded += static_cast<char>(c >= C('A') && c <= C('Z') ? c - C('A') + C('a') : c);
    }
    for (const std::string_view word : SecretWords) {
        if (folded.find(word) != std::string::npos)
            return true;
    }
    return false;
}

template <class C>
std::size_t skipBlanks(const Text<C>& line, std::size_t at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return at;
}

// The closing quote of the string whose opening quote is at open, backslash escapes skipped.
template <class C>
std::size_t closingQuote(const Text<C>& line, std::size_t open)
{
    for (std::size_t at = open + 1; at < line.size(); ++at) {
        if (line[at] == C('\\'))
            ++at;
        else if (line[at] == C('"'))
            return at;
    }
    return Text<C>::npos;
}

template <class C>
class Masker {
public:
    Text<C> run(const Text<C>& text)
    {
        Text<C> result;
        result.reserve(text.size());
        for (std::size_t begin = 0; begin < text.size();) {
            const std::size_t newline = text.find(C('\n'), begin);
            const std::size_t end = newline == Text<C>::npos ? text.size() : newline + 1;
            std::size_t contentEnd = newline == Text<C>::npos ? end : newline;
            if (contentEnd > begin && text[contentEnd - 1] == C('\r'))
                --contentEnd;
            Text<C> line = text.substr(begin, contentEnd - begin);
            const Text<C> lineEnd = text.substr(contentEnd, end - contentEnd);
            begin = end;

            if (m_inPrivateKey) {
                if (line.find(widen<C>("-----END ")) != Text<C>::npos
                    && line.find(widen<C>("PRIVATE KEY-----")) != Text<C>::npos) {
                    m_inPrivateKey = false;
                    result += line + lineEnd;
                }
                continue;
            }
            if (!lineEnd.empty() && line.find(widen<C>("-----BEGIN ")) != Text<C>::npos
                && line.find(widen<C>("PRIVATE KEY-----")) != Text<C>::npos) {
                m_inPrivateKey = true;
                ++m_items;
                result += line + lineEnd + m_mask + lineEnd;
                continue;
            }
            if (!maskQuotedKeys(line))
                maskLeadingKey(line);
            maskUrlPasswords(line);
            result += line + lineEnd;
        }
        return result;
    }

    std::size_t items() const { return m_items; }

private:
    void mask(Text<C>& line, std::size_t begin, std::size_t end)
    {
        if (end <= begin || line.compare(begin, end - begin, m_mask) == 0)
            return;
        line.replace(begin, end - begin, m_mask);
        ++m_items;
    }

    // "key": value and "key"="value" anywhere in the line; true when the line has such a key.
    bool maskQuotedKeys(Text<C>& line)
    {
        bool found = false;
        std::size_t at = 0;
        while ((at = line.find(C('"'), at)) != Text<C>::npos) {
            const std::size_t close = closingQuote(line, at);
            if (close == Text<C>::npos)
                break;
            const std::size_t separator = skipBlanks(line, close + 1);
            if (separator >= line.size() || (line[separator] != C(':') && line[separator] != C('='))) {
                at = close + 1;
                continue;
            }
            found = true;
            const bool secret = namesSecretKey(line.substr(at + 1, close - at - 1));
            const std::size_t value = skipBlanks(line, separator + 1);
            if (value < line.size() && line[value] == C('"')) {
                std::size_t valueEnd = closingQuote(line, value);
                if (valueEnd == Text<C>::npos)
                    valueEnd = line.size();
                if (secret) {
                    mask(line, value + 1, valueEnd);
                    valueEnd = std::min(closingQuote(line, value), line.size());
                }
                at = valueEnd + 1;
                continue;
            }
            if (secret && value < line.size() && line[value] != C('{') && line[value] != C('[')) {
                std::size_t valueEnd = line.find_first_of(widen<C>(",}]"), value);
                if (valueEnd == Text<C>::npos)
                    valueEnd = line.size();
                while (valueEnd > value && isBlank(line[valueEnd - 1]))
                    --valueEnd;
                mask(line, value, valueEnd);
            }
            at = value;
        }
        return found;
    }

    // key=value, export key=value and key: value at the start of the line.
    void maskLeadingKey(Text<C>& line)
    {
        std::size_t key = skipBlanks(line, 0);
        for (const std::string_view prefix : {std::string_view("export "), std::string_view("- ")}) {
            if (line.compare(key, prefix.size(), widen<C>(prefix)) == 0)
                key = skipBlanks(line, key + prefix.size());
        }
        std::size_t separator = key;
        while (separator < line.size() && isKeyCharacter(line[separator]))
            ++separator;
        if (separator == key || separator >= line.size())
            return;
        if (line[separator] == C(':')) {
            if (separator + 1 < line.size() && line[separator + 1] == C('/'))
                return;
        } else if (line[separator] != C('=')) {
            return;
        }
        if (!namesSecretKey(line.substr(key, separator - key)))
            return;
        std::size_t value = skipBlanks(line, separator + 1);
        std::size_t valueEnd = line.size();
        while (valueEnd > value && isBlank(line[valueEnd - 1]))
            --valueEnd;
        if (valueEnd - value >= 2 && (line[value] == C('"') || line[value] == C('\''))
            && line[valueEnd - 1] == line[value]) {
            ++value;
            --valueEnd;
        }
        mask(line, value, valueEnd);
    }

    // scheme://user:password@host
    void maskUrlPasswords(Text<C>& line)
    {
        const Text<C> schemeEnd = widen<C>("://");
        const Text<C> authorityEnd = widen<C>("/?#\"'<> \t\\");
        std::size_t at = 0;
        while ((at = line.find(schemeEnd, at)) != Text<C>::npos) {
            const std::size_t begin = at + schemeEnd.size();
            std::size_t end = line.find_first_of(authorityEnd, begin);
            if (end == Text<C>::npos)
                end = line.size();
            const std::size_t userEnd = end > begin ? line.rfind(C('@'), end - 1) : Text<C>::npos;
            if (userEnd != Text<C>::npos && userEnd >= begin) {
                const std::size_t colon = line.find(C(':'), begin);
                if (colon < userEnd) {
                    const std::size_t before = line.size();
                    mask(line, colon + 1, userEnd);
                    end = end + line.size() - before;
                }
            }
            at = end;
        }
    }

    const Text<C> m_mask = widen<C>(SecretMask);
    bool m_inPrivateKey = false;
    std::size_t m_items = 0;
};

std::string maskUtf16le(const std::string& bytes, std::size_t& items)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[at])
                                       | static_cast<unsigned char>(bytes[at + 1]) << 8);
    Masker<char16_t> masker;
    const std::u16string masked = masker.run(units);
    items = masker.items();
    if (items == 0)
        return bytes;
    std::string result;
    result.reserve(masked.size() * 2);
    for (const char16_t unit : masked) {
        result += static_cast<char>(unit & 0xFF);
        result += static_cast<char>(unit >> 8);
    }
    return result;
}

void maskFile(const PackageStore& store, CollectionRecord& record, const std::string& path, const std::string& name,
              const platform::FolderEntry& entry)
{
    std::string bytes;
    if (!platform::readFile(path, bytes)) {
        store.AppendLogLine("File '" + path + "' could not be read: its secrets are not masked", false);
        return;
    }
    std::size_t items = 0;
    const std::string masked = maskSecrets(bytes, items);
    if (items == 0)
        return;
    // A copy keeps its source's read-only bit, and a link is replaced by a file of its own
    // so that its target is never written.
    std::uint32_t attributes = 0;
    const bool known = platform::getFileAttributes(path, attributes);
    if (known && (attributes & ReadOnlyAttribute))
        platform::setFileAttributes(path, attributes & ~ReadOnlyAttribute);
    if (entry.info.kind == platform::EntryKind::LinkToRegularFile)
        platform::deleteFile(path);
    if (!platform::replaceFile(path, masked)) {
        platform::deleteFile(path);
        store.AppendLogLine("File '" + path + "' removed from the collection: its secrets could not be masked",
                            false);
        return;
    }
    if (known && (attributes & ReadOnlyAttribute))
        platform::setFileAttributes(path, attributes);
    record.noteMasked(name, items);
}

void maskFolder(const PackageStore& store, CollectionRecord& record, const std::string& folder,
                const std::string& relativeFolder)
{
    const auto unlisted = [&](const std::string& path) {
        store.AppendLogLine("Folder '" + path + "' could not be listed: its secrets are not masked", false);
    };
    const auto visit = [&](const std::string& path, const std::string& name, const platform::FolderEntry& entry) {
        if (entry.info.kind == platform::EntryKind::RegularFile
            || entry.info.kind == platform::EntryKind::LinkToRegularFile)
            maskFile(store, record, path, relativeFolder + name, entry);
        return true;
    };
    if (!walkFolderTree(folder, visit, unlisted))
        unlisted(folder);
}

} // namespace

bool namesSecret(const std::string& key)
{
    return namesSecretKey<char>(key);
}

std::string maskSecrets(const std::string& bytes, std::size_t& items)
{
    items = 0;
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return maskUtf16le(bytes, items);
    if (bytes.find('\0') != std::string::npos)
        return bytes;
    Masker<char> masker;
    std::string masked = masker.run(bytes);
    items = masker.items();
    return items == 0 ? bytes : masked;
}

void CollectionEngine::maskGatheredSecrets()
{
    std::string value;
    if (!store().ReadSetting(settingsPath, store::MaskSecretsKey, value) || value != "1")
        return;
    record.beginMasking();
    std::vector<platform::FolderEntry> entries;
    if (!platform::listFolder(workFolder, entries))
        return;
    for (const platform::FolderEntry& entry : entries) {
        if (entry.info.kind == platform::EntryKind::Folder)
            maskFolder(store(), record, workFolder + "\\" + entry.name, entry.name + "\\");
    }
    std::size_t items = 0;
    for (const MaskedFile& file : record.maskedFiles())
        items += file.items;
    store().AppendLogLine("Secrets masked: " + std::to_string(items) + " item(s) in "
                              + std::to_string(record.maskedFiles().size()) + " file(s)",
                          true);
}
