#include "platform/FtpClient.h"

#include "platform/FtpRules.h"
#include "platform/Pause.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

// libcurl keeps no session of its own between transfers except the open control connection.
// Each operation is one transfer on the same handle, whose URL holds the folders entered so
// far: libcurl reuses the connection, walks those folders with one CWD each and then does the
// operation, so the session behaves as one connection with a current remote folder.

namespace platform {
namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Every byte but letters, digits and "-_~" is escaped, so that a name reaches the server as
// one whole folder or file name: "/" stays inside it and "." or ".." are never folded away.
std::string escapePathSegment(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_' || byte == '~') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0x0F];
        }
    }
    return escaped;
}

// A reset that comes while libcurl still checks the new connection is reported as a failed
// connect, one that comes later as a failed read or write.
bool isRefusedOrReset(CURLcode code, long osErrno)
{
    if (code == CURLE_COULDNT_CONNECT)
        return osErrno == ECONNREFUSED || osErrno == ECONNRESET;
    if (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING)
        return osErrno == ECONNRESET || osErrno == EPIPE;
    return false;
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* stream)
{
    auto* file = static_cast<std::FILE*>(stream);
    const size_t read = std::fread(buffer, 1, size * count, file);
    if (read == 0 && std::ferror(file))
        return CURL_READFUNC_ABORT;
    return read;
}

} // namespace

struct FtpSession::Handle {
    CURL* curl = nullptr;
    CURLU* url = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
        if (url)
            curl_url_cleanup(url);
    }
};

void FtpSession::EndConnection::operator()(Handle* handle) const
{
    delete handle;
}

bool FtpSession::tlsAvailable()
{
    initialiseCurlOnce();
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL) != 0;
}

FtpOutcome FtpSession::connect(const std::string& hostAndPort, const std::string& password)
{
    std::string host;
    int port = 21;
    if (!prepareConnect(hostAndPort, password, host, port))
        return FtpOutcome::Failed;

    initialiseCurlOnce();
    std::unique_ptr<Handle, EndConnection> handle(new Handle);
    handle->curl = curl_easy_init();
    handle->url = curl_url();
    if (!handle->curl || !handle->url) {
        m_errorText = "Cannot start the FTP client";
        return FtpOutcome::Failed;
    }
    if (const CURLUcode code = curl_url_set(handle->url, CURLUPART_HOST, host.c_str(), 0)) {
        m_errorText = std::string("Invalid FTP server name: ") + curl_url_strerror(code);
        return FtpOutcome::Failed;
    }

    CURL* curl = handle->curl;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle->errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeouts.connect.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_timeouts.stall.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_timeouts.stall.count()));
    curl_easy_setopt(curl, CURLOPT_USERNAME, "anonymous");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    if (m_tls) {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // A proxy of the machine's settings is used as a tunnel, so the control connection and
    // its folder changes stay the server's own.
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_FILETIME, 0L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);

    m_handle = std::move(handle);
    m_host = host;
    m_port = port;
    m_password = password;
    const FtpOutcome outcome = perform("", true);
    if (outcome != FtpOutcome::Done) {
        const std::string reason = m_errorText;
        close();
        m_errorText = reason;
        return FtpOutcome::Failed;
    }
    return FtpOutcome::Done;
}

FtpOutcome FtpSession::perform(const std::string& fileName, bool retryConnection)
{
    std::string path = "/";
    for (const std::string& folder : m_folders)
        path += escapePathSegment(folder) + "/";
    path += escapePathSegment(fileName);

    curl_url_set(m_handle->url, CURLUPART_SCHEME, "ftp", 0);
    curl_url_set(m_handle->url, CURLUPART_PORT, std::to_string(m_port).c_str(), 0);
    curl_url_set(m_handle->url, CURLUPART_PATH, path.c_str(), 0);
    curl_easy_setopt(m_handle->curl, CURLOPT_CURLU, m_handle->url);

    CURLcode code = CURLE_OK;
    for (size_t attempt = 0;; ++attempt) {
        m_handle->errorBuffer[0] = '\0';
        code = curl_easy_perform(m_handle->curl);
        long osErrno = 0;
        curl_easy_getinfo(m_handle->curl, CURLINFO_OS_ERRNO, &osErrno);
        if (!retryConnection || attempt == std::size(ftpRetryPauses) || !isRefusedOrReset(code, osErrno))
            break;
        pause(ftpRetryPauses[attempt]);
    }

    if (code == CURLE_OK) {
        m_errorText.clear();
        return FtpOutcome::Done;
    }
    m_errorText = m_handle->errorBuffer[0] ? m_handle->errorBuffer : curl_easy_strerror(code);
    switch (code) {
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
        return FtpOutcome::Refused;
    default:
        return FtpOutcome::Failed;
    }
}

FtpOutcome FtpSession::changeFolder(const std::string& name)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP folder name", name))
        return *refusal;
    m_folders.push_back(name);
    const FtpOutcome outcome = perform("", true);
    if (outcome != FtpOutcome::Done)
        m_folders.pop_back();
    return outcome;
}

FtpOutcome FtpSession::upload(const std::string& localPath, const std::string& remoteName,
                              std::int64_t& uploadedBytes)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP file name", remoteName))
        return *refusal;
    std::FILE* file = std::fopen(localPath.c_str(), "rb");
    if (!file) {
        m_errorText = "Cannot open " + localPath + ": " + std::generic_category().message(errno);
        return FtpOutcome::Failed;
    }
    std::int64_t size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        m_errorText = "Cannot read " + localPath;
        std::fclose(file);
        return FtpOutcome::Failed;
    }

    CURL* curl = m_handle->curl;
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // libcurl checks that all of INFILESIZE went out and that the server answered the end
    // of the transfer with its success code.
    FtpOutcome outcome = perform(remoteName, false);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    if (outcome == FtpOutcome::Done && std::ferror(file)) {
        m_errorText = "Cannot read " + localPath;
        outcome = FtpOutcome::Failed;
    }
    std::fclose(file);
    if (outcome == FtpOutcome::Done)
        uploadedBytes = size;
    return outcome;
}

FtpOutcome FtpSession::remoteSize(const std::string& remoteName, std::int64_t& size)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP file name", remoteName))
        return *refusal;
    // libcurl asks for the size of a file URL while it transfers nothing, and takes a SIZE the
    // server does not implement as no size at all.
    FtpOutcome outcome = perform(remoteName, false);
    if (outcome == FtpOutcome::Refused)
        outcome = FtpOutcome::Failed;
    if (outcome != FtpOutcome::Done)
        return outcome;
    curl_off_t length = -1;
    curl_easy_getinfo(m_handle->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0) {
        m_errorText = "The FTP server does not tell the size of " + remoteName;
        return FtpOutcome::Refused;
    }
    size = length;
    return FtpOutcome::Done;
}

FtpOutcome FtpSession::deleteFile(const std::string& remoteName)
{
    if (const std::optional<FtpOutcome> refusal = refuseOperand("FTP file name", remoteName))
        return *refusal;
    // The command follows the folder changes of the session's current folder.
    const std::string command = "DELE " + remoteName;
    curl_slist* commands = curl_slist_append(nullptr, command.c_str());
    if (!commands) {
        m_errorText = "Cannot start the FTP client";
        return FtpOutcome::Failed;
    }
    curl_easy_setopt(m_handle->curl, CURLOPT_POSTQUOTE, commands);
    const FtpOutcome outcome = perform("", true);
    curl_easy_setopt(m_handle->curl, CURLOPT_POSTQUOTE, nullptr);
    curl_slist_free_all(commands);
    return outcome;
}

} // namespace platform
