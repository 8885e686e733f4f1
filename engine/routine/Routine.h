#pragma once
// Stepped routines as C++20 coroutines. A function returning Routine may co_await:
//   NextFrame()          resume in the next frame's routine phase
//   EndOfFrame()         resume after this frame's render
//   Seconds(s)           s seconds of game time (frozen while timeScale is 0)
//   RealSeconds(s)       s seconds of real time (runs while timeScale is 0)
//   Until(pred)          pred tested at once, then once per frame
//   AnotherRoutine()     run a nested routine to its end
// Time waits carry the leftover of the previous time wait, so chained waits do not drift.
// Start a routine with Component::StartRoutine; it never resumes after its owner is gone.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace eng {

class RoutineScheduler;
struct RoutineEntry;

/// Identifies a started routine; 0 is "none".
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Until };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineEntry* entry = nullptr;         // scheduler record of the outermost routine
        std::coroutine_handle<> continuation;  // the routine awaiting this one, if nested
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }

    // Awaiting a Routine runs it nested inside the caller.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    /// Give up ownership of the frame (the scheduler takes it).
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

/// Scheduler record of one started routine (internal; exposed for awaiters in other modules).
struct RoutineEntry {
    RoutineScheduler* scheduler = nullptr;
    uint64_t id = 0;
    const void* owner = nullptr;          // the owning component
    Routine::Handle root;                 // owned frame of the outermost routine
    std::coroutine_handle<> resumePoint;  // innermost suspended frame
    WaitKind kind = WaitKind::None;
    double deadline = 0;
    std::function<bool()> until;
    int64_t frameSet = -1;  // frame in which the wait began
    // Carry-over: the deadline of the last completed time wait, per clock, while still current.
    double carryGame = -1, carryReal = -1;
    int64_t carryFrameGame = -1, carryFrameReal = -1;
    bool running = false;
    bool finished = false;
    bool stopRequested = false;
};

namespace detail {
/// Base of every awaiter: records the wait on the routine's entry and suspends it.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready();
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame};
}
inline detail::WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame};
}
inline detail::WaitAwaiter Seconds(double s) {
    return {WaitKind::GameTime, s};
}
inline detail::WaitAwaiter RealSeconds(double s) {
    return {WaitKind::RealTime, s};
}
inline detail::WaitAwaiter Until(std::function<bool()> pred) {
    return {WaitKind::Until, 0, std::move(pred)};
}

}  // namespace eng
