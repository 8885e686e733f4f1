#pragma once
// AudioSink: where a video's sound goes. The video player pushes interleaved signed 16-bit PCM
// on the main thread, in presentation order, a little ahead of the picture. NullAudioSink drops
// the samples (and counts them, for tests); an adapter to the mixer's streaming voice takes its
// place once the mixer exists.

#include <cstddef>
#include <cstdint>

namespace eng {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    /// A stream of `sampleRate` Hz with `channels` interleaved channels begins.
    virtual void Begin(int sampleRate, int channels) = 0;
    /// `frames` sample frames (frames x channels values) to play after what was pushed before.
    virtual void Push(const int16_t* samples, size_t frames) = 0;
    /// Silence or restore the stream without stopping it (the video's mute button).
    virtual void SetMuted(bool muted) = 0;
    /// Playback stopped: drop what is queued.
    virtual void End() = 0;
};

class NullAudioSink final : public AudioSink {
public:
    void Begin(int rate, int ch) override {
        sampleRate = rate;
        channels = ch;
        ++streams;
    }
    void Push(const int16_t*, size_t frames) override {
        if (!muted) framesPlayed += frames;
    }
    void SetMuted(bool m) override { muted = m; }
    void End() override {}

    int sampleRate = 0, channels = 0, streams = 0;
    bool muted = false;
    size_t framesPlayed = 0;  ///< frames pushed while not muted
};

}  // namespace eng
