// A real FTP server on 127.0.0.1 on a free port for the life of the object (pyftpdlib, run by
// the interpreter named in MORVANE_TEST_PYTHON). The server also ends by itself when the test
// process ends, however it ends, or after its lifetime.
//
// On Windows the interpreter may be a Linux one started through Wine (MORVANE_TEST_PYTHON
// "Z:\usr\bin\python3"): it is handed the Linux paths of its files, and sockets for its
// standard input and output, since Wine gives a Linux program no pipes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class FtpTestServer {
public:
    enum class Mode {
        Serve,       // an anonymous user may read and write anywhere below root()
        RefuseLogin, // every login is refused
        Silent,      // connections are accepted and never answered
    };

    struct Options {
        Mode mode = Mode::Serve;
        int resetFirst = 0;             // this many connections are reset at once, then it serves
        int sizeOffset = 0;             // added to every size that SIZE reports
        bool noSize = false;            // SIZE is answered as not implemented
        bool unconfirmedUploads = false; // every upload is received whole, then answered 451
        bool unansweredCommands = false; // logs in, then never answers CWD, STOR or SIZE
        int resetDataAfter = 0;          // resets an upload's data connection after this many bytes
        bool noFinalReply = false;       // receives every upload whole and never answers its end
        bool unansweredSize = false;     // never answers SIZE
        bool refuseDelete = false;       // answers every DELE with 550
        double lifetimeSeconds = 120;
        std::string tlsCertificate;     // a PEM file: explicit TLS is required, with this certificate
        std::string tlsKey;             // the PEM file of its private key
        std::string commandLog;         // every command received is appended here, one name a line
    };

    FtpTestServer();
    explicit FtpTestServer(const Options& options);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:PORT", the host component of an FTP target.
    std::string address() const;
    // The folder the server serves; removed with the server.
    const std::filesystem::path& root() const { return m_root; }

private:
    // Starts the server of this command line (the interpreter first) and reads the port it
    // listens on; throws when it does not start.
    void start(const std::vector<std::string>& command);
    void stop();

    std::filesystem::path m_root;
#ifdef _WIN32
    std::uintptr_t m_stdinSocket = ~std::uintptr_t(0);
#else
    int m_pid = -1;
    int m_stdinWrite = -1;
#endif
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int unusedLocalPort();

} // namespace testsupport
