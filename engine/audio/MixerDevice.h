#pragma once
// The SDL_mixer adapter behind Audio (internal to engine/audio). It opens the device (SDL's dummy
// driver when asked or when nothing else opens), runs the worker thread that decodes sounds and
// applies the main thread's commands in order, and owns the post-mix hook that adds the PCM
// stream and keeps the capture sink's output figures.
// Channels: 0 .. voices-1 are effect voices, the two after them the music decks.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioCapture.h"
#include "engine/audio/PcmStream.h"
#include "engine/audio/SoundLibrary.h"

namespace eng {

struct EffectTuning {
    int index = -1;
    double seconds = 0;          ///< at pitch 1
    std::vector<float> pitches;  ///< the resampled copies, one entry each; {1} without jitter
    float volume = 1, volumeJitter = 0, pitchJitter = 0;
};

namespace audio_detail {

struct MusicTuning {
    std::string file;
    float volume = 1;
};

/// What the worker found in the sound folder; immutable once published.
struct Bank {
    std::map<std::string, EffectTuning, std::less<>> effects;
    std::map<std::string, MusicTuning, std::less<>> music;
    std::vector<std::string> problems;  ///< one log line each, written by the main thread
};

struct Command {
    enum class Op { Play, Halt, Volume, Music, MusicStop, Pause, Resume } op = Op::Play;
    int channel = -1;
    int sample = -1, variant = 0;
    int volume = 0;  ///< 0..128
    int loops = 0;   ///< -1 forever
    int ms = 0;      ///< fade
    std::string name;
};

class AlsaErrorsToLog;

class MixerDevice {
public:
    struct Setup {
        bool dummy = true;
        int frequency = 44100, bufferFrames = 512, voices = 8;
        std::string folder;
        std::function<std::optional<std::string>(const std::string&)> readFile;
        std::shared_ptr<SoundLibrary> library;  ///< where decoded sounds are kept (never null)
    };
    MixerDevice(const Setup& setup, AudioCapture& capture);
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    /// Empty when no device could be opened at all.
    const std::string& driver() const { return driver_; }
    /// Why the real device could not be opened (SDL's error), when it was tried and failed.
    const std::string& realFailure() const { return realFailure_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    void AttachStream(PcmStream* s) { stream_ = s; }
    /// Problems met after the bank was published (a music track that will not load).
    std::vector<std::string> TakeProblems();

    void Send(Command c);
    /// The bank, once the worker has finished decoding effects (nullptr before).
    std::shared_ptr<const Bank> TakeBank();
    /// Begin decoding the sound list on the worker (once; later calls do nothing).
    void StartLoading();
    /// Start loading if not yet, and wait for the bank at most `seconds`.
    bool WaitForBank(double seconds);

    /// Post-mix gain of the PCM stream (master volume); 0 while paused stops it being consumed.
    void SetStreamGain(float g) { streamGain_ = g; }
    void SetPaused(bool p) { paused_ = p; }

private:
    struct Sample;
    void Run();
    void Load();
    void Apply(const Command& c);
    Sample* MusicSample(const std::string& name);
    static void PostMix(void* self, unsigned char* stream, int len);

    Setup setup_;
    AudioCapture& capture_;
    std::unique_ptr<AlsaErrorsToLog> alsaErrors_;  // before the device opens, after it closes
    std::string driver_;
    std::string realFailure_;
    int rate_ = 44100, channels_ = 2;
    bool audioInit_ = false, mixerOpen_ = false;
    std::atomic<PcmStream*> stream_{nullptr};
    std::atomic<float> streamGain_{1};
    std::atomic<bool> paused_{false};

    // Worker-owned: decoded sounds (effects by index and variant, music by name).
    std::vector<std::vector<std::unique_ptr<Sample>>> effects_;
    std::map<std::string, std::unique_ptr<Sample>, std::less<>> music_;
    std::shared_ptr<Bank> bank_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Command> queue_;
    std::shared_ptr<const Bank> ready_;  // set by the worker under mutex_
    std::vector<std::string> problems_;
    bool stop_ = false;
    bool loadRequested_ = false;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace audio_detail
}  // namespace eng
