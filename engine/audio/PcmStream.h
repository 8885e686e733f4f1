#pragma once
// PcmStream: one streaming voice for sound decoded outside the mixer (the house-ad video).
//
// It is mixed through SDL_mixer's post-mix hook, not a second SDL audio device: one device means
// one clock and one buffer delay for everything heard, the master volume and the app's pause
// apply to it with no extra work, and phones keep a single audio stream open (a second device
// doubles the platform's latency and wake-ups, and some Android audio paths refuse it).
//
// Format: interleaved signed 16-bit or 32-bit float samples at any rate and channel count; SDL
// converts them to the device's format as they are read. Thread-safe: a decoder thread may Push
// while the main thread mutes or stops and the audio thread mixes.
//
//   auto& s = Audio::TryOf(app)->stream();
//   s.Begin(PcmFormat::F32, 48000, 2);
//   s.Push(samples, frames);      // from the decoder, keeping QueuedSeconds() under ~0.5 s
//   s.Flush();                    // at the end of the sound: let the tail play out
//   s.End();                      // on stop: what is queued is dropped at once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct _SDL_AudioStream;

namespace eng {

enum class PcmFormat { S16, F32 };

class PcmStream {
public:
    /// `deviceRate`/`deviceChannels`: what the mixer's device plays (S16).
    PcmStream(int deviceRate, int deviceChannels);
    ~PcmStream();
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    /// Start a stream of `format` at `rate` Hz with `channels` (1..8); drops any earlier one.
    /// False (logged by the caller) for a rate or channel count SDL cannot convert.
    bool Begin(PcmFormat format, int rate, int channels);
    /// Queue `frames` frames of interleaved samples (S16: int16_t, F32: float). False when no
    /// stream is open. The data is copied; the caller keeps its buffer.
    bool Push(const void* samples, size_t frames);
    /// No more input for now (the stream's end): the converter releases the few frames it holds
    /// back for resampling, so the very end is heard too.
    void Flush();
    /// Stop: drop everything still queued, so nothing of the old stream is heard later.
    void End();
    bool active() const;

    /// A muted stream is still consumed at the device's pace (so a player timing itself by it
    /// stays in step) but adds nothing to the output.
    void SetMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    /// Its own volume, 0..1, under the master volume.
    void SetVolume(float v) { volume_ = v < 0 ? 0 : v > 1 ? 1 : v; }

    /// Seconds of sound queued and not yet played, at the device's rate.
    double QueuedSeconds() const;
    /// Device frames of this stream played (heard or muted) since Begin.
    uint64_t playedFrames() const { return played_; }

    /// Audio thread: add the stream's next `frames` device frames into `out` (interleaved S16),
    /// scaled by `gain`. Paused output takes nothing.
    void MixInto(int16_t* out, int frames, float gain);

private:
    int deviceRate_, deviceChannels_;
    mutable std::mutex mutex_;
    _SDL_AudioStream* stream_ = nullptr;
    size_t inputFrameBytes_ = 0;
    std::atomic<bool> muted_{false};
    std::atomic<float> volume_{1};
    std::atomic<uint64_t> played_{0};
};

}  // namespace eng
