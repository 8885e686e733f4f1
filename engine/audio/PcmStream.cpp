#include "engine/audio/PcmStream.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace eng {

namespace {
// More than the converter's hold-back at any supported rate; silent, so too much costs nothing.
constexpr size_t kFlushSilenceFrames = 2048;
}  // namespace

PcmStream::PcmStream(int deviceRate, int deviceChannels)
    : deviceRate_(deviceRate), deviceChannels_(deviceChannels) {}

PcmStream::~PcmStream() {
    End();
}

bool PcmStream::Begin(PcmFormat format, int rate, int channels) {
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 8) return false;
    SDL_AudioFormat in = format == PcmFormat::S16 ? AUDIO_S16SYS : AUDIO_F32SYS;
    SDL_AudioStream* s = SDL_NewAudioStream(in, static_cast<Uint8>(channels), rate, AUDIO_S16SYS,
                                            static_cast<Uint8>(deviceChannels_), deviceRate_);
    if (!s) return false;
    std::lock_guard lock(mutex_);
    if (stream_) SDL_FreeAudioStream(stream_);
    stream_ = s;
    inputFrameBytes_ = static_cast<size_t>(channels) * (format == PcmFormat::S16 ? 2 : 4);
    played_ = 0;
    return true;
}

bool PcmStream::Push(const void* samples, size_t frames) {
    std::lock_guard lock(mutex_);
    if (!stream_ || !samples) return false;
    if (frames == 0) return true;
    return SDL_AudioStreamPut(stream_, samples, static_cast<int>(frames * inputFrameBytes_)) == 0;
}

void PcmStream::Flush() {
    std::lock_guard lock(mutex_);
    if (!stream_) return;
    // SDL's converter keeps up to a packet of input back while resampling, and its own flush does
    // not always give it up: a little silence behind the tail pushes the tail through.
    const std::vector<char> silence(kFlushSilenceFrames * inputFrameBytes_, 0);
    SDL_AudioStreamPut(stream_, silence.data(), static_cast<int>(silence.size()));
    SDL_AudioStreamFlush(stream_);
}

void PcmStream::End() {
    std::lock_guard lock(mutex_);
    if (stream_) SDL_FreeAudioStream(stream_);
    stream_ = nullptr;
}

bool PcmStream::active() const {
    std::lock_guard lock(mutex_);
    return stream_ != nullptr;
}

double PcmStream::QueuedSeconds() const {
    std::lock_guard lock(mutex_);
    if (!stream_) return 0;
    const int bytes = SDL_AudioStreamAvailable(stream_);
    return static_cast<double>(bytes) / (2.0 * deviceChannels_ * deviceRate_);
}

void PcmStream::MixInto(int16_t* out, int frames, float gain) {
    // A small buffer per call keeps the audio thread free of allocation after the first one.
    thread_local std::vector<int16_t> buffer;
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(deviceChannels_);
    if (buffer.size() < samples) buffer.resize(samples);
    int got = 0;
    {
        std::lock_guard lock(mutex_);
        if (!stream_) return;
        got = SDL_AudioStreamGet(stream_, buffer.data(), static_cast<int>(samples * 2));
    }
    if (got <= 0) return;
    const size_t n = static_cast<size_t>(got) / 2;
    played_ += n / static_cast<size_t>(deviceChannels_);
    if (muted_) return;
    const float g = gain * volume_.load();
    for (size_t i = 0; i < n; ++i) {
        const float v = static_cast<float>(out[i]) + static_cast<float>(buffer[i]) * g;
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

}  // namespace eng
