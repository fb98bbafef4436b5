/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the constructing thread and reads them through a signalfd
 * on a watcher thread, which calls the handler once and ends. A pipe lets the destructor wake and
 * join that thread before it restores the old mask. Each failure in the constructor undoes its own
 * earlier steps and leaves m_state empty, so watching() is false and the destructor does nothing.
 */
#include "platform/Interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {

struct InterruptWatch::State {
    sigset_t previousMask;
    int signalFd = -1;
    int stopPipe[2] = {-1, -1};
    std::thread watcher;
};

namespace {

const char* signalName(int number)
{
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    // Only the three watched signals reach the signalfd, so any other number here is SIGHUP.
    default:
        return "SIGHUP";
    }
}

// A signal already set to SIG_IGN is left out of the watched set, so it stays ignored.
bool startedIgnoring(int number)
{
    struct sigaction current {};
    return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

InterruptWatch::InterruptWatch(std::function<void(const std::string& signalName)> handler)
{
    auto state = std::make_unique<State>();
    sigset_t watched;
    sigemptyset(&watched);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        if (!startedIgnoring(number))
            sigaddset(&watched, number);
    }
    if (::pipe2(state->stopPipe, O_CLOEXEC) != 0)
        return;
    // The mask is set before the thread starts, so the watcher inherits it and no thread takes
    // these signals the default way.
    if (::pthread_sigmask(SIG_BLOCK, &watched, &state->previousMask) != 0) {
        ::close(state->stopPipe[0]);
        ::close(state->stopPipe[1]);
        return;
    }
    state->signalFd = ::signalfd(-1, &watched, SFD_CLOEXEC);
    if (state->signalFd < 0) {
        ::pthread_sigmask(SIG_SETMASK, &state->previousMask, nullptr);
        ::close(state->stopPipe[0]);
        ::close(state->stopPipe[1]);
        return;
    }
    const int signalFd = state->signalFd;
    const int stopFd = state->stopPipe[0];
    state->watcher = std::thread([signalFd, stopFd, handler = std::move(handler)] {
        pollfd ready[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        for (;;) {
            if (::poll(ready, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // A byte on the stop pipe ends the thread even if a signal is pending at the same
            // time.
            if (ready[1].revents != 0)
                return;
            signalfd_siginfo info {};
            if (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                handler(signalName(static_cast<int>(info.ssi_signo)));
                return;
            }
        }
    });
    m_state = std::move(state);
}

InterruptWatch::~InterruptWatch()
{
    if (!m_state)
        return;
    const char stop = 1;
    // Retried on EINTR, since join waits until the watcher sees this byte or has already run the
    // handler.
    while (::write(m_state->stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_state->watcher.join();
    ::close(m_state->signalFd);
    ::close(m_state->stopPipe[0]);
    ::close(m_state->stopPipe[1]);
    ::pthread_sigmask(SIG_SETMASK, &m_state->previousMask, nullptr);
}

bool InterruptWatch::watching() const
{
    return m_state != nullptr;
}

void endProcessNow(int status)
{
    ::_exit(status);
}

} // namespace platform
