#pragma once
// Runs started routines. The App calls Tick() in the routine phase of each frame (next-frame,
// time and condition waits) and TickEndOfFrame() after render.

#include <memory>
#include <vector>

#include "engine/routine/Routine.h"

namespace eng {

class Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Take `routine`, run it to its first wait, and return its handle (empty if it ended at once).
    RoutineHandle Start(const void* owner, Routine routine);
    /// Stop one routine; safe from inside any routine, including the one being stopped.
    void Stop(RoutineHandle handle);
    void StopAll(const void* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const;

    void Tick();
    void TickEndOfFrame();

    const Time& time() const { return time_; }

private:
    friend struct detail::WaitAwaiter;
    void Resume(RoutineEntry& e);
    void Sweep();
    const Time& time_;
    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    uint64_t nextId_ = 1;
    int depth_ = 0;  // >0 while resuming; finished entries are swept only at depth 0
    // Most frames nothing ends and nothing waits for the end of the frame: these spare the walks.
    bool sweepNeeded_ = false;      // an entry finished or was stopped since the last sweep
    bool endOfFrameWaits_ = false;  // an entry began an EndOfFrame wait since the last end-of-frame pass
};

}  // namespace eng
