// FTP sessions made while an object lives give up on a silent server after 2 s instead of
// 30 s to connect and a minute to answer.
#pragma once

#include "platform/FtpClient.h"

#include <chrono>

namespace testsupport {

class QuickFtpTimeouts {
public:
    QuickFtpTimeouts()
        : m_previous(platform::setDefaultFtpTimeouts({std::chrono::seconds(2), std::chrono::seconds(2)}))
    {
    }
    ~QuickFtpTimeouts() { platform::setDefaultFtpTimeouts(m_previous); }
    QuickFtpTimeouts(const QuickFtpTimeouts&) = delete;
    QuickFtpTimeouts& operator=(const QuickFtpTimeouts&) = delete;

private:
    platform::FtpTimeouts m_previous;
};

} // namespace testsupport
