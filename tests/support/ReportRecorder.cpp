/*
 * Registers a window under the given title whose handler records each progress report and wakes
 * any waiting test, and unregisters it on destruction so the handler's captured this is never used
 * after the object is gone. Every read and write of the recorded state goes through one mutex,
 * since the handler and a test reading the reports can run at the same time. report() builds the
 * expected message a test compares against, and operator== and PrintTo let gtest compare and print
 * these messages.
 */
#include "ReportRecorder.h"

#include <algorithm>

namespace testsupport {

ReportRecorder::ReportRecorder(const std::string& title)
{
    const unsigned progressMessage = platform::registerWindowMessage(LibraryMessageName);
    m_window = platform::registerWindow(
        title, [this, progressMessage](unsigned message, std::uintptr_t param, platform::MessagePayload payload) {
            std::lock_guard lock(m_mutex);
            // A message that is not the progress message, has another parameter or carries no
            // payload is not recorded; it only clears the flag, so one stray message keeps
            // allCameAsProgressMessages() false for the rest of the object's life.
            if (message != progressMessage || param != LibraryMessageParam || !payload)
                m_allProgressMessages = false;
            else
                m_reports.push_back(*std::static_pointer_cast<LibraryMessage>(payload));
            // Notified for every message, recorded or not, so waitFor re-checks its count each
            // time; a stray message only makes it check and wait again.
            m_arrived.notify_all();
        });
}

ReportRecorder::~ReportRecorder()
{
    platform::unregisterWindow(m_window);
}

std::vector<LibraryMessage> ReportRecorder::reports() const
{
    std::lock_guard lock(m_mutex);
    return m_reports;
}

bool ReportRecorder::allCameAsProgressMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_allProgressMessages;
}

bool ReportRecorder::waitFor(const std::string& messageText, int count,
                             std::chrono::seconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked under the lock before the first wait, so reports that came before
    // the call count too; e.g. waitFor("done", 2) returns true at once when two such reports are
    // already stored, and false only when the time-out passes with fewer.
    return m_arrived.wait_for(lock, timeout, [&] {
        return std::count_if(m_reports.begin(), m_reports.end(), [&](const LibraryMessage& r) {
                   return r.messageText == messageText;
               }) >= count;
    });
}

LibraryMessage report(int progress, const std::string& text, int eventCode, int updateStatus,
                      int ftpSent)
{
    LibraryMessage message;
    message.statusText = text;
    message.progress = progress;
    message.messageText = text;
    message.eventCode = eventCode;
    message.updateStatus = updateStatus;
    message.ftpSent = ftpSent;
    return message;
}

} // namespace testsupport

// Compares every field, so tests can compare whole report vectors; PrintTo gives gtest a readable
// form when they differ.
bool operator==(const LibraryMessage& a, const LibraryMessage& b)
{
    return a.statusText == b.statusText && a.progress == b.progress && a.messageText == b.messageText
           && a.eventCode == b.eventCode && a.updateStatus == b.updateStatus && a.ftpSent == b.ftpSent;
}

void PrintTo(const LibraryMessage& message, std::ostream* out)
{
    *out << "{" << message.progress << ", \"" << message.statusText << "\"/\"" << message.messageText
         << "\", code " << message.eventCode << ", update " << message.updateStatus << ", ftp "
         << message.ftpSent << "}";
}
