#pragma once
// Game time (scaled by timeScale), real time (unscaled) and the frame counter. The App advances
// it once per frame; everything else only reads it, except timeScale and targetFrameRate.
// Times are doubles so that long runs and many small steps do not lose precision.

#include <chrono>
#include <cstdint>

namespace eng {

class Time {
public:
    double time = 0;              ///< game time since start, seconds
    float deltaTime = 0;          ///< game time of this frame
    double unscaledTime = 0;      ///< real time since start, seconds
    float unscaledDeltaTime = 0;  ///< real time of this frame
    float timeScale = 1;          ///< 0 freezes game time (ads do this)
    int64_t frameCount = 0;
    int targetFrameRate = 60;
    float fixedDeltaTime = 0.02f;  ///< physics step, game time

    /// Start a new frame of `realDelta` seconds.
    void Advance(double realDelta) {
        unscaledDeltaTime = static_cast<float>(realDelta);
        unscaledTime += realDelta;
        double scale = timeScale < 0 ? 0 : timeScale;
        deltaTime = static_cast<float>(realDelta * scale);
        time += realDelta * scale;
        ++frameCount;
    }
};

/// The local wall clock and UTC, with an offset that tests (and the headless app) can move.
/// In headless runs the clock is virtual: it starts at the real time and advances by the frame time.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// Local wall-clock time as seconds since the epoch (the device's local time zone applied).
    double LocalSeconds() const;
    /// UTC as seconds since the epoch.
    double UtcSeconds() const;
    TimePoint UtcNow() const;

    /// Move the device clock by `seconds` (negative moves it back).
    void Move(double seconds) { offset_ += seconds; }
    void SetOffset(double seconds) { offset_ = seconds; }
    double Offset() const { return offset_; }

    /// Switch to a virtual clock that starts now and moves only through Step().
    void MakeVirtual();
    void Step(double seconds);
    bool IsVirtual() const { return virtual_; }

private:
    double RealUtc() const;
    double offset_ = 0;
    bool virtual_ = false;
    double virtualUtc_ = 0;
};

}  // namespace eng
