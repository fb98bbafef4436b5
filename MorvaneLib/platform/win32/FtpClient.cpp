#include "platform/FtpClient.h"

#include "platform/FtpRules.h"
#include "platform/Pause.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <windows.h>
#include <wininet.h>

// The system's FTP client keeps one control connection per session: folder changes, uploads,
// SIZE and DELE all go over it in passive mode, and the server's own reply is the text of a
// refusal. It has no TLS.

namespace platform {
namespace {

struct InternetHandle {
    HINTERNET handle = nullptr;

    InternetHandle() = default;
    explicit InternetHandle(HINTERNET opened) : handle(opened) {}
    ~InternetHandle() { close(); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;

    bool close()
    {
        const HINTERNET open = std::exchange(handle, nullptr);
        return !open || ::InternetCloseHandle(open);
    }
};

// A connection the server refused, or closed before it answered the login. Wine reports a
// connection closed while a reply is awaited as a transfer in progress, which a session that is
// still logging in cannot have.
bool isRefusedOrReset(DWORD error)
{
    return error == ERROR_INTERNET_CANNOT_CONNECT || error == ERROR_INTERNET_CONNECTION_RESET
        || error == ERROR_INTERNET_CONNECTION_ABORTED || error == ERROR_FTP_DROPPED
        || error == ERROR_FTP_TRANSFER_IN_PROGRESS;
}

// The server's last reply, as the system kept it.
std::string lastReply()
{
    DWORD code = 0;
    std::wstring text(1024, L'\0');
    for (;;) {
        DWORD length = static_cast<DWORD>(text.size());
        if (::InternetGetLastResponseInfoW(&code, text.data(), &length)) {
            text.resize(std::min<std::size_t>(length, text.size()));
            break;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || length < text.size())
            return {};
        text.resize(length + 1);
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'\0'))
        text.pop_back();
    std::string reply;
    toUtf8(text, reply);
    return reply;
}

// The code of a reply text: its last line's first three digits.
int replyCode(const std::string& reply)
{
    const auto lineStart = reply.find_last_of('\n');
    const std::string_view line = std::string_view(reply).substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    int code = 0;
    if (line.size() < 3 || std::from_chars(line.data(), line.data() + 3, code).ec != std::errc())
        return 0;
    return code;
}

std::string internetErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE
                                              | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          ::GetModuleHandleW(L"wininet.dll"), error, 0,
                                          reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0)
        toUtf8(std::wstring_view(text, length), message);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "FTP error " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}

void setTimeout(HINTERNET handle, DWORD option, std::chrono::milliseconds timeout)
{
    DWORD value = static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 1, MAXDWORD));
    ::InternetSetOptionW(handle, option, &value, sizeof value);
}

// A failed call: the server's refusal when it answered one, an internet error otherwise.
FtpOutcome failedCall(std::string& errorText)
{
    const DWORD error = ::GetLastError();
    if (error == ERROR_INTERNET_EXTENDED_ERROR) {
        const std::string reply = lastReply();
        errorText = reply.empty() ? internetErrorText(error) : reply;
        const int code = replyCode(reply);
        return code >= 400 && code < 600 && code != 421 ? FtpOutcome::Refused : FtpOutcome::Failed;
    }
    errorText = internetErrorText(error);
    return FtpOutcome::Failed;
}

} // namespace

struct FtpSession::Handle {
    InternetHandle internet;
    InternetHandle connection;
};

void FtpSession::EndConnection::operator()(Handle* handle) const
{
    delete handle;
}

bool FtpSession::tlsAvailable()
{
    return false;
}

FtpOutcome FtpSession::connect(const std::string& hostAndPort, const std::string& password)
{
    std::string host;
    int port = 21;
    if (!prepareConnect(hostAndPort, password, host, port))
        return FtpOutcome::Failed;
    if (host.front() == '[')
        host = host.substr(1, host.size() - 2);
    std::wstring wideHost;
    std::wstring widePassword;
    if (!toWide(host, wideHost) || !toWide(password, widePassword)) {
        m_errorText = "The FTP server name or password is not valid text";
        return FtpOutcome::Failed;
    }

    std::unique_ptr<Handle, EndConnection> handle(new Handle);
    // Straight to the server: a proxy of the machine's settings would speak HTTP to it.
    handle->internet.handle = ::InternetOpenW(L"Morvane", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!handle->internet.handle) {
        m_errorText = "Cannot start the FTP client";
        return FtpOutcome::Failed;
    }
    const HINTERNET internet = handle->internet.handle;
    setTimeout(internet, INTERNET_OPTION_CONNECT_TIMEOUT, m_timeouts.connect);
    // The session tries a refused connection again itself, after its own pauses.
    DWORD oneTry = 1;
    ::InternetSetOptionW(internet, INTERNET_OPTION_CONNECT_RETRIES, &oneTry, sizeof oneTry);
    for (const DWORD option : {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                               INTERNET_OPTION_CONTROL_SEND_TIMEOUT, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT,
                               INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
        setTimeout(internet, option, m_timeouts.stall);

    DWORD error = ERROR_SUCCESS;
    for (std::size_t attempt = 0;; ++attempt) {
        handle->connection.handle = ::InternetConnectW(internet, wideHost.c_str(), static_cast<INTERNET_PORT>(port),
                                                       L"anonymous", widePassword.c_str(), INTERNET_SERVICE_FTP,
                                                       INTERNET_FLAG_PASSIVE, 0);
        if (handle->connection.handle)
            break;
        error = ::GetLastError();
        if (attempt == std::size(ftpRetryPauses) || !isRefusedOrReset(error))
            break;
        pause(ftpRetryPauses[attempt]);
    }
    if (!handle->connection.handle) {
        const std::string reply = error == ERROR_INTERNET_EXTENDED_ERROR || error == ERROR_INTERNET_LOGIN_FAILURE
            ? lastReply()
            : std::string();
        m_errorText = reply.empty() ? internetErrorText(error) : reply;
        return FtpOutcome::Failed;
    }
    m_handle = std::move(handle);
    m_host = host;
    m_port = port;
    m_password = password;
    return FtpOutcome::Done;
}

FtpOutcome FtpSession::changeFolder(const std::string& name)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP folder name", name))
        return *refusal;
    std::wstring wide;
    if (!toWide(name, wide)) {
        m_errorText = "The FTP folder name is not valid text";
        return FtpOutcome::Refused;
    }
    if (!::FtpSetCurrentDirectoryW(m_handle->connection.handle, wide.c_str()))
        return failedCall(m_errorText);
    m_folders.push_back(name);
    return FtpOutcome::Done;
}

FtpOutcome FtpSession::upload(const std::string& localPath, const std::string& remoteName,
                              std::int64_t& uploadedBytes)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP file name", remoteName))
        return *refusal;
    std::wstring wideLocal;
    std::wstring wideRemote;
    if (!toWide(localPath, wideLocal) || !toWide(remoteName, wideRemote)) {
        m_errorText = "The file name is not valid text";
        return FtpOutcome::Failed;
    }
    const HANDLE file = ::CreateFileW(wideLocal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || ::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
        m_errorText = "Cannot open " + localPath + ": " + internetErrorText(::GetLastError());
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        return FtpOutcome::Failed;
    }

    InternetHandle remote(::FtpOpenFileW(m_handle->connection.handle, wideRemote.c_str(), GENERIC_WRITE,
                                         FTP_TRANSFER_TYPE_BINARY, 0));
    if (!remote.handle) {
        ::CloseHandle(file);
        return failedCall(m_errorText);
    }
    // Every byte the file held when the upload started must go out; a file that shrinks
    // meanwhile fails the upload.
    std::int64_t sent = 0;
    bool readFailed = false;
    bool sendFailed = false;
    char buffer[65536];
    while (sent < size.QuadPart) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::int64_t>(sizeof buffer, size.QuadPart - sent));
        if (!::ReadFile(file, buffer, wanted, &got, nullptr) || got == 0) {
            readFailed = true;
            break;
        }
        for (DWORD done = 0; done < got;) {
            DWORD written = 0;
            if (!::InternetWriteFile(remote.handle, buffer + done, got - done, &written) || written == 0) {
                sendFailed = true;
                break;
            }
            done += written;
        }
        if (sendFailed)
            break;
        sent += got;
    }
    ::CloseHandle(file);
    // Once the transfer has begun the server may keep a part of the file, even when it refuses
    // the rest: that is a failed upload, not a refused one.
    if (sendFailed) {
        failedCall(m_errorText);
        remote.close();
        return FtpOutcome::Failed;
    }
    // Closing the transfer reads the server's reply to its end.
    const bool closed = remote.close();
    if (readFailed) {
        m_errorText = "Cannot read " + localPath;
        return FtpOutcome::Failed;
    }
    const std::string reply = lastReply();
    const int code = replyCode(reply);
    if (!closed || code >= 400 || code == 0) {
        m_errorText = reply.empty() ? internetErrorText(::GetLastError()) : reply;
        return FtpOutcome::Failed;
    }
    uploadedBytes = sent;
    return FtpOutcome::Done;
}

FtpOutcome FtpSession::remoteSize(const std::string& remoteName, std::int64_t& size)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP file name", remoteName))
        return *refusal;
    std::wstring command;
    if (!toWide("SIZE " + remoteName, command)) {
        m_errorText = "The FTP file name is not valid text";
        return FtpOutcome::Failed;
    }
    // Servers tell the size of a file in binary mode only; the mode is set before asking.
    const HINTERNET connection = m_handle->connection.handle;
    if (!::FtpCommandW(connection, FALSE, FTP_TRANSFER_TYPE_BINARY, L"TYPE I", 0, nullptr)) {
        const FtpOutcome outcome = failedCall(m_errorText);
        return outcome == FtpOutcome::Refused ? FtpOutcome::Failed : outcome;
    }
    if (!::FtpCommandW(connection, FALSE, FTP_TRANSFER_TYPE_BINARY, command.c_str(), 0, nullptr)) {
        if (failedCall(m_errorText) == FtpOutcome::Failed)
            return FtpOutcome::Failed;
        const int code = replyCode(m_errorText);
        // Not implemented (500, 502, 504): the server does not offer SIZE.
        if (code == 500 || code == 502 || code == 504)
            return FtpOutcome::Refused;
        return FtpOutcome::Failed;
    }
    const std::string reply = lastReply();
    const auto space = reply.find_last_of(' ');
    std::int64_t value = -1;
    if (replyCode(reply) != 213 || space == std::string::npos
        || std::from_chars(reply.data() + space + 1, reply.data() + reply.size(), value).ec != std::errc() || value < 0) {
        m_errorText = "The FTP server does not tell the size of " + remoteName;
        return FtpOutcome::Refused;
    }
    m_errorText.clear();
    size = value;
    return FtpOutcome::Done;
}

FtpOutcome FtpSession::deleteFile(const std::string& remoteName)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP file name", remoteName))
        return *refusal;
    std::wstring wide;
    if (!toWide(remoteName, wide)) {
        m_errorText = "The FTP file name is not valid text";
        return FtpOutcome::Refused;
    }
    if (!::FtpDeleteFileW(m_handle->connection.handle, wide.c_str()))
        return failedCall(m_errorText);
    return FtpOutcome::Done;
}

} // namespace platform
