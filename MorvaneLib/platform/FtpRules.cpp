/*
 * Vets what an FTP connection is given before any network use. splitHostAndPort turns an address
 * text into host and port. Each default-built FtpSession copies a mutex-guarded, process-wide
 * FtpTimeouts value at construction, so later changes reach only later sessions. prepareConnect
 * resets the session and checks the address, the password and the TLS demand, which requireTls
 * must set beforehand. refuseOperand gates later commands on a live handle and a usable name.
 */
#include "platform/FtpRules.h"

#include "text/PlainText.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex defaultTimeoutsMutex;
FtpTimeouts defaultTimeouts;

} // namespace

bool splitHostAndPort(const std::string& text, std::string& host, int& port, std::string& error)
{
    std::string portText;
    // Bracketed form: the host keeps its brackets and only ':port' may follow, so '[::1]:990'
    // gives host '[::1]' and port 990, while '[::1]x' or '[::1]:' fail.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            error = "Malformed FTP server address: " + text;
            return false;
        }
        host = text.substr(0, close + 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                error = "Malformed FTP server address: " + text;
                return false;
            }
            portText = rest.substr(1);
            if (portText.empty()) {
                error = "Malformed FTP server address: " + text;
                return false;
            }
        }
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        const auto colon = text.find(':');
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (portText.empty()) {
            error = "Malformed FTP server address: " + text;
            return false;
        }
    } else if (text.find(':') != std::string::npos) {
        host = "[" + text + "]";
    } else {
        host = text;
    }
    if (host.empty() || host == "[]") {
        error = "No FTP server is named";
        return false;
    }
    port = 21;
    if (!portText.empty()) {
        // At most five digits keeps std::stoi from overflowing. '99999' passes the digit test but
        // fails the range, and '123456' or '2x' become 0 and fail.
        const bool digits = portText.size() <= 5 &&
                            std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int value = digits ? std::stoi(portText) : 0;
        if (value < 1 || value > 65535) {
            error = "Invalid FTP port: " + portText;
            return false;
        }
        port = value;
    }
    return true;
}

FtpTimeouts setDefaultFtpTimeouts(FtpTimeouts timeouts)
{
    std::lock_guard lock(defaultTimeoutsMutex);
    // The swap leaves the previous defaults in the parameter, which is what is returned.
    std::swap(defaultTimeouts, timeouts);
    return timeouts;
}

FtpTimeouts currentDefaultFtpTimeouts()
{
    std::lock_guard lock(defaultTimeoutsMutex);
    return defaultTimeouts;
}

FtpSession::FtpSession()
    : m_timeouts(currentDefaultFtpTimeouts())
{
}

FtpSession::FtpSession(FtpTimeouts timeouts)
    : m_timeouts(timeouts)
{
}

FtpSession::~FtpSession() = default;

void FtpSession::close()
{
    m_handle.reset();
    m_folders.clear();
    m_host.clear();
    m_password.clear();
}

bool FtpSession::prepareConnect(const std::string& hostAndPort, const std::string& password, std::string& host,
                                int& port)
{
    // close runs first, so a failed check leaves no earlier connection, host or password behind.
    close();
    m_errorText.clear();
    if (refuseUnsafe("FTP server name", hostAndPort) || refuseUnsafe("FTP password", password)
        || !splitHostAndPort(hostAndPort, host, port, m_errorText))
        return false;
    // Refused here so that nothing leaves the machine unencrypted when TLS was asked for.
    if (m_tls && !tlsAvailable()) {
        m_errorText = "TLS is required, but this FTP client has no TLS support; nothing was sent";
        return false;
    }
    return true;
}

bool FtpSession::refuseUnsafe(const std::string& what, const std::string& name)
{
    if (!plaintext::holdsControlCharacter(name))
        return false;
    m_errorText = "The " + what + " holds a control character";
    return true;
}

std::optional<FtpOutcome> FtpSession::refuseOperand(const std::string& what, const std::string& name)
{
    m_errorText.clear();
    // Order matters: without a connection the result is Failed even for an empty name, which
    // otherwise yields Refused.
    if (!m_handle) {
        m_errorText = "Not connected to an FTP server";
        return FtpOutcome::Failed;
    }
    if (refuseUnsafe(what, name))
        return FtpOutcome::Failed;
    if (name.empty()) {
        m_errorText = "No " + what + " given";
        return FtpOutcome::Refused;
    }
    return std::nullopt;
}

void FtpSession::requireTls(std::string caFile)
{
    m_tls = true;
    m_caFile = std::move(caFile);
}

} // namespace platform
