// Interrupt requests to the process (SIGINT, SIGTERM, SIGHUP), taken on a thread of their own.
//
// While an InterruptWatch lives, the three signals are blocked in the thread that made it and in
// every thread started from it afterwards, and a watcher thread takes them. On the first one the
// handler runs on the watcher thread with the signal's name ("SIGINT", "SIGTERM", "SIGHUP"); it
// is expected to end the process (endProcessNow). A signal the process was started ignoring (as
// nohup does with SIGHUP) stays ignored. Make the watch before any other thread is started, so
// that no thread takes a signal the default way.
//
// On Windows the console's control events stand for the signals: Ctrl+C and Ctrl+Break are
// "SIGINT"; closing the console window, logging off and shutting down are "SIGHUP". The handler
// runs on the thread the system starts for the event, and one watch exists at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void(const std::string& signalName)> handler);
    // Stops the watcher and gives the calling thread its previous signal mask back.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // False when the watcher could not be set up; the signals then act as they did before.
    bool watching() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Ends the process at once with the status: no destructor runs and no other thread goes on.
[[noreturn]] void endProcessNow(int status);

} // namespace platform
