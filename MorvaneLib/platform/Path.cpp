/*
 * Translates Windows path texts into Linux paths by splitting them into components and resolving
 * each one case-blind against its folder, and turns Linux paths back into "C:\" texts.
 * ExactNamesBelow adds a folder to a process-wide list, guarded by a mutex; components below that
 * folder are copied as written. ResolutionCache counts nested scopes per thread, and while one is
 * open toLinuxPath starts from the parent folder of its last fully resolved path.
 */
#include "platform/Path.h"

#include "platform/FolderNames.h"
#include "text/PlainText.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// lstat does not follow a symbolic link, so a link whose target is missing still counts as an
// existing entry.
bool entryExists(const std::string& linuxPath)
{
    struct stat status;
    return ::lstat(linuxPath.c_str(), &status) == 0;
}

// A component and where it ends in the text it was split from.
struct Component {
    std::string name;
    std::size_t end = 0;
};

// Example: "a\b/" gives {"a", 1} and {"b", 3}, each end being the index of the separator after the
// name. Runs of separators yield no empty names, and the loop goes one past the end so that the
// last name is added.
std::vector<Component> componentsOf(std::string_view text)
{
    std::vector<Component> components;
    std::string current;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !isSeparator(text[at])) {
            current += text[at];
            continue;
        }
        if (!current.empty())
            components.push_back({std::move(current), at});
        current.clear();
    }
    return components;
}

// Folders whose names are taken as written: the Windows text of each, without a trailing
// separator, and its Linux path.
struct ExactFolder {
    std::string windows;
    std::string linux;
};

std::mutex& exactFoldersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<ExactFolder>& exactFolders()
{
    // The vector is allocated once and never deleted, so it is never destroyed and stays usable by
    // ExactNamesBelow destructors however late they run.
    static std::vector<ExactFolder>* const folders = new std::vector<ExactFolder>;
    return *folders;
}

// The registered folder that holds the path, as the length of its Windows text and its Linux path.
bool exactFolderOf(std::string_view windowsPath, std::size_t& prefixLength, std::string& linuxFolder)
{
    std::lock_guard lock(exactFoldersMutex());
    for (const ExactFolder& folder : exactFolders()) {
        const std::size_t length = folder.windows.size();
        if (windowsPath.size() >= length && sameNameIgnoringCase(windowsPath.substr(0, length), folder.windows)
            && (windowsPath.size() == length || isSeparator(windowsPath[length]))) {
            prefixLength = length;
            linuxFolder = folder.linux;
            return true;
        }
    }
    return false;
}

struct ResolvedFolder {
    std::string windows; // the path text up to a component's end
    std::string linux;
};

thread_local int cacheScopes = 0;
thread_local ResolvedFolder lastResolved;

std::string withoutTrailingSeparators(std::string_view text)
{
    // At least one character is kept: "C:\run\\" becomes "C:\run", "C:\" becomes "C:" and "\"
    // stays "\".
    while (text.size() > 1 && isSeparator(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

ExactNamesBelow::ExactNamesBelow(std::string_view windowsFolder)
    : m_windowsFolder(withoutTrailingSeparators(windowsFolder))
{
    std::string linux;
    // Translation runs before the lock is taken because toLinuxPath locks the same non-recursive
    // mutex in exactFolderOf. A folder with no Linux path is not registered.
    if (!toLinuxPath(m_windowsFolder, linux))
        return;
    std::lock_guard lock(exactFoldersMutex());
    exactFolders().push_back({m_windowsFolder, linux});
}

ExactNamesBelow::~ExactNamesBelow()
{
    std::lock_guard lock(exactFoldersMutex());
    auto& folders = exactFolders();
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        if (it->windows == m_windowsFolder) {
            folders.erase(it);
            break;
        }
    }
}

// Only the first scope on a thread is outermost, and only its end clears lastResolved.
ResolutionCache::ResolutionCache() : m_outermost(cacheScopes++ == 0) {}

ResolutionCache::~ResolutionCache()
{
    --cacheScopes;
    if (m_outermost)
        lastResolved = {};
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return plaintext::equalIgnoringAsciiCase(a, b);
}

bool fileNameMayHold(char c)
{
    return c != '/' && c != '\0';
}

bool readFolderNames(const std::string& linuxFolder, std::vector<std::string>& names,
                     std::vector<std::string>* unnamable)
{
    DIR* folder = ::opendir(linuxFolder.empty() ? "." : linuxFolder.c_str());
    return folder && readFolderNames(folder, names, unnamable);
}

bool readFolderNames(DIR* folder, std::vector<std::string>& names, std::vector<std::string>* unnamable)
{
    std::vector<std::string> found;
    std::vector<std::string> withBackslash;
    // readdir returns null both at the end and on an error, so errno is cleared first and read
    // before closedir can change it.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (name.find('\\') != std::string_view::npos) {
            if (unnamable)
                withBackslash.emplace_back(name);
            continue;
        }
        found.emplace_back(name);
    }
    const bool complete = errno == 0;
    ::closedir(folder);
    if (!complete)
        return false;
    std::sort(found.begin(), found.end(), comesBeforeInListing);
    names = std::move(found);
    if (unnamable) {
        std::sort(withBackslash.begin(), withBackslash.end(), comesBeforeInListing);
        *unnamable = std::move(withBackslash);
    }
    return true;
}

bool findNameIgnoringCase(const std::string& linuxFolder, std::string_view name, std::string& match)
{
    DIR* folder = ::opendir(linuxFolder.empty() ? "." : linuxFolder.c_str());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view candidate = entry->d_name;
        // Every entry is scanned and the earliest in listing order wins, so of "LOG" and "Log" the
        // same one is chosen whatever order readdir gives.
        if (!sameNameIgnoringCase(candidate, name) || candidate.find('\\') != std::string_view::npos)
            continue;
        if (!found || comesBeforeInListing(candidate, match))
            match = candidate;
        found = true;
    }
    ::closedir(folder);
    return found;
}

bool toLinuxPath(std::string_view windowsPath, std::string& linuxPath)
{
    if (windowsPath.empty())
        return false;
    if (windowsPath.size() >= 2 && isSeparator(windowsPath[0]) && isSeparator(windowsPath[1]))
        return false; // a network name

    std::string_view rest = windowsPath;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (plaintext::asciiUpper(rest[0]) != 'C')
            return false;
        rest.remove_prefix(2);
    }
    // "C:x" is relative to the current folder of drive C:, which is the working directory.
    const bool absolute = !rest.empty() && isSeparator(rest[0]);
    const bool trailingSeparator = !rest.empty() && isSeparator(rest.back());

    std::string result = absolute ? "/" : "";
    bool resolving = true;
    std::size_t start = 0; // where the components still to resolve begin in rest
    std::size_t exactLength = 0;
    std::string known;
    // Resolution starts from a registered exact folder, else from the cached parent when the text
    // continues it case-sensitively up to a separator, else from "/" or, for a relative text, from
    // the working directory.
    if (exactFolderOf(windowsPath, exactLength, known)) {
        result = std::move(known);
        // The prefix length becomes an index in rest: for "C:\run\a" under the registered
        // "C:\run", 6 minus the two characters of "C:" gives 4, leaving "\a".
        start = exactLength - (windowsPath.size() - rest.size());
        resolving = false;
    } else if (cacheScopes > 0 && !lastResolved.windows.empty() && windowsPath.starts_with(lastResolved.windows)
               && (windowsPath.size() == lastResolved.windows.size()
                   || isSeparator(windowsPath[lastResolved.windows.size()]))) {
        result = lastResolved.linux;
        start = lastResolved.windows.size() - (windowsPath.size() - rest.size());
    }

    const std::vector<Component> components = componentsOf(rest.substr(start));
    bool allFound = resolving;
    std::size_t lastEnd = 0;
    std::string lastLinux = result;
    std::size_t parentEnd = 0;
    std::string parentLinux;
    for (const Component& part : components) {
        const std::string& component = part.name;
        if (component == ".")
            continue;
        const std::string folder = result;
        if (!result.empty() && result.back() != '/')
            result += '/';
        if (component == ".." || !resolving) {
            result += component;
            allFound = false;
            continue;
        }
        // The exact spelling is tried first, and the folder scan runs only when it is missing;
        // folder is the path before "/" was added, which is empty for a relative start.
        if (entryExists(result + component)) {
            result += component;
        } else if (std::string match; findNameIgnoringCase(folder, component, match)) {
            result += match;
        } else {
            // A component that matches nothing stops resolution, so it and every later component
            // are appended as given.
            result += component;
            resolving = false;
            allFound = false;
            continue;
        }
        parentEnd = lastEnd;
        parentLinux = std::move(lastLinux);
        lastEnd = part.end;
        lastLinux = result;
    }
    // The folder holding the last component is the one the next path most likely shares.
    const std::size_t offset = windowsPath.size() - rest.size() + start;
    // Trace: "C:\Var\Log\x" with every component found gives parentEnd 8 in "\Var\Log\x" and
    // offset 2. The cache then keeps "C:\Var\Log" with its Linux path, and a later "C:\Var\Log\y"
    // resolves only "y".
    if (cacheScopes > 0 && allFound && offset + parentEnd > 0 && !parentLinux.empty())
        lastResolved = {std::string(windowsPath.substr(0, offset + parentEnd)), std::move(parentLinux)};
    if (result.empty())
        result = ".";
    if (trailingSeparator && result.back() != '/')
        result += '/';
    linuxPath = std::move(result);
    return true;
}

bool toLinuxEntryPath(std::string_view windowsPath, std::string& linuxPath)
{
    if (!toLinuxPath(windowsPath, linuxPath))
        return false;
    while (linuxPath.size() > 1 && linuxPath.back() == '/')
        linuxPath.pop_back();
    return true;
}

bool toWindowsPath(std::string_view linuxPath, std::string& windowsPath)
{
    std::string full;
    if (linuxPath.empty() || linuxPath[0] != '/') {
        std::vector<char> buffer(4096);
        // getcwd fails with ERANGE when the buffer is too small, so the buffer is doubled until
        // the path fits; any other error fails the call.
        while (!::getcwd(buffer.data(), buffer.size())) {
            if (errno != ERANGE)
                return false;
            buffer.resize(buffer.size() * 2);
        }
        full = buffer.data();
        full += '/';
    }
    full += linuxPath;

    std::vector<std::string> components;
    std::string current;
    for (size_t i = 0; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != '/') {
            current += full[i];
            continue;
        }
        // ".." drops the previous component and stays at the root when none is left, while "." and
        // empty runs are skipped: "/home/ann/../bob/" gives "C:\home\bob", and "/" gives "C:\".
        if (current == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!current.empty() && current != ".") {
            if (current.find('\\') != std::string::npos)
                return false;
            components.push_back(current);
        }
        current.clear();
    }

    std::string result = "C:\\";
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            result += '\\';
        result += components[i];
    }
    windowsPath = std::move(result);
    return true;
}

} // namespace platform
