#include "app/QuitSignals.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"

namespace app {

namespace {

// A handler reaches nothing but globals: the write end of the live QuitSignals' pipe and the first
// signal heard. Lock-free atomics are safe to touch from a handler; these two are set and cleared
// only by the QuitSignals that owns them.
std::atomic<int> g_wakeFd{-1};
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnQuitSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    g_received.compare_exchange_strong(none, signal);
    if (const int fd = g_wakeFd.load(); fd >= 0) {
        const char byte = 1;
        // A full pipe is already readable: the sleeper wakes either way.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool StartedIgnored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

QuitSignals::QuitSignals() {
    // Before any SDL_Init: SDL's own handlers would post an SDL_QUIT no headless run reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFd_ = fds[0];
        writeFd_ = fds[1];
    } else {
        eng::LogWarning("strapgo: no pipe for quit signals (" + std::system_category().message(errno) +
                        "); a signal still quits, a little later");
    }
    g_received.store(0);
    g_wakeFd.store(writeFd_);
    for (int i = 0; i < kCount; ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || StartedIgnored(current)) continue;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;  // file and socket calls elsewhere carry on undisturbed
        installed_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
    }
}

QuitSignals::~QuitSignals() {
    g_wakeFd.store(-1);
    for (int i = 0; i < kCount; ++i)
        if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    g_received.store(0);
    if (readFd_ >= 0) ::close(readFd_);
    if (writeFd_ >= 0) ::close(writeFd_);
}

int QuitSignals::Received() const {
    return g_received.load();
}

void QuitSignals::SleepUntil(std::chrono::steady_clock::time_point deadline) const {
    using namespace std::chrono;
    for (;;) {
        if (Received()) return;
        const auto now = steady_clock::now();
        if (now >= deadline) return;
        const auto left = duration_cast<nanoseconds>(deadline - now);
        if (readFd_ < 0) {
            std::this_thread::sleep_for(std::min<nanoseconds>(left, milliseconds(50)));
            continue;
        }
        const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                               static_cast<long>(left.count() % 1'000'000'000)};
        pollfd wake{readFd_, POLLIN, 0};
        // Readable, interrupted or timed out: the loop looks again.
        ::ppoll(&wake, 1, &timeout, nullptr);
    }
}

const char* QuitSignals::Name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "another signal";
    }
}

}  // namespace app
