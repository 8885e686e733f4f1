// QuitSignals in the test's own process: a quit signal is noted, not obeyed (the main loop does the
// quitting), wakes a frame's sleep at once, and leaves an inherited ignore and the earlier handlers
// as it found them.

#include "app/QuitSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void (*HandlerOf(int signal))(int) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(QuitSignals, EachQuitSignalIsNotedAndTheFirstOneWins) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(app::QuitSignals::Name(signal));
        const app::QuitSignals signals;
        EXPECT_EQ(signals.Received(), 0);
        ASSERT_EQ(std::raise(signal), 0);  // the process lives on: the handler only takes note
        EXPECT_EQ(signals.Received(), signal);
        std::raise(signal == SIGTERM ? SIGINT : SIGTERM);
        EXPECT_EQ(signals.Received(), signal);
    }
    EXPECT_EQ(std::string(app::QuitSignals::Name(SIGHUP)), "SIGHUP");
}

TEST(QuitSignals, ASignalCutsASleepShort) {
    const app::QuitSignals signals;
    // Without a signal the sleep lasts to its deadline.
    auto start = Clock::now();
    signals.SleepUntil(start + 50ms);
    EXPECT_GE(Clock::now() - start, 50ms);

    // From another thread, as a signal may land on any of the game's threads.
    start = Clock::now();
    std::thread sender([] {
        std::this_thread::sleep_for(100ms);
        ::kill(::getpid(), SIGTERM);
    });
    signals.SleepUntil(start + 30s);
    const auto slept = Clock::now() - start;
    sender.join();
    EXPECT_EQ(signals.Received(), SIGTERM);
    EXPECT_LT(slept, 5s);
    // Once a quit is asked for, no sleep holds it back.
    start = Clock::now();
    signals.SleepUntil(start + 30s);
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(QuitSignals, AnInheritedIgnoreAndTheEarlierHandlersStay) {
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    auto* const termBefore = HandlerOf(SIGTERM);
    {
        const app::QuitSignals signals;
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);  // as nohup left it
        EXPECT_NE(HandlerOf(SIGTERM), termBefore);
        std::raise(SIGHUP);
        EXPECT_EQ(signals.Received(), 0);
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGTERM), termBefore);
    sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
