// An FTP session over one control connection: anonymous passive login, folder changes one at
// a time, binary upload and SIZE. Every operation tells apart a server that answered "no" from
// an internet error, and on any outcome but Done errorText() says why. Names given to the
// session (host, folders, files) that hold control characters are refused before anything is
// sent. Refused or reset connections are tried again after 1 s and 3 s, up to the upload.
// With TLS required, the session sends AUTH TLS before the login, protects the control and
// data connections, verifies the server's certificate against the system's CA store or the
// given CA file and checks the host name; a failed handshake or verification fails connect,
// and nothing goes out in clear.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class FtpOutcome {
    Done,    // the server did what was asked
    Refused, // the server answered, and refused it (or nothing was sent because it could not succeed)
    Failed,  // an internet error: no answer, a broken connection, a time-out, a refused login
};

struct FtpTimeouts {
    // For reaching the server, its greeting and the login.
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    // A command left unanswered, or a transfer that moves nothing, for this long is abandoned.
    std::chrono::seconds stall{60};
};

// The time-outs of sessions made without time-outs of their own; tests shorten them. Returns
// the time-outs used before.
FtpTimeouts setDefaultFtpTimeouts(FtpTimeouts timeouts);

class FtpSession {
public:
    FtpSession();
    explicit FtpSession(FtpTimeouts timeouts);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Connects to "host" or "host:port" (port 21 when none is given; an IPv6 address in
    // brackets) and logs in as "anonymous" with the password. Done once logged in; a refused
    // login is Failed.
    FtpOutcome connect(const std::string& hostAndPort, const std::string& password);

    // Whether this build's FTP client can speak TLS at all.
    static bool tlsAvailable();

    // Makes the next connect require TLS; caFile, when not empty, is the Linux path of the
    // PEM file of the certificate authorities trusted instead of the system's store.
    void requireTls(std::string caFile);

    // Changes the current remote folder to the named folder inside it. Refused leaves the
    // current folder as it was. An empty name is never sent and is Refused.
    FtpOutcome changeFolder(const std::string& name);

    // Uploads the local file in binary mode under the remote name into the current remote
    // folder. Done only when the server confirmed the whole file; uploadedBytes is then the
    // size sent.
    FtpOutcome upload(const std::string& localPath, const std::string& remoteName,
                      std::int64_t& uploadedBytes);

    // The server's SIZE of a file in the current remote folder. Refused when the server does
    // not offer SIZE (it answers the command as not implemented); Failed when it answers that
    // the file is missing, gives no answer, or the connection breaks.
    FtpOutcome remoteSize(const std::string& remoteName, std::int64_t& size);

    // Deletes a file of the current remote folder (DELE). Refused when the server does not
    // allow it or has no such file.
    FtpOutcome deleteFile(const std::string& remoteName);

    // Why the last operation did not end in Done; empty after Done.
    const std::string& errorText() const { return m_errorText; }

    // Ends the connection; a later operation needs connect() again.
    void close();

private:
    struct Handle;
    // Ends the connection a Handle holds; each client defines it beside its Handle.
    struct EndConnection {
        void operator()(Handle* handle) const;
    };

    FtpOutcome perform(const std::string& fileName, bool retryConnection);
    // What connect does before it reaches for the server: ends the connection held, refuses a
    // name or password with a control character, reads the address and refuses TLS the client
    // cannot speak. False with errorText() saying why.
    bool prepareConnect(const std::string& hostAndPort, const std::string& password, std::string& host, int& port);
    bool refuseUnsafe(const std::string& what, const std::string& name);
    // Why an operation on the named folder or file cannot start (no connection, a control
    // character, no name), or nothing when it can.
    std::optional<FtpOutcome> refuseOperand(const std::string& what, const std::string& name);

    FtpTimeouts m_timeouts;
    std::unique_ptr<Handle, EndConnection> m_handle;
    std::string m_host;
    int m_port = 21;
    std::string m_password;
    bool m_tls = false;
    std::string m_caFile;
    std::vector<std::string> m_folders;
    std::string m_errorText;
};

} // namespace platform
