/*
 * Runs a Python FTP server script as a child process, with the Options turned into command-line
 * flags, and learns its port from the first line the server writes. The constructor makes a fresh
 * temporary root, builds the command and calls start. If anything throws, it calls stop before
 * rethrowing. On POSIX the server's standard input and output are pipes, and stop closes the
 * input, then kills and reaps the child. On Windows they are loopback socket pairs, and stop only
 * closes the input socket, which is what ends the server. Both stop paths remove the root folder.
 */
#include "FtpTestServer.h"

#include "UnderWine.h"
#include "WorkingFolder.h"

#ifdef _WIN32
#include "platform/win32/WideText.h"

#include <winsock2.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace testsupport {
namespace {

// An unset or empty variable throws; no default interpreter is searched for.
std::string pythonInterpreter()
{
    const char* python = std::getenv("MORVANE_TEST_PYTHON");
    if (!python || !*python)
        throw std::runtime_error("MORVANE_TEST_PYTHON is not set; run the tests through ctest");
    return python;
}

std::filesystem::path makeRoot()
{
    // mkdtemp rewrites the trailing XXXXXX in place and creates the folder, so the string's own
    // writable buffer is passed.
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-ftp-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the FTP server's root folder");
    return pattern;
}

const char* modeName(FtpTestServer::Mode mode)
{
    // Serve breaks out to the final return, which also covers any value outside the three named
    // ones.
    switch (mode) {
    case FtpTestServer::Mode::RefuseLogin:
        return "refuse-login";
    case FtpTestServer::Mode::Silent:
        return "silent";
    case FtpTestServer::Mode::Serve:
        break;
    }
    return "serve";
}

#ifdef _WIN32

// The path as the server names it: under Wine the server is a Linux program, on Windows itself
// the path is the server's as it is.
std::string serverPath(const std::filesystem::path& path)
{
    // Outside Wine the path passes through unchanged; under Wine an empty translation means there
    // is no Linux path for it.
    if (!underWine())
        return path.string();
    std::string linuxPath = linuxPathUnderWine(path);
    if (linuxPath.empty())
        throw std::runtime_error("no Linux path for " + path.string());
    return linuxPath;
}

void startWinsock()
{
    // The static initializer runs WSAStartup once per process, however many servers are made; a
    // failure is remembered and thrown again on every later call.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("cannot start Winsock");
}

// One argument of a command line, read back whole by the rules of CommandLineToArgvW.
std::string quotedArgument(const std::string& argument)
{
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

// Two connected sockets on 127.0.0.1: the first for this process, the second for the server.
void connectedSockets(SOCKET (&pair)[2])
{
    // Binding port 0 lets the system pick a free loopback port, and getsockname then reads it back
    // into address, so connect can reach it.
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // Both ends start invalid, so the checks after the connect can tell how far it got.
    pair[0] = pair[1] = INVALID_SOCKET;
    if (listener != INVALID_SOCKET && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::listen(listener, 1) == 0) {
        pair[0] = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (pair[0] != INVALID_SOCKET
            && ::connect(pair[0], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            pair[1] = ::accept(listener, nullptr, nullptr);
    }
    if (listener != INVALID_SOCKET)
        ::closesocket(listener);
    // Success is judged by pair[1] alone, because accept runs only after pair[0] has connected.
    if (pair[1] == INVALID_SOCKET) {
        if (pair[0] != INVALID_SOCKET)
            ::closesocket(pair[0]);
        throw std::runtime_error("cannot connect sockets for the FTP test server");
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(pair[0]), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(reinterpret_cast<HANDLE>(pair[1]), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

// Reads the port line the server prints once it listens.
int readPort(SOCKET from)
{
    std::string line;
    for (;;) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(from, &ready);
        timeval wait{20, 0};
        // Winsock ignores select's first argument; each character gets up to 20 seconds.
        if (::select(0, &ready, nullptr, nullptr, &wait) <= 0)
            throw std::runtime_error("the FTP test server did not start");
        char c = 0;
        if (::recv(from, &c, 1, 0) != 1)
            throw std::runtime_error("the FTP test server ended before it listened");
        // The line ends at '\n' and any '\r' is dropped, so "2121\r\n" yields 2121. A line with no
        // number makes std::stoi throw.
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return std::stoi(line);
}

#else

std::string serverPath(const std::filesystem::path& path)
{
    return path.string();
}

// Reads the port line the server prints once it listens.
int readPort(int fd)
{
    std::string line;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // Each character gets up to 20000 ms, the same wait as on Windows.
        if (::poll(&ready, 1, 20000) <= 0)
            throw std::runtime_error("the FTP test server did not start");
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        // A read cut short by a signal is retried; a read of 0 means the server exited before
        // printing its port.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("the FTP test server ended before it listened");
        if (c == '\n')
            break;
        line += c;
    }
    return std::stoi(line);
}

#endif

// The interpreter, the script and the options of a server with this root.
std::vector<std::string> serverCommand(const FtpTestServer::Options& options, const std::filesystem::path& root)
{
    const std::filesystem::path script = sourceFolder() / "tests" / "support" / "ftp_test_server.py";
    // The numeric options are always passed, even at zero; the flags below are added only when
    // set.
    std::vector<std::string> command{pythonInterpreter(), serverPath(script),
                                     "--mode", modeName(options.mode),
                                     "--root", serverPath(root),
                                     "--lifetime", std::to_string(options.lifetimeSeconds),
                                     "--reset-first", std::to_string(options.resetFirst),
                                     "--size-offset", std::to_string(options.sizeOffset),
                                     "--reset-data-after", std::to_string(options.resetDataAfter)};
    if (options.noSize)
        command.push_back("--no-size");
    if (options.unconfirmedUploads)
        command.push_back("--unconfirmed-uploads");
    if (options.unansweredCommands)
        command.push_back("--unanswered-commands");
    // Each path option is passed only when it is non-empty, translated by serverPath like the
    // root.
    for (const auto& [option, value] : {std::pair{"--tls-cert", &options.tlsCertificate},
                                        std::pair{"--tls-key", &options.tlsKey},
                                        std::pair{"--command-log", &options.commandLog}}) {
        if (!value->empty()) {
            command.push_back(option);
            command.push_back(serverPath(*value));
        }
    }
    if (options.noFinalReply)
        command.push_back("--no-final-reply");
    if (options.unansweredSize)
        command.push_back("--unanswered-size");
    if (options.refuseDelete)
        command.push_back("--refuse-dele");
    return command;
}

} // namespace

FtpTestServer::FtpTestServer()
    : FtpTestServer(Options{})
{
}

// A constructor that throws gets no destructor call, so the catch runs stop itself to end any
// started server and remove the root.
FtpTestServer::FtpTestServer(const Options& options)
    : m_root(makeRoot())
{
    try {
        start(serverCommand(options, m_root));
    } catch (...) {
        stop();
        throw;
    }
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

std::string FtpTestServer::address() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

#ifdef _WIN32

// The server reads its standard input from a socket whose other end this object holds, and
// writes its port to another; Wine starts a Linux program without a process handle, so closing
// that input is the one way to end it.
void FtpTestServer::start(const std::vector<std::string>& command)
{
    startWinsock();
    std::string commandLine;
    for (const std::string& argument : command)
        commandLine += (commandLine.empty() ? "" : " ") + quotedArgument(argument);
    std::wstring program;
    std::wstring wideCommandLine;
    if (!platform::toWide(command.front(), program) || !platform::toWide(commandLine, wideCommandLine))
        throw std::runtime_error("the FTP test server's command line is not UTF-8");
    SOCKET input[2];
    SOCKET output[2];
    connectedSockets(input);
    // input[0] is stored before the second pair is made, so that if it throws, the constructor's
    // stop still closes it; only input[1] is closed by hand.
    m_stdinSocket = input[0];
    try {
        connectedSockets(output);
    } catch (...) {
        ::closesocket(input[1]);
        throw;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reinterpret_cast<HANDLE>(input[1]);
    startup.hStdOutput = reinterpret_cast<HANDLE>(output[1]);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Inheritance is on, and connectedSockets marks only the server's ends inheritable, so the
    // child gets input[1] and output[1] but not this process's ends.
    const bool created = ::CreateProcessW(program.c_str(), wideCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    // The process handles are closed at once; the server is ended through its input socket
    // instead.
    if (process.hThread)
        ::CloseHandle(process.hThread);
    if (process.hProcess)
        ::CloseHandle(process.hProcess);
    ::closesocket(input[1]);
    ::closesocket(output[1]);
    // The server's ends were closed here whether or not the start succeeded. The child keeps its
    // inherited copies, so recv in readPort reports an end when the server exits.
    try {
        if (!created)
            throw std::runtime_error("cannot start the FTP test server " + command.front());
        m_port = readPort(output[0]);
    } catch (...) {
        ::closesocket(output[0]);
        throw;
    }
    ::closesocket(output[0]);
}

void FtpTestServer::stop()
{
    // Closing this end is what ends the server on Windows; nothing waits for it.
    if (m_stdinSocket != INVALID_SOCKET) {
        ::closesocket(m_stdinSocket);
        m_stdinSocket = INVALID_SOCKET;
    }
    std::error_code ignored;
    // Errors are ignored: the root may already be gone.
    std::filesystem::remove_all(m_root, ignored);
}

int unusedLocalPort()
{
    startWinsock();
    // Binds port 0 on loopback, reads the port it was given and closes the socket; another process
    // may take the port before it is used.
    const SOCKET sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock == INVALID_SOCKET)
        throw std::runtime_error("cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(sock);
        throw std::runtime_error("cannot find a free port");
    }
    ::closesocket(sock);
    return ntohs(address.sin_port);
}

#else

// The server's standard input stays open exactly as long as this process holds its write end:
// when the test process ends for any reason, the server sees the end and stops.
void FtpTestServer::start(const std::vector<std::string>& command)
{
    // A copy of the command, because argv needs writable char* pointers into strings that outlive
    // the spawn.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int toServer[2];
    int fromServer[2];
    // O_CLOEXEC keeps this process's ends out of the child; the dup2 file actions give it stdin
    // and stdout copies without the flag.
    if (::pipe2(toServer, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for the FTP test server");
    if (::pipe2(fromServer, O_CLOEXEC) != 0) {
        ::close(toServer[0]);
        ::close(toServer[1]);
        throw std::runtime_error("cannot make a pipe for the FTP test server");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0], the interpreter, is used as the path itself.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toServer[0]);
    ::close(fromServer[1]);
    // The child's ends were closed right after the spawn, so the server sees end of input once
    // toServer[1] closes, and readPort sees end of file if the server exits.
    if (spawned != 0) {
        ::close(toServer[1]);
        ::close(fromServer[0]);
        throw std::runtime_error("cannot start the FTP test server");
    }
    // The pid and input end are stored before the port is read, so the constructor's stop can end
    // the child if readPort throws.
    m_pid = pid;
    m_stdinWrite = toServer[1];
    try {
        m_port = readPort(fromServer[0]);
    } catch (...) {
        ::close(fromServer[0]);
        throw;
    }
    ::close(fromServer[0]);
}

void FtpTestServer::stop()
{
    if (m_stdinWrite >= 0) {
        ::close(m_stdinWrite);
        m_stdinWrite = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

int unusedLocalPort()
{
    // Same steps as on Windows: bind port 0 on loopback, read the given port and close the socket.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        throw std::runtime_error("cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(sock);
        throw std::runtime_error("cannot find a free port");
    }
    ::close(sock);
    return ntohs(address.sin_port);
}

#endif

} // namespace testsupport
