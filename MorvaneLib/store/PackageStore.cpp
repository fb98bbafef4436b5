#include "store/PackageStore.h"

#include "store/StoreFormat.h"

#include "platform/FileSystem.h"
#include "platform/Profile.h"
#include "text/PlainText.h"

#include <string_view>

namespace {

using store::numberedKey;

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string storePath(const std::string& name)
{
    return std::string(PackageStore::StoreFolder) + name;
}

std::string readValue(const char* section, const std::string& key, const std::string& file, std::size_t size)
{
    std::string value;
    platform::readProfileString(section, key, file, value, size);
    return value;
}

// The files of the store folder (folders are never store files); false when it cannot be listed.
bool storeFiles(std::vector<std::string>& names)
{
    std::vector<platform::FolderEntry> entries;
    if (!platform::listFolder(PackageStore::StoreFolder, entries))
        return false;
    names.clear();
    for (const platform::FolderEntry& entry : entries) {
        if (entry.info.kind != platform::EntryKind::Folder)
            names.push_back(entry.name);
    }
    return true;
}

// Whether the file name begins with the prefix and ends in the store's extension, letters
// compared without regard to case.
bool isIniNamed(const std::string& name, const std::string& prefix)
{
    const std::string lower = plaintext::asciiLower(name);
    return startsWith(lower, plaintext::asciiLower(prefix)) && endsWith(lower, plaintext::asciiLower(store::StoreFileExtension));
}

bool isCurrentPackageFile(const std::string& name)
{
    return isIniNamed(name, store::CurrentPackagePrefix);
}

// The names of the packages whose files carry the prefix, in listing order. A name that could
// not be told apart in a star list (or that no package could have) is no package.
bool packageNames(const PackageStore& store, const std::string& prefix, std::vector<std::string>& packages)
{
    std::vector<std::string> names;
    if (!storeFiles(names))
        return false;
    packages.clear();
    const std::size_t extension = std::string_view(store::StoreFileExtension).size();
    for (const std::string& name : names) {
        if (!isIniNamed(name, prefix))
            continue;
        const std::string package = name.substr(prefix.size(), name.size() - prefix.size() - extension);
        std::string offending;
        if (store.CheckNameCharacters(package, true, offending))
            packages.push_back(package);
    }
    return true;
}

// The current settings text cut off at its selection, as ClearSelection leaves it.
std::string withoutSelection(const std::string& file)
{
    std::string text;
    if (platform::readFile(file, text)) {
        const auto section = text.find(store::sectionHeader(store::SelectionSection));
        if (section != std::string::npos)
            text.resize(section);
    }
    return trimmed(text) + "\r\n\r\n";
}

// Where the star list holds the name as one of its entries, or npos. A name that only ends
// another entry ("ab" in "cab*") is not there.
std::size_t selectionEntry(const std::string& starList, const std::string& name)
{
    const std::string entry = name + "*";
    for (std::size_t at = starList.find(entry); at != std::string::npos; at = starList.find(entry, at + 1)) {
        if (at == 0 || starList[at - 1] == '*')
            return at;
    }
    return std::string::npos;
}

std::string withSelectionEntries(std::string text, const std::vector<std::string>& names, int first)
{
    for (const std::string& name : names)
        text = platform::withProfileValue(text, store::SelectionSection, numberedKey(first++, store::SelectionNameKey), name);
    return text;
}

} // namespace

std::string PackageStore::CurrentSettingsPath(std::string& path) const
{
    path = storePath(store::CurrentSettingsName);
    return path;
}

std::string PackageStore::CurrentSettingsPath() const
{
    return storePath(store::CurrentSettingsName);
}

std::string PackageStore::DefaultSettingsPath() const
{
    return storePath(store::DefaultSettingsName);
}

std::string PackageStore::DefaultPackagePath(const std::string& name) const
{
    return storePath(store::DefaultPackagePrefix + name + store::StoreFileExtension);
}

std::string PackageStore::CurrentPackagePath(const std::string& name) const
{
    return storePath(store::CurrentPackagePrefix + name + store::StoreFileExtension);
}

bool PackageStore::ReadSetting(const std::string& file, const std::string& key, std::string& value) const
{
    value.clear();
    value = readValue(store::ConfigurationSection, key, file, 4000);
    return !value.empty();
}

bool PackageStore::ReadFileRule(int number, const std::string& file, std::string& text) const
{
    const std::string filenum = readValue(store::FilesSection, numberedKey(number, store::FilenumKey), file, 4);
    if (filenum.empty())
        return false;
    const std::string recursive = readValue(store::FilesSection, numberedKey(number, store::RecursiveKey), file, 2);
    const std::string directory = readValue(store::FilesSection, numberedKey(number, store::DirectoryKey), file, 2000);
    const std::string format = readValue(store::FilesSection, numberedKey(number, store::FileFormatKey), file, 60);
    text = filenum + "," + recursive + "," + directory + "," + format;
    return true;
}

bool PackageStore::ReadFileRuleLocation(int number, const std::string& file, std::string& text) const
{
    if (readValue(store::FilesSection, numberedKey(number, store::FilenumKey), file, 4).empty())
        return false;
    const std::string directory = readValue(store::FilesSection, numberedKey(number, store::DirectoryKey), file, 2000);
    const std::string format = readValue(store::FilesSection, numberedKey(number, store::FileFormatKey), file, 60);
    text = directory + "," + format;
    return true;
}

bool PackageStore::ReadRegistryRule(int number, const std::string& file, std::string& keyPath) const
{
    std::string value = readValue(store::RegistrySection, numberedKey(number, store::KeyPathKey), file, 1000);
    if (value.empty())
        return false;
    keyPath = std::move(value);
    return true;
}

bool PackageStore::ReadSelectionEntry(int number, const std::string& file, std::string& name) const
{
    const std::string value = readValue(store::SelectionSection, numberedKey(number, store::SelectionNameKey), file, 120);
    if (value.empty())
        return false;
    name = value + "*";
    return true;
}

bool PackageStore::ReadSelection(const std::string& file, std::string& list, int& count) const
{
    std::string entries;
    std::string entry;
    count = 0;
    while (ReadSelectionEntry(count, file, entry)) {
        entries += entry;
        ++count;
    }
    if (count > 0)
        list = std::move(entries);
    return true;
}

int PackageStore::ListCurrentPackages(std::string& list) const
{
    std::vector<std::string> packages;
    if (!packageNames(*this, store::CurrentPackagePrefix, packages) || packages.empty())
        return 0;
    std::string joined;
    for (const std::string& package : packages)
        joined += package + "*";
    list = std::move(joined);
    return static_cast<int>(packages.size());
}

int PackageStore::ListCurrentPackageNames(std::string& list) const
{
    std::vector<std::string> packages;
    if (!packageNames(*this, store::CurrentPackagePrefix, packages))
        return 0;
    std::string joined;
    for (const std::string& package : packages)
        joined += (joined.empty() ? "" : ",") + package;
    list = std::move(joined);
    return static_cast<int>(packages.size());
}

bool PackageStore::ListCurrentPackageNames(std::vector<std::string>& names) const
{
    return packageNames(*this, store::CurrentPackagePrefix, names);
}

bool PackageStore::ListDefaultPackageNames(std::vector<std::string>& names) const
{
    return packageNames(*this, store::DefaultPackagePrefix, names);
}

void PackageStore::PrepareCurrentCopies() const
{
    std::vector<std::string> names;
    if (!storeFiles(names))
        return;
    if (platform::pathExists(CurrentSettingsPath())) {
        for (const std::string& name : names) {
            if (isIniNamed(name, store::CurrentCopyPrefix))
                platform::setFileAttributes(storePath(name), fileAttribute::Normal);
        }
        return;
    }
    if (platform::copyFile(DefaultSettingsPath(), CurrentSettingsPath()))
        platform::setFileAttributes(CurrentSettingsPath(), fileAttribute::Normal);
    for (const std::string& name : names) {
        if (!isIniNamed(name, store::DefaultPackagePrefix))
            continue;
        const std::string copy = storePath(store::CurrentCopyPrefix + name);
        if (platform::copyFile(storePath(name), copy))
            platform::setFileAttributes(copy, fileAttribute::Normal);
    }
}

bool PackageStore::RestoreAllDefaults() const
{
    std::vector<std::string> names;
    if (!storeFiles(names))
        return false;
    bool done = true;
    for (const std::string& name : names) {
        if (isCurrentPackageFile(name))
            done = platform::deleteFile(storePath(name)) && done;
    }
    for (const std::string& name : names) {
        if (isIniNamed(name, store::DefaultPackagePrefix))
            done = platform::copyFile(storePath(name), storePath(store::CurrentCopyPrefix + name)) && done;
    }
    return platform::copyFile(DefaultSettingsPath(), CurrentSettingsPath()) && done;
}

void PackageStore::SplitAtMarker(const std::string& file, const std::string& marker, std::string& before,
                                 std::string& after) const
{
    std::string text;
    if (!platform::readFile(file, text) || text.empty())
        return;
    const auto found = text.find(marker);
    if (found == std::string::npos) {
        before = std::move(text);
        return;
    }
    before = text.substr(0, found);
    after = text.substr(found);
}

bool PackageStore::RestorePackageSection(const std::string& name, int which) const
{
    if (name.empty() || (which != 0 && which != 1))
        return false;
    const std::string marker = store::sectionHeader(store::RegistrySection);
    std::string currentFiles, currentRegistry, defaultFiles, defaultRegistry;
    SplitAtMarker(CurrentPackagePath(name), marker, currentFiles, currentRegistry);
    SplitAtMarker(DefaultPackagePath(name), marker, defaultFiles, defaultRegistry);
    const std::string content = which == 0 ? trimmed(defaultFiles) + "\n" + trimmed(currentRegistry)
                                           : trimmed(currentFiles) + "\n" + trimmed(defaultRegistry);
    return platform::replaceFile(CurrentPackagePath(name), content);
}

bool PackageStore::RestoreDefaultPackage(const std::string& name) const
{
    return platform::copyFile(DefaultPackagePath(name),
                              storePath(store::RestoredPackagePrefix + name + store::StoreFileExtension));
}

bool PackageStore::CreateCurrentPackage(const std::string& name) const
{
    return platform::replaceFile(CurrentPackagePath(name), {});
}

bool PackageStore::WritePackage(const Package& package) const
{
    // Section FILES comes as the profile writer makes it after the four empty lines.
    std::string text = "\r\n\r\n\r\n\r\n";
    int number = 0;
    for (const FileRule& rule : package.FileRules) {
        text = platform::withProfileValue(text, store::FilesSection, numberedKey(number, store::FilenumKey), rule.Filenum);
        text = platform::withProfileValue(text, store::FilesSection, numberedKey(number, store::DirectoryKey), rule.Directory);
        text = platform::withProfileValue(text, store::FilesSection, numberedKey(number, store::FileFormatKey),
                                          rule.FileFormat);
        text = platform::withProfileValue(text, store::FilesSection, numberedKey(number, store::RecursiveKey),
                                          rule.Recursive);
        ++number;
    }
    text += "\r\n\r\n\r\n" + store::sectionHeader(store::RegistrySection) + "\r\n";
    number = 0;
    for (const RegistryRule& rule : package.RegistryRules)
        text = platform::withProfileValue(text, store::RegistrySection, numberedKey(number++, store::KeyPathKey), rule.KeyPath);
    return platform::replaceFile(CurrentPackagePath(package.Name), text);
}

bool PackageStore::DeleteCurrentPackage(const std::string& name) const
{
    const std::string file = CurrentPackagePath(name);
    return platform::deleteFile(file) || !platform::pathExists(file);
}

bool PackageStore::WriteSetting(const std::string& file, const std::string& key, const std::string& value) const
{
    return platform::writeProfileString(store::ConfigurationSection, key, value, file);
}

bool PackageStore::ClearSelection() const
{
    return WriteSelection({});
}

bool PackageStore::WriteSelection(const std::vector<std::string>& names) const
{
    const std::string file = CurrentSettingsPath();
    return platform::replaceFile(file, withSelectionEntries(withoutSelection(file), names, 0));
}

bool PackageStore::AppendToSelection(const std::vector<std::string>& names) const
{
    if (names.empty())
        return true;
    const std::string file = CurrentSettingsPath();
    std::string text;
    if (platform::pathExists(file) && !platform::readFile(file, text))
        return false;
    std::string list;
    int count = 0;
    ReadSelection(file, list, count);
    return platform::replaceFile(file, withSelectionEntries(text, names, count));
}

bool PackageStore::RemoveFromSelection(const std::string& name) const
{
    const std::string file = CurrentSettingsPath();
    // Clearing would create the file, and a settings file without settings makes the next run
    // ask for a machine ID instead of restoring the defaults.
    if (!platform::pathExists(file))
        return true;
    std::string list;
    int count = 0;
    ReadSelection(file, list, count);

    if (const std::size_t at = selectionEntry(list, name); at != std::string::npos)
        list.erase(at, name.size() + 1);
    std::vector<std::string> remaining;
    std::string field;
    for (int i = 0; i < count; ++i) {
        if (!GetField(list, i, '*', field).empty())
            remaining.push_back(field);
    }
    return WriteSelection(remaining);
}

bool PackageStore::SelectionHolds(const std::string& starList, const std::string& name) const
{
    return selectionEntry(starList, name) != std::string::npos;
}
