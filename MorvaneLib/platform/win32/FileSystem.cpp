/*
 * Implements the platform file-system calls on Win32: each free function turns its UTF-8 path into
 * a system path with systemPath, then works on it through the Handle guard and the helpers of the
 * anonymous namespace. Whole-file writes and copies go through a temporary created beside the
 * target, and only once the new bytes are complete does a rename or ReplaceFileW touch the target;
 * rewriteInPlace and appendToFile write the open file directly instead. Link checks compare the
 * owners and the final paths of opened handles. FolderTreeWalk keeps a stack of levels, each an
 * absolute prefixed path plus the volume serial and file index of the folder it opened, and each
 * of its operations acts on one name within the current level.
 */
#include "platform/FileSystem.h"

#include "platform/FolderNames.h"
#include "platform/FolderTree.h"
#include "platform/Path.h"
#include "platform/RewriteTemporaries.h"
#include "platform/win32/OwnerOnlyAccess.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace platform {
namespace {

// Owns at most one handle and closes it when destroyed; both INVALID_HANDLE_VALUE and null count
// as holding nothing. Copying is deleted so a handle is never closed twice.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    bool close()
    {
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        // Returns true when nothing was held, so closing twice is harmless; only a failing
        // CloseHandle gives false, which callers use to catch write errors that surface at close.
        return handle == INVALID_HANDLE_VALUE || handle == nullptr || ::CloseHandle(handle) != FALSE;
    }
    void reset(HANDLE handle)
    {
        // The previous handle's close result is dropped.
        close();
        m_handle = handle;
    }
    // Gives up ownership without closing; whoever takes the returned handle must close it.
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

private:
    HANDLE m_handle;
};

// Full sharing lets these opens coexist with other readers, writers and deleters of the same file.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path of the system's: separators as "\" and, where the text is longer than the classic
// limit, the absolute path with the "\\?\" prefix, which reaches as deep as the file system does.
bool systemPath(std::string_view path, std::wstring& wide)
{
    std::string text;
    if (!toLinuxPath(path, text) || !toWide(text, wide))
        return false;
    // Trailing separators are dropped except one after a drive colon: "C:\dir\\" becomes "C:\dir",
    // while "C:\" stays, as a bare "C:" names the drive's current folder. A lone "\" is kept by
    // the size test.
    while (wide.size() > 1 && wide.back() == L'\\' && wide[wide.size() - 2] != L':')
        wide.pop_back();
    // Short paths, and paths already carrying the prefix, go to the system as they are, relative
    // or not.
    if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\"))
        return true;
    // The buffer is the input's length plus MAX_PATH so that the absolute form of a relative path
    // fits; a result of zero, or one that does not fit, fails instead of retrying.
    std::wstring absolute(wide.size() + MAX_PATH, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(absolute.size()), absolute.data(), nullptr);
    if (length == 0 || length >= absolute.size())
        return false;
    absolute.resize(length);
    // A UNC path "\\server\share\x" becomes "\\?\UNC\server\share\x"; a drive path "C:\x" becomes
    // "\\?\C:\x".
    wide = absolute.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + absolute.substr(2) : L"\\\\?\\" + absolute;
    return true;
}

std::wstring childOf(const std::wstring& folder, const std::wstring& name)
{
    // Avoids doubling the separator when the folder already ends in one, as "C:\" does.
    return folder.ends_with(L'\\') ? folder + name : folder + L'\\' + name;
}

std::wstring folderOf(const std::wstring& path)
{
    const auto separator = path.rfind(L'\\');
    // A path with no separator is taken as an entry of the working folder.
    if (separator == std::wstring::npos)
        return L".";
    // "C:\x" is in "C:\", not in "C:".
    if (separator > 0 && path[separator - 1] == L':')
        return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::time_t unixSeconds(const FILETIME& time)
{
    constexpr std::int64_t secondsFrom1601To1970 = 11644473600;
    const auto intervals = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    // FILETIME counts 100-nanosecond intervals since 1601: dividing by ten million gives seconds,
    // and subtracting the seconds from 1601 to 1970 gives Unix time. The division truncates, so
    // fractions of a second are dropped.
    return static_cast<std::time_t>(intervals / 10000000 - secondsFrom1601To1970);
}

FileInfo infoFrom(DWORD attributes, const FILETIME& written, DWORD sizeHigh, DWORD sizeLow, EntryKind kind)
{
    FileInfo info;
    info.kind = kind;
    info.modified = unixSeconds(written);
    // Only the read-only bit of the attributes is kept; the size is joined from its two 32-bit
    // halves.
    info.size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return info;
}

// What a link leads to, when that is a regular file.
bool linkTargetInfo(const std::wstring& path, FileInfo& info)
{
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows the link, so the handle and the facts
    // below are the target's; backup semantics lets a folder target open so that its attribute can
    // reject it.
    Handle target(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION facts{};
    // A target that is missing, a device, a pipe or a folder gives false and leaves info
    // untouched.
    if (!target.valid() || ::GetFileType(target.get()) != FILE_TYPE_DISK
        || !::GetFileInformationByHandle(target.get(), &facts) || (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    info = infoFrom(facts.dwFileAttributes, facts.ftLastWriteTime, facts.nFileSizeHigh, facts.nFileSizeLow,
                    EntryKind::LinkToRegularFile);
    return true;
}

// A folder, a file or a link (any reparse point) to either, the link's target looked at for files.
FileInfo infoFromFacts(const std::wstring& path, DWORD attributes, const FILETIME& written, DWORD sizeHigh, DWORD sizeLow)
{
    // Reparse points are tested first because a link to a folder also carries the directory bit: a
    // folder link is always Other, and a file link is LinkToRegularFile only when its target opens
    // as a regular file, taking the target's size and time.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FileInfo info;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && linkTargetInfo(path, info))
            return info;
        // For a dangling link, or one to a non-file, the facts reported are the link's own.
        return infoFrom(attributes, written, sizeHigh, sizeLow, EntryKind::Other);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return infoFrom(attributes, written, sizeHigh, sizeLow, EntryKind::Folder);
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return infoFrom(attributes, written, sizeHigh, sizeLow, EntryKind::Other);
    return infoFrom(attributes, written, sizeHigh, sizeLow, EntryKind::RegularFile);
}

bool infoOf(const std::wstring& path, FileInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A path that cannot be queried fails and leaves info as it was.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    info = infoFromFacts(path, data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow);
    return true;
}

DWORD attributesOf(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str());
}

bool exists(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(DWORD attributes)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit is only read once the query
    // is known to have succeeded.
    return exists(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The entries of a folder in listing order, with what the listing says of each.
bool listEntries(const std::wstring& folder, std::vector<FolderEntry>& entries)
{
    WIN32_FIND_DATAW found{};
    // FindExInfoBasic skips the short alternate names, which nothing here uses.
    const HANDLE search = ::FindFirstFileExW(childOf(folder, L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    std::vector<FolderEntry> listed;
    do {
        const std::wstring_view name = found.cFileName;
        FolderEntry entry;
        // The "." and ".." entries, and any name that does not convert to UTF-8, are skipped
        // instead of failing the listing.
        if (name == L"." || name == L".." || !toUtf8(name, entry.name))
            continue;
        // Each entry's facts come from the listing itself; only a link's target is opened
        // separately, through infoFromFacts.
        entry.info = infoFromFacts(childOf(folder, found.cFileName), found.dwFileAttributes, found.ftLastWriteTime,
                                   found.nFileSizeHigh, found.nFileSizeLow);
        listed.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    // The loop ends when FindNextFileW fails, so the listing is complete only if it failed for
    // having no more names; any other error drops everything gathered.
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    if (!complete)
        return false;
    // Sorting by comesBeforeInListing gives callers one order whatever order the system returned.
    std::sort(listed.begin(), listed.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return comesBeforeInListing(a.name, b.name); });
    // entries is replaced only on success, so a failure leaves the caller's vector as it was.
    entries = std::move(listed);
    return true;
}

// The path under which an existing file is spelled, so that a rename over it keeps that spelling.
std::wstring existingSpelling(const std::wstring& path)
{
    WIN32_FIND_DATAW found{};
    // A name search on the full path finds the entry itself, whose cFileName carries the spelling
    // stored on disk: "C:\Dir\readme.txt" stored as "ReadMe.txt" gives "C:\Dir\ReadMe.txt".
    const HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    // When nothing is found the path is returned as given, so a new file keeps the spelling it was
    // asked for.
    if (search == INVALID_HANDLE_VALUE)
        return path;
    ::FindClose(search);
    return childOf(folderOf(path), found.cFileName);
}

std::string systemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, and the address of the
    // pointer is passed cast as the buffer; LocalFree below releases it, and freeing null is
    // harmless.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && toUtf8(std::wstring_view(text, length), message)) {
        // Trailing line breaks, spaces and full stops are trimmed so the message reads well after
        // "reading: ".
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '
                                    || message.back() == '.'))
            message.pop_back();
    }
    ::LocalFree(text);
    // A code with no text, or text that does not convert, is reported as "system error" followed
    // by the number.
    return message.empty() ? "system error " + std::to_string(error) : message;
}

std::string failureText(const char* doing, DWORD error)
{
    return std::string(doing) + ": " + systemMessage(error);
}

bool writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        // Pieces are at most 2^30 bytes because one WriteFile takes a 32-bit count; a short write
        // loops on the rest, and a write of zero bytes counts as failure so the loop cannot spin.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file, bytes.data(), part, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Opens a regular file for reading; a folder or a device is never opened as one.
bool openRegularForReading(const std::wstring& path, Handle& file)
{
    // Without backup semantics a folder fails to open here.
    Handle opened(::CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened.valid())
        return false;
    // Devices and pipes open but are not disk files; the last error is cleared so callers can tell
    // "not a regular file" from a system failure.
    if (::GetFileType(opened.get()) != FILE_TYPE_DISK) {
        ::SetLastError(ERROR_SUCCESS);
        return false;
    }
    file.reset(opened.release());
    return true;
}

bool readAll(HANDLE file, std::string& bytes)
{
    // Reads until ReadFile reports zero bytes, the end of file; bytes is assigned only after the
    // whole file is read, so a failure leaves it unchanged.
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            return false;
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    bytes = std::move(content);
    return true;
}

// The name is ASCII, so each byte widens to one character.
std::wstring temporaryName()
{
    // The name carries this process's id, which removeAbandonedTemporaries reads back to tell
    // whether the writer still runs.
    const std::string name = rewriteTemporaryName(::GetCurrentProcessId());
    return std::wstring(name.begin(), name.end());
}

// Creates a fresh temporary file in the folder.
bool createTemporary(const std::wstring& folder, std::wstring& path, Handle& file)
{
    // Up to 100 names are tried; only a name collision moves on, and any other failure ends at
    // once with the system's error left for the caller to read.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = childOf(folder, temporaryName());
        // CREATE_NEW never opens an existing file, and share mode 0 keeps others out while the
        // temporary is written.
        const HANDLE created = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            file.reset(created);
            path = std::move(candidate);
            return true;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

// An existing entry that a write may replace: a regular file that is not read-only.
bool replaceable(DWORD attributes)
{
    // INVALID_FILE_ATTRIBUTES must be ruled out first, and every caller does so with exists.
    return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE));
}

// Copies an open regular file into a temporary beside target and renames it over target, with
// the source's last-write time and read-only attribute. The caller has checked the target.
bool copyThroughTemporary(HANDLE input, const std::wstring& target, std::string& failure)
{
    std::wstring temporary;
    Handle output;
    // The temporary lies in the target's folder, so the final rename stays on one volume.
    if (!createTemporary(folderOf(target), temporary, output)) {
        failure = failureText("writing the copy", ::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION source{};
    // The two error slots keep the first failure: each later step runs only while both are clear,
    // and the report says reading when the source failed and writing the copy otherwise.
    DWORD readError = ERROR_SUCCESS;
    DWORD writeError = ERROR_SUCCESS;
    // A failed query of the source skips the copy loop entirely.
    if (!::GetFileInformationByHandle(input, &source))
        readError = ::GetLastError();
    char buffer[65536];
    while (readError == ERROR_SUCCESS) {
        DWORD got = 0;
        if (!::ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
            readError = ::GetLastError();
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(output.get(), std::string_view(buffer, got))) {
            writeError = ::GetLastError();
            break;
        }
    }
    // The copy takes the source's access and write times; its creation time stays as the system
    // set it.
    if (readError == ERROR_SUCCESS && writeError == ERROR_SUCCESS
        && !::SetFileTime(output.get(), nullptr, &source.ftLastAccessTime, &source.ftLastWriteTime))
        writeError = ::GetLastError();
    // Close is checked because buffered write errors can surface there; a close failure after an
    // earlier error does not overwrite that error.
    if (!output.close() && readError == ERROR_SUCCESS && writeError == ERROR_SUCCESS)
        writeError = ::GetLastError();
    // The rename targets the existing spelling, so replacing "readme.TXT" keeps the name on disk
    // as it was.
    if (readError == ERROR_SUCCESS && writeError == ERROR_SUCCESS
        && !::MoveFileExW(temporary.c_str(), existingSpelling(target).c_str(), MOVEFILE_REPLACE_EXISTING))
        writeError = ::GetLastError();
    if (readError == ERROR_SUCCESS && writeError == ERROR_SUCCESS) {
        // Read-only is applied only once the copy is in place, and a failure to set it is ignored.
        // FILE_ATTRIBUTE_NORMAL is masked out since it is valid only on its own.
        if (source.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(target.c_str(), (attributesOf(target) & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY);
        return true;
    }
    ::DeleteFileW(temporary.c_str());
    // The temporary is deleted on every failure; the rename is the last step, so a failure before
    // it leaves the target untouched.
    failure = readError != ERROR_SUCCESS ? failureText("reading", readError) : failureText("writing the copy", writeError);
    return false;
}

bool processHasEnded(unsigned long process)
{
    // SYNCHRONIZE is the only right needed to wait on a process.
    const HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, process);
    if (!handle)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // A zero timeout only polls: the handle is signalled once the process has exited.
    const bool ended = ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    ::CloseHandle(handle);
    return ended;
}

// The owner of an open file (of a link itself when opened as one) as a text.
bool ownerOf(HANDLE file, std::wstring& owner)
{
    PSID sid = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The owner SID points into the descriptor that GetSecurityInfo allocates, so only the
    // descriptor is freed.
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    wchar_t* text = nullptr;
    // Owners are compared as SID strings, so handles owned by one account give equal text.
    const bool converted = sid && ::ConvertSidToStringSidW(sid, &text);
    if (converted)
        owner = text;
    ::LocalFree(text);
    ::LocalFree(descriptor);
    return converted;
}

// The final path of an open file or folder, as the system resolves it.
bool finalPath(HANDLE file, std::wstring& path)
{
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too small the call returns the size needed, terminator included, so
        // the loop grows to that and retries; on success it returns the length without the
        // terminator, which is less than the buffer.
        const DWORD length = ::GetFinalPathNameByHandleW(file, text.data(), static_cast<DWORD>(text.size()), 0);
        if (length == 0)
            return false;
        if (length < text.size()) {
            text.resize(length);
            path = std::move(text);
            return true;
        }
        text.resize(length);
    }
}

// The rule of Linux's protected links: a link is followed when the link and its target have
// one owner, the administrators own the link, or the target lies inside the folder.
bool linkSafe(const std::wstring& link, const std::wstring& folder)
{
    const DWORD attributes = attributesOf(link);
    // A name that does not exist is never safe; an entry that is not a reparse point needs no
    // check.
    if (!exists(attributes))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // One handle on the link itself, for its owner, and one through it on the target; a target
    // that does not open makes the link unsafe.
    Handle linkItself(::CreateFileW(link.c_str(), READ_CONTROL, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    Handle target(::CreateFileW(link.c_str(), READ_CONTROL, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
    if (!target.valid())
        return false;
    std::wstring linkOwner;
    std::wstring targetOwner;
    // When the link's owner cannot be read, the owner test is skipped and only the folder test
    // below can pass.
    if (linkItself.valid() && ownerOf(linkItself.get(), linkOwner) && ownerOf(target.get(), targetOwner)
        && (linkOwner == targetOwner || linkOwner == L"S-1-5-32-544" || linkOwner == L"S-1-5-18"))
        return true;
    // Both paths are resolved from open handles, so links and differing spellings on either side
    // are settled by the system before comparing.
    Handle inside(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring targetPath;
    std::wstring folderPath;
    if (!inside.valid() || !finalPath(target.get(), targetPath) || !finalPath(inside.get(), folderPath))
        return false;
    // The trailing separator keeps a sibling such as "C:\data2\x" from passing as inside
    // "C:\data".
    if (!folderPath.ends_with(L'\\'))
        folderPath += L'\\';
    // The comparison ignores case and needs the target to be strictly longer, so the folder does
    // not count as inside itself.
    return targetPath.size() > folderPath.size()
        && ::CompareStringOrdinal(targetPath.c_str(), static_cast<int>(folderPath.size()), folderPath.c_str(),
                                  static_cast<int>(folderPath.size()), TRUE)
        == CSTR_EQUAL;
}

bool deleteNonFolder(const std::wstring& path)
{
    const DWORD attributes = attributesOf(path);
    // Folders are refused, as are read-only files; a link is deleted even when marked read-only.
    if (!exists(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return ::DeleteFileW(path.c_str()) != FALSE;
}

bool clearReadOnly(const std::wstring& path, DWORD attributes)
{
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return true;
    // The directory and reparse bits are left out of the request, and when nothing remains
    // FILE_ATTRIBUTE_NORMAL stands for no attributes.
    DWORD wanted = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    return ::SetFileAttributesW(path.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != FALSE;
}

} // namespace

bool pathExists(std::string_view path)
{
    std::wstring wide;
    return systemPath(path, wide) && exists(attributesOf(wide));
}

bool isFolder(std::string_view path)
{
    std::wstring wide;
    return systemPath(path, wide) && isDirectory(attributesOf(wide));
}

bool getFileInfo(std::string_view path, FileInfo& info)
{
    std::wstring wide;
    return systemPath(path, wide) && infoOf(wide, info);
}

// No name the system lists can hold "\", so none is ever unnamable here.
bool listFolder(std::string_view folder, std::vector<FolderEntry>& entries, std::vector<FolderEntry>* unnamable)
{
    std::wstring wide;
    if (!systemPath(folder, wide) || !listEntries(wide, entries))
        return false;
    // unnamable is cleared instead of keeping an earlier result.
    if (unnamable)
        unnamable->clear();
    return true;
}

bool createFolder(std::string_view path)
{
    std::wstring wide;
    // Fails when anything, folder or not, already has the name.
    return systemPath(path, wide) && ::CreateDirectoryW(wide.c_str(), nullptr);
}

bool removeFolder(std::string_view path)
{
    std::wstring wide;
    // RemoveDirectoryW removes only an empty folder.
    return systemPath(path, wide) && ::RemoveDirectoryW(wide.c_str());
}

bool deleteFile(std::string_view path)
{
    std::wstring wide;
    return systemPath(path, wide) && deleteNonFolder(wide);
}

bool copyFile(std::string_view source, std::string_view target, std::string& failure)
{
    const auto fail = [&](std::string why) {
        failure = std::move(why);
        return false;
    };
    std::wstring sourcePath;
    std::wstring targetPath;
    if (!systemPath(source, sourcePath))
        return fail("the file's path names nothing on this system");
    if (!systemPath(target, targetPath))
        return fail("the copy's path names nothing on this system");
    Handle input;
    if (!openRegularForReading(sourcePath, input)) {
        const DWORD error = ::GetLastError();
        // Access denied and a cleared error both read as "not a regular file": a folder opened
        // without backup semantics fails with access denied, and openRegularForReading clears the
        // error for devices.
        return fail(error != ERROR_SUCCESS && error != ERROR_ACCESS_DENIED ? failureText("reading", error)
                                                                            : "it is not a regular file");
    }
    // The target is checked before any temporary is made, so a folder or read-only file in its
    // place is refused without side effects.
    const DWORD existing = attributesOf(targetPath);
    if (exists(existing) && !replaceable(existing))
        return fail("the copy would replace something that is not a writable file");
    return copyThroughTemporary(input.get(), targetPath, failure);
}

bool readFile(std::string_view path, std::string& bytes)
{
    std::wstring wide;
    Handle file;
    return systemPath(path, wide) && openRegularForReading(wide, file) && readAll(file.get(), bytes);
}

bool replaceFile(std::string_view path, std::string_view bytes)
{
    std::wstring target;
    if (!systemPath(path, target))
        return false;
    const DWORD existing = attributesOf(target);
    if (exists(existing) && !replaceable(existing))
        return false;
    std::wstring temporary;
    Handle output;
    if (!createTemporary(folderOf(target), temporary, output))
        return false;
    // The bytes are flushed before the swap, so they are on disk before any name points at them.
    const bool written = writeAll(output.get(), bytes) && ::FlushFileBuffers(output.get());
    if (!output.close() || !written) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    // ReplaceFileW keeps the replaced file's name, attributes and security; a missing file is
    // simply renamed into place.
    const std::wstring spelled = existingSpelling(target);
    // If ReplaceFileW fails, the temporary is renamed over the spelled name instead; a missing
    // target takes the name as given.
    const bool replaced = exists(existing)
        ? ::ReplaceFileW(spelled.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
            || ::MoveFileExW(temporary.c_str(), spelled.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        : ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced)
        ::DeleteFileW(temporary.c_str());
    return replaced;
}

bool rewriteInPlace(std::string_view path, std::string_view bytes)
{
    std::wstring wide;
    if (!systemPath(path, wide))
        return false;
    const DWORD existing = attributesOf(wide);
    // Only an existing, writable regular file is rewritten, and no temporary is used.
    if (!exists(existing) || !replaceable(existing))
        return false;
    // FILE_SHARE_DELETE is left out, so no one can rename or delete the file while it is open.
    Handle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    FILE_STANDARD_INFO standard{};
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK
        || !::GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard))
        return false;
    // Only the clusters the file holds are written, so the write cannot run out of space halfway.
    const auto held = static_cast<std::uint64_t>(std::max(standard.AllocationSize.QuadPart, standard.EndOfFile.QuadPart));
    if (bytes.size() > held)
        return false;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(bytes.size());
    // The handle starts at offset 0 and writes over the old bytes; moving the end to the new
    // length then drops any old tail, so 10 bytes over 100 leave a 10-byte file.
    return writeAll(file.get(), bytes) && ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN)
        && ::SetEndOfFile(file.get()) && ::FlushFileBuffers(file.get()) && file.close();
}

bool appendToFile(std::string_view path, std::string_view bytes)
{
    std::wstring wide;
    if (!systemPath(path, wide))
        return false;
    const DWORD existing = attributesOf(wide);
    if (exists(existing) && !replaceable(existing))
        return false;
    // FILE_APPEND_DATA without write-data access makes each write land at the current end, and
    // OPEN_ALWAYS creates a missing file.
    Handle file(::CreateFileW(wide.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    const bool written = writeAll(file.get(), bytes);
    // close runs first, so the handle is released even after a failed write.
    return file.close() && written;
}

bool renameFile(std::string_view from, std::string_view to)
{
    std::wstring fromPath;
    std::wstring toPath;
    // The destination is spelled as it exists, so renaming over a file keeps that file's spelling.
    return systemPath(from, fromPath) && systemPath(to, toPath)
        && ::MoveFileExW(fromPath.c_str(), existingSpelling(toPath).c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool createPrivateFolder(std::string_view path)
{
    std::wstring wide;
    if (!systemPath(path, wide))
        return false;
    OwnerOnlyAccess access(OwnerOnlyAccess::Kind::Folder);
    // An existing folder is accepted, so its access is set to owner-only below as for a new one.
    if (!access.valid()
        || (!::CreateDirectoryW(wide.c_str(), access.attributes()) && ::GetLastError() != ERROR_ALREADY_EXISTS))
        return false;
    // The folder itself, never through a link. Setting its access needs the right to change it:
    // another user's folder refuses.
    Handle folder(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC, shareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    // Access is applied only to a real folder, never to a reparse point that was opened itself.
    return folder.valid() && ::GetFileInformationByHandle(folder.get(), &information)
        && isDirectory(information.dwFileAttributes) && !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        && access.applyTo(folder.get());
}

bool isRealFolder(std::string_view path)
{
    std::wstring wide;
    if (!systemPath(path, wide))
        return false;
    const DWORD attributes = attributesOf(wide);
    return isDirectory(attributes) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool linkIsSafeToFollow(std::string_view link, std::string_view folder)
{
    std::wstring linkPath;
    std::wstring folderPath;
    return systemPath(link, linkPath) && systemPath(folder, folderPath) && linkSafe(linkPath, folderPath);
}

void removeAbandonedTemporaries(std::string_view folder)
{
    std::wstring wide;
    std::vector<FolderEntry> entries;
    if (!systemPath(folder, wide) || !listEntries(wide, entries))
        return;
    for (const FolderEntry& entry : entries) {
        unsigned long process = 0;
        // Only names rewriteTemporaryProcess recognises, from a process that has ended, are
        // deleted; temporaries of running processes, and any failure to delete, are passed over
        // silently.
        if (!rewriteTemporaryProcess(entry.name, process) || !processHasEnded(process))
            continue;
        std::wstring name;
        if (toWide(entry.name, name))
            ::DeleteFileW(childOf(wide, name).c_str());
    }
}

bool getFileAttributes(std::string_view path, std::uint32_t& attributes)
{
    std::wstring wide;
    if (!systemPath(path, wide))
        return false;
    const DWORD found = attributesOf(wide);
    if (!exists(found))
        return false;
    // The system bits are masked with fileAttribute's Directory and ReadOnly values, so those must
    // equal the system's bits; when neither is set, Normal is reported.
    std::uint32_t bits = found & (fileAttribute::Directory | fileAttribute::ReadOnly);
    attributes = bits == 0 ? fileAttribute::Normal : bits;
    return true;
}

bool setFileAttributes(std::string_view path, std::uint32_t attributes)
{
    std::wstring wide;
    if (!systemPath(path, wide))
        return false;
    const DWORD found = attributesOf(wide);
    if (!exists(found))
        return false;
    // Only the read-only request is acted on: without it the bit is cleared, with it the bit is
    // set if missing; other requested bits are ignored.
    if (!(attributes & fileAttribute::ReadOnly))
        return clearReadOnly(wide, found);
    if (found & FILE_ATTRIBUTE_READONLY)
        return true;
    // NORMAL is only valid alone, and the directory and reparse bits are not settable, so they are
    // removed before read-only is added.
    const DWORD kept = found & ~(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    return ::SetFileAttributesW(wide.c_str(), kept | FILE_ATTRIBUTE_READONLY) != FALSE;
}

// The system offers no calls relative to an open folder, so each level of a walk is its absolute
// path (with the "\\?\" prefix, which has no length limit) and the folder's identity: the walk
// enters real folders only, and climbing back checks that the folder above is still the one it
// left. The walk holds its nearest folders open without the right to delete them, so they cannot
// be renamed or replaced under it.
struct FolderTreeWalk::Level {
    std::wstring path;
    DWORD volume = 0;
    // Volume and index together identify the folder; a folder reopened by path must match both to
    // count as the same.
    std::uint64_t index = 0;
    // held stays INVALID_HANDLE_VALUE while the level is not open.
    HANDLE held = INVALID_HANDLE_VALUE;

    bool isOpen() const { return held != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (held != INVALID_HANDLE_VALUE)
            ::CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }
    bool reopenFrom(const Level& below);
};

namespace {

// Opens a real folder (a link to one only when followLink is true) and says which one it is.
bool openFolder(const std::wstring& path, bool followLink, HANDLE& held, DWORD& volume, std::uint64_t& index)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so its reparse bit shows and it is refused
    // unless followLink.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle folder(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!folder.valid() || !::GetFileInformationByHandle(folder.get(), &facts)
        || !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        || (!followLink && (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    volume = facts.dwVolumeSerialNumber;
    // The file index is joined from two halves; with the volume serial it tells folders apart even
    // after a path is reused.
    index = (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
    held = folder.release();
    return true;
}

bool wideName(const std::string& name, std::wstring& wide)
{
    // A name must be one plain component: empty, ".", "..", or anything with "\" or "/" is
    // refused, so a name never leads out of the current folder.
    return !name.empty() && name.find_first_of("\\/") == std::string::npos && name != "." && name != ".."
        && toWide(name, wide);
}

} // namespace

// The path names the folder again; the level below has no part in it here.
bool FolderTreeWalk::Level::reopenFrom(const Level&)
{
    HANDLE opened = INVALID_HANDLE_VALUE;
    DWORD openedVolume = 0;
    std::uint64_t openedIndex = 0;
    // A folder renamed away and replaced by another of the same name fails here, as its volume or
    // index no longer matches.
    if (!openFolder(path, false, opened, openedVolume, openedIndex))
        return false;
    if (openedVolume != volume || openedIndex != index) {
        ::CloseHandle(opened);
        return false;
    }
    held = opened;
    return true;
}

FolderTreeWalk::FolderTreeWalk() = default;
FolderTreeWalk::~FolderTreeWalk() = default;

bool FolderTreeWalk::start(std::string_view windowsFolder, bool followLink)
{
    std::wstring wide;
    // A walk starts once; start on a walk that already has levels fails.
    if (!m_levels.empty() || !systemPath(windowsFolder, wide))
        return false;
    // Unlike systemPath, which prefixes only long paths, the walk always uses the absolute
    // prefixed form so child paths can grow without limit.
    if (!wide.starts_with(L"\\\\?\\")) {
        std::wstring absolute(wide.size() + MAX_PATH, L'\0');
        const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(absolute.size()), absolute.data(), nullptr);
        if (length == 0 || length >= absolute.size())
            return false;
        absolute.resize(length);
        wide = absolute.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + absolute.substr(2) : L"\\\\?\\" + absolute;
    }
    Level top;
    top.path = wide;
    // followLink applies only to the top; every folder entered later must be real.
    if (!openFolder(top.path, followLink, top.held, top.volume, top.index))
        return false;
    m_levels.enter(std::move(top));
    return true;
}

bool FolderTreeWalk::list(std::vector<FolderEntry>& entries, std::vector<FolderEntry>* unnamable) const
{
    if (m_levels.empty() || !listEntries(m_levels.current().path, entries))
        return false;
    if (unnamable)
        unnamable->clear();
    return true;
}

bool FolderTreeWalk::enter(const std::string& name)
{
    std::wstring wide;
    if (m_levels.empty() || !wideName(name, wide))
        return false;
    Level below;
    below.path = childOf(m_levels.current().path, wide);
    // The child is opened without following links, so a link or a file of that name fails and the
    // walk stays where it was.
    if (!openFolder(below.path, false, below.held, below.volume, below.index))
        return false;
    m_levels.enter(std::move(below));
    return true;
}

bool FolderTreeWalk::leave()
{
    return m_levels.leave();
}

std::size_t FolderTreeWalk::depth() const
{
    return m_levels.depth();
}

bool FolderTreeWalk::makeFolder(const std::string& name)
{
    std::wstring wide;
    if (m_levels.empty() || !wideName(name, wide))
        return false;
    const std::wstring path = childOf(m_levels.current().path, wide);
    // An existing entry is accepted only if it is a real folder, so a file or a link of that name
    // fails.
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    const DWORD attributes = attributesOf(path);
    return isDirectory(attributes) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool FolderTreeWalk::copyFileTo(const std::string& name, const FolderTreeWalk& target, const std::string& targetName,
                                std::string& failure) const
{
    std::wstring sourceName;
    std::wstring copyName;
    if (m_levels.empty() || target.m_levels.empty() || !wideName(name, sourceName) || !wideName(targetName, copyName)) {
        // Invalid names are reported as a reading failure with the system's text for
        // ERROR_INVALID_NAME.
        failure = failureText("reading", ERROR_INVALID_NAME);
        return false;
    }
    Handle input;
    if (!openRegularForReading(childOf(m_levels.current().path, sourceName), input)) {
        const DWORD error = ::GetLastError();
        failure = error != ERROR_SUCCESS && error != ERROR_ACCESS_DENIED ? failureText("reading", error)
                                                                         : "it is not a regular file";
        return false;
    }
    // Source and target may be different walks, so each name is joined to its own walk's current
    // level.
    const std::wstring copy = childOf(target.m_levels.current().path, copyName);
    const DWORD existing = attributesOf(copy);
    // Unlike copyFile, a reparse point in the copy's place passes this check whatever its
    // attributes.
    if (exists(existing) && !(existing & FILE_ATTRIBUTE_REPARSE_POINT) && !replaceable(existing)) {
        failure = "the copy would replace something that is not a writable file";
        return false;
    }
    return copyThroughTemporary(input.get(), copy, failure);
}

bool FolderTreeWalk::linkIsSafeToFollow(const std::string& name) const
{
    std::wstring wide;
    return !m_levels.empty() && wideName(name, wide)
        && linkSafe(childOf(m_levels.current().path, wide), m_levels.top().path);
}

bool FolderTreeWalk::makeWritable(const std::string& name) const
{
    std::wstring wide;
    if (m_levels.empty() || !wideName(name, wide))
        return false;
    const std::wstring path = childOf(m_levels.current().path, wide);
    const DWORD attributes = attributesOf(path);
    if (!exists(attributes))
        return false;
    // A link is reported writable without change, so no read-only bit is cleared through it.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || clearReadOnly(path, attributes);
}

bool FolderTreeWalk::makeCurrentWritable() const
{
    if (m_levels.empty())
        return false;
    const std::wstring& path = m_levels.current().path;
    const DWORD attributes = attributesOf(path);
    // Clears read-only on the folder the walk is in, not on any entry in it.
    return exists(attributes) && clearReadOnly(path, attributes);
}

bool FolderTreeWalk::deleteEntry(const std::string& name) const
{
    std::wstring wide;
    // Folders are refused; only files and links are deleted, by name within the current level.
    return !m_levels.empty() && wideName(name, wide) && deleteNonFolder(childOf(m_levels.current().path, wide));
}

bool FolderTreeWalk::removeFolder(const std::string& name) const
{
    std::wstring wide;
    // Only an empty folder is removed.
    return !m_levels.empty() && wideName(name, wide)
        && ::RemoveDirectoryW(childOf(m_levels.current().path, wide).c_str());
}

} // namespace platform
