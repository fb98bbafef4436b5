// What every FTP client of the platform checks the same way before it talks to a server: the
// server's address, names holding control characters, and the pauses between connection
// attempts (not part of the interface other modules use). FtpRules.cpp also holds the members
// of FtpSession both clients share, which reach no system call: its construction with the
// time-outs, the checks connect makes first and the refusal of names.
#pragma once

#include "platform/FtpClient.h"

#include <chrono>
#include <string>

namespace platform {

// A refused or reset connection is tried again after each of these pauses, in turn.
constexpr std::chrono::milliseconds ftpRetryPauses[] = {std::chrono::seconds(1), std::chrono::seconds(3)};

// The time-outs setDefaultFtpTimeouts set last.
FtpTimeouts currentDefaultFtpTimeouts();

// Splits "host", "host:port", "[v6]" or "[v6]:port" (a bare address with several colons is
// IPv6, given back in brackets); port 21 when none is given. On failure, error says why.
bool splitHostAndPort(const std::string& text, std::string& host, int& port, std::string& error);

} // namespace platform
