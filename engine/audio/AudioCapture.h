#pragma once
// AudioCapture: the mixer's record of what it was asked to sound and what reached the output, so
// tests can assert on sound without hearing it. Events are written on the main thread at the
// moment of the call (real time of the App); output figures are kept by the audio thread.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct AudioEvent {
    enum class Kind { Effect, Stop, Music, MusicStop, Pause, Resume };
    Kind kind = Kind::Effect;
    double time = 0;    ///< App real time, seconds
    std::string name;   ///< effect or track
    int voice = -1;     ///< effect voice used
    float volume = 0;   ///< final 0..1, master and bus included
    float pitch = 1;    ///< playback rate used
    std::string stole;  ///< the effect cut off to make room, if any
};

/// Mixed output as the device took it: frames, the loudest sample and how many hit full scale.
struct AudioOutputStats {
    uint64_t frames = 0;
    float peak = 0;  ///< 0..1
    uint64_t clipped = 0;
};

class AudioCapture {
public:
    /// Turn the event record off for long runs (on by default; it holds at most kMaxEvents).
    bool recording = true;
    static constexpr size_t kMaxEvents = 4096;

    const std::vector<AudioEvent>& events() const { return events_; }
    void Clear() { events_.clear(); }
    /// How many events of `kind` (and `name`, when given) were recorded.
    int Count(AudioEvent::Kind kind, std::string_view name = {}) const {
        return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
            return e.kind == kind && (name.empty() || e.name == name);
        }));
    }
    int Effects(std::string_view name = {}) const { return Count(AudioEvent::Kind::Effect, name); }

    /// Output since the last ResetOutput (audio thread figures, read at any time).
    AudioOutputStats output() const {
        return {frames_.load(), static_cast<float>(peak_.load()) / 32767.0f, clipped_.load()};
    }
    void ResetOutput() {
        frames_ = 0;
        peak_ = 0;
        clipped_ = 0;
    }

    void Record(AudioEvent e) {
        if (!recording) return;
        if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
        events_.push_back(std::move(e));
    }
    /// Audio thread: account for one mixed buffer of interleaved S16.
    void Account(const int16_t* samples, size_t count, int channels) {
        int peak = 0;
        uint64_t clipped = 0;
        for (size_t i = 0; i < count; ++i) {
            int v = samples[i] < 0 ? -static_cast<int>(samples[i]) : samples[i];
            peak = std::max(peak, v);
            clipped += v >= 32767;
        }
        frames_ += count / static_cast<size_t>(channels > 0 ? channels : 1);
        clipped_ += clipped;
        int old = peak_.load();
        while (peak > old && !peak_.compare_exchange_weak(old, peak)) {
        }
    }

private:
    std::vector<AudioEvent> events_;
    std::atomic<uint64_t> frames_{0};
    std::atomic<int> peak_{0};
    std::atomic<uint64_t> clipped_{0};
};

}  // namespace eng
