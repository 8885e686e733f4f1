#include "engine/routine/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routine/RoutineScheduler.h"

namespace eng {

namespace {
// Slack for rounding in summed frame times: a clock that lands a hair under a deadline would
// otherwise wait one more frame.
constexpr double kTimeEpsilon = 1e-7;
}

// The returned handle is resumed next: the caller for a nested routine, or a no-op that hands
// control back to Resume().
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // A stopped routine never resumes, not even the caller of a nested one.
    if (p.continuation && !(p.entry && p.entry->stopRequested)) return p.continuation;
    if (p.entry) p.entry->finished = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        LogError(std::string("Routine stopped by an exception: ") + e.what());
    } catch (...) {
        LogError("Routine stopped by an unknown exception");
    }
    // Set before the coroutine reaches its final suspend, where FinalAwaiter reads it and does not
    // continue the caller. An exception in a nested routine thus ends the whole chain and is not
    // rethrown in the caller.
    if (entry) entry->stopRequested = true;
}

// The child inherits the parent's entry, so its waits are recorded there, and returning its handle
// starts it at once.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = h_.promise();
    child.entry = parent.promise().entry;
    child.continuation = parent;
    return h_;
}

namespace detail {

bool WaitAwaiter::await_ready() {
    // An empty predicate suspends here, and Tick() then treats it as ready.
    if (kind == WaitKind::Until) return until && until();
    return false;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = h.promise().entry;
    if (!e) return;  // not started through a scheduler; stays suspended until destroyed
    const Time& t = e->scheduler->time();
    e->resumePoint = h;
    e->kind = kind;
    e->frameSet = t.frameCount;
    if (kind == WaitKind::EndOfFrame) e->scheduler->endOfFrameWaits_ = true;
    if (kind == WaitKind::GameTime || kind == WaitKind::RealTime) {
        bool game = kind == WaitKind::GameTime;
        double now = game ? t.time : t.unscaledTime;
        double carry = game ? e->carryGame : e->carryReal;
        int64_t carryFrame = game ? e->carryFrameGame : e->carryFrameReal;
        // Chain from the previous deadline of the same clock when it fell within this frame's step.
        double base = (carryFrame == t.frameCount && carry >= 0) ? carry : now;
        e->deadline = base + (seconds > 0 ? seconds : 0);
    }
    if (kind == WaitKind::Until) e->until = std::move(until);
}

}  // namespace detail

RoutineScheduler::~RoutineScheduler() {
    // Frames are destroyed root first; nested frames go with their parents.
    for (auto& e : entries_)
        if (e->root) e->root.destroy();
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine) {
    if (!routine.valid() || routine.done()) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->scheduler = this;
    entry->id = nextId_++;
    entry->owner = owner;
    entry->root = routine.Release();
    entry->root.promise().entry = entry.get();
    entry->resumePoint = entry->root;
    // Refers to the heap entry, not the vector slot, so it survives growth when the routine starts
    // others.
    RoutineEntry& e = *entry;
    entries_.push_back(std::move(entry));
    RoutineHandle h{e.id};
    Resume(e);
    // May destroy e, so the result below is looked up by id.
    if (depth_ == 0) Sweep();
    return IsRunning(h) ? h : RoutineHandle{};
}

void RoutineScheduler::Resume(RoutineEntry& e) {
    if (e.finished || e.stopRequested) return;
    e.kind = WaitKind::None;
    e.until = nullptr;
    ++depth_;
    e.running = true;
    e.resumePoint.resume();
    e.running = false;
    --depth_;
    if (e.root.done()) e.finished = true;
    if (e.finished || e.stopRequested) sweepNeeded_ = true;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& e : entries_)
        if (e->id == handle.id) e->stopRequested = sweepNeeded_ = true;
    if (depth_ == 0) Sweep();
}

void RoutineScheduler::StopAll(const void* owner) {
    for (auto& e : entries_)
        if (e->owner == owner) e->stopRequested = sweepNeeded_ = true;
    if (depth_ == 0) Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (auto& e : entries_)
        if (e->id == handle.id) return !e->finished && !e->stopRequested;
    return false;
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += (!e->finished && !e->stopRequested) ? 1 : 0;
    return n;
}

void RoutineScheduler::Sweep() {
    if (!sweepNeeded_) return;
    sweepNeeded_ = false;
    size_t w = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto& e = entries_[i];
        if ((e->finished || e->stopRequested) && !e->running) {
            if (e->root) e->root.destroy();
            continue;
        }
        if (w != i) entries_[w] = std::move(e);
        ++w;
    }
    entries_.resize(w);
}

void RoutineScheduler::Tick() {
    const int64_t frame = time_.frameCount;
    // Routines started during this pass wait for the next frame: walk only those present now.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        // Each entry is its own allocation: ask for the next ones while this one runs.
        if (i + 4 < entries_.size()) __builtin_prefetch(entries_[i + 4].get());
        RoutineEntry& e = *entries_[i];
        if (e.finished || e.stopRequested || e.frameSet >= frame) continue;
        bool ready = false;
        switch (e.kind) {
            case WaitKind::NextFrame:
                ready = true;
                break;
            case WaitKind::GameTime:
            case WaitKind::RealTime: {
                bool game = e.kind == WaitKind::GameTime;
                double now = game ? time_.time : time_.unscaledTime;
                if (now + kTimeEpsilon >= e.deadline) {
                    ready = true;
                    (game ? e.carryGame : e.carryReal) = e.deadline;
                    (game ? e.carryFrameGame : e.carryFrameReal) = frame;
                }
                break;
            }
            case WaitKind::Until:
                ready = !e.until || e.until();
                break;
            case WaitKind::EndOfFrame:
            case WaitKind::None:
                break;
        }
        if (ready) Resume(e);
    }
    Sweep();
}

void RoutineScheduler::TickEndOfFrame() {
    if (!endOfFrameWaits_) {
        Sweep();
        return;
    }
    // Set again by every routine that starts an end-of-frame wait during this pass.
    endOfFrameWaits_ = false;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        RoutineEntry& e = *entries_[i];
        if (e.finished || e.stopRequested || e.kind != WaitKind::EndOfFrame) continue;
        // Routines that reach EndOfFrame during this pass were already visited or were started
        // after it began (beyond n): they resume at the next frame's end.
        Resume(e);
    }
    Sweep();
}

}  // namespace eng
