#pragma once
// QuitSignals: the desktop OS asking the game to end. SIGTERM (kill, timeout, a session logging
// out), SIGINT (Ctrl+C) and SIGHUP (the terminal closed) each become the quit a closed window asks
// for: the main loop reads Received() once a frame and calls App::Quit, so the run ends through
// the usual teardown with exit status 0, in a headless run as in a windowed one.
//
// The handlers only note the signal and write a byte to a pipe; the pipe also wakes SleepUntil, so
// a paced frame (up to a second with --dt 1) never holds the quit back. A signal the process was
// started with ignored (nohup, a background job of a non-interactive shell) stays ignored. SDL is
// told to install no handlers of its own: it would turn SIGINT and SIGTERM into an SDL_QUIT event
// that only a window's event pump ever reads.
//
// One instance at a time, owned by the main thread; the previous handlers come back when it goes.

#include <chrono>
#include <csignal>
#include <iterator>

namespace app {

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /// The first quit signal that arrived (SIGTERM, SIGINT or SIGHUP); 0 while none has.
    int Received() const;
    /// Sleep until `deadline`, returning early once a quit signal has arrived.
    void SleepUntil(std::chrono::steady_clock::time_point deadline) const;

    /// "SIGTERM", "SIGINT", "SIGHUP"; "another signal" for any other.
    static const char* Name(int signal);

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    static constexpr int kCount = static_cast<int>(std::size(kSignals));

    int readFd_ = -1;
    int writeFd_ = -1;
    struct sigaction previous_[kCount] = {};
    bool installed_[kCount] = {};
};

}  // namespace app
