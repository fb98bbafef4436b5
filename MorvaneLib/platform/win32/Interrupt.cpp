#include "platform/Interrupt.h"

#include <mutex>
#include <utility>
#include <windows.h>

namespace platform {

// The console's control events reach the process on a thread the system starts for each: Ctrl+C
// and Ctrl+Break are the interrupt ("SIGINT"), closing the console window, logging off and
// shutting down are the hang-up ("SIGHUP"). The system ends the process once the routine returns
// from a close, log-off or shut-down event, so the handler runs inside the routine.
struct InterruptWatch::State {
    std::function<void(const std::string&)> handler;
};

namespace {

std::mutex watchLock;
const std::function<void(const std::string&)>* activeHandler = nullptr;
bool handled = false;

const char* eventName(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? "SIGINT" : "SIGHUP";
}

BOOL WINAPI onControlEvent(DWORD event)
{
    const std::lock_guard lock(watchLock);
    if (!activeHandler)
        return FALSE;
    if (!handled) {
        handled = true;
        (*activeHandler)(eventName(event));
    }
    return TRUE;
}

} // namespace

InterruptWatch::InterruptWatch(std::function<void(const std::string& signalName)> handler)
{
    auto state = std::make_unique<State>();
    state->handler = std::move(handler);
    const std::lock_guard lock(watchLock);
    if (activeHandler || !::SetConsoleCtrlHandler(onControlEvent, TRUE))
        return;
    activeHandler = &state->handler;
    handled = false;
    m_state = std::move(state);
}

InterruptWatch::~InterruptWatch()
{
    if (!m_state)
        return;
    ::SetConsoleCtrlHandler(onControlEvent, FALSE);
    // Waits for a handler that is running now.
    const std::lock_guard lock(watchLock);
    activeHandler = nullptr;
}

bool InterruptWatch::watching() const
{
    return m_state != nullptr;
}

void endProcessNow(int status)
{
    ::ExitProcess(static_cast<UINT>(status));
}

} // namespace platform
