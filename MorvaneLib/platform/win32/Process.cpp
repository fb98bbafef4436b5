#include "platform/Process.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <windows.h>

namespace platform {
namespace {

int startErrorCode(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return startError::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return startError::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return startError::AccessDenied;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return startError::BadFormat;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return startError::NotEnoughMemory;
    default:
        return startError::GenFailure;
    }
}

// One argument quoted so that the C runtime's parser (CommandLineToArgvW) gives it back as is:
// backslashes count only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

StartedProgram::~StartedProgram()
{
    if (m_endSignal != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_endSignal));
}

bool StartedProgram::waitUntilEnded(std::chrono::steady_clock::time_point deadline)
{
    if (m_endSignal == -1)
        return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD wait = left.count() <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1));
    if (::WaitForSingleObject(reinterpret_cast<HANDLE>(m_endSignal), wait) != WAIT_OBJECT_0)
        return false;
    // A process ends with its exit code; there are no signals to tell apart.
    DWORD code = 0;
    if (::GetExitCodeProcess(reinterpret_cast<HANDLE>(m_endSignal), &code))
        m_end = End{true, false, static_cast<int>(code)};
    ::CloseHandle(reinterpret_cast<HANDLE>(m_endSignal));
    m_endSignal = -1;
    return true;
}

int startProgram(const std::string& program, const std::vector<std::string>& arguments, StartedProgram* started)
{
    std::wstring application;
    if (!toWide(program, application))
        return startError::PathNotFound;
    std::wstring line;
    appendQuoted(line, application);
    for (const std::string& argument : arguments) {
        std::wstring wide;
        if (!toWide(argument, wide))
            return startError::GenFailure;
        line += L' ';
        appendQuoted(line, wide);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process))
        return startErrorCode(::GetLastError());
    ::CloseHandle(process.hThread);
    if (started) {
        if (started->m_endSignal != -1)
            ::CloseHandle(reinterpret_cast<HANDLE>(started->m_endSignal));
        started->m_endSignal = reinterpret_cast<std::intptr_t>(process.hProcess);
    } else {
        ::CloseHandle(process.hProcess);
    }
    return 0;
}

std::string libraryFolder()
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&libraryFolder), &module))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    std::string folder;
    if (separator == std::wstring::npos || !toUtf8(path.substr(0, separator), folder))
        return {};
    return folder;
}

namespace {

bool isProgramFile(const std::string& path)
{
    std::wstring wide;
    if (!toWide(path, wide))
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Programs carry ".exe" here; the name asked for is the one of the Linux build.
std::string findCompanionProgram(const std::string& name, const std::vector<std::string>& relativeFolders)
{
    const std::string folder = libraryFolder();
    const std::string file = name + ".exe";
    const std::string beside = folder + "\\" + file;
    if (isProgramFile(beside))
        return beside;
    for (std::string relative : relativeFolders) {
        for (char& c : relative) {
            if (c == '/')
                c = '\\';
        }
        const std::string candidate = folder + "\\" + relative + "\\" + file;
        if (isProgramFile(candidate))
            return candidate;
    }
    return beside;
}

// regedit.exe of the Windows folder, by its full path: programs are started without a search.
std::string systemRegistryEditor()
{
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH + 1);
    std::string path;
    if (length == 0 || length > MAX_PATH || !toUtf8(std::wstring(folder, length) + L"\\regedit.exe", path))
        return {};
    return path;
}

} // namespace platform
