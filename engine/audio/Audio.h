#pragma once
// Audio: the game's mixer, one System per App, over SDL_mixer on SDL2's audio device.
//
// Supports: sound effects by name from a packaged folder (decoded whole on a worker thread when
// the game asks for its sounds to be loaded), a cap of simultaneous effect voices that steals the oldest,
// per-play volume and pitch variation (pitch through a few resampled copies made at load), one music track
// that loops and cross-fades into the next, master/effects/music volumes and mutes, pause with the app (pause
// or focus loss), one PCM stream for sound decoded elsewhere (PcmStream.h), and a capture sink that records
// what was started and when, plus what reached the output. Does not: position sounds in 3D, stream effects
// from disk, or play more than one music track at a time outside a cross-fade.
//
// Threads: every call here is main-thread only and never blocks on the device or a file. Calls
// become commands that a worker thread applies to SDL_mixer, so a frame never waits while the
// device mixes or a file is read; SDL's own audio thread does the mixing.
//
// Headless runs use SDL's dummy driver, and so does a machine whose audio device cannot be
// opened: nothing fails, the capture sink still records, and the output is simply not heard.
//
// The folder holds sounds.json, the list of sounds with their tuning:
//   { "effects": { "buckle_click": { "file": "buckle_click.ogg", "volume": 0.8,
//                                    "volumeJitter": 0.1, "pitchJitter": 0.05 } },
//     "music":   { "music_loop": { "file": "music_loop.ogg", "volume": 0.5 } } }

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioCapture.h"
#include "engine/audio/PcmStream.h"
#include "engine/audio/SoundLibrary.h"
#include "engine/core/App.h"

namespace eng {

struct EffectTuning;

namespace audio_detail {
class MixerDevice;
struct Bank;
}  // namespace audio_detail

struct AudioOptions {
    /// Folder of sounds.json and the sound files, relative to the content folder ("sounds").
    std::string folder = "sounds";
    /// Reads a packaged file (relative to the content folder) on the worker thread; it must not
    /// touch the App's mutable state. Empty: App::ReadContent.
    std::function<std::optional<std::string>(const std::string&)> readFile;
    /// SDL's dummy driver whatever the machine has (headless runs and tests).
    bool dummyDriver = true;
    int voices = 8;          ///< simultaneous effect voices
    int frequency = 44100;   ///< device rate, Hz
    int bufferFrames = 512;  ///< device buffer; smaller is snappier and costs more wake-ups
    uint64_t seed = 12345;   ///< the variation's own generator (never the game's)
    /// False where nobody can listen (headless runs on the dummy driver): the music is followed
    /// as state (capture, mutes, cross-fade decks) but never decoded, which is most of the
    /// mixer's start-up work. Effects are decoded either way.
    bool decodeMusic = true;
    /// Where decoded sounds are kept. Empty: the App's SoundLibrary service if it has one (an owner
    /// building App after App shares one), else the mixer's own.
    std::shared_ptr<SoundLibrary> library;
};

/// Per-play choices; the sound's tuning in sounds.json multiplies in.
struct PlayParams {
    float volume = 1;   ///< 0..1
    bool loop = false;  ///< until StopVoice (engine, map vehicle)
};

/// A playing effect voice; 0 is none. Stale ids are ignored.
using VoiceId = uint64_t;

class Audio final : public System {
public:
    Audio(App& app, AudioOptions options);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// The App's mixer, or nullptr when none was installed.
    static Audio* TryOf(App& app) { return app.GetSystem<Audio>(); }

    /// The SDL audio driver in use ("pulseaudio", "dummy"), empty when no device opened at all.
    const std::string& driver() const { return driver_; }
    /// Start decoding every effect on the worker. The game calls this when its scene starts, so
    /// an App that never plays a sound (most tests, the boot scene) never decodes one; the first
    /// PlayEffect or PlayMusic calls it too. Effects asked for before it is done play nothing.
    void LoadSounds();
    /// True once the worker has decoded every effect (or given up on it).
    bool loaded() const { return published_; }
    /// Load, and block until the effects are decoded, at most `seconds` (tests and benchmarks).
    bool WaitUntilLoaded(double seconds = 10);

    // ---- effects ----
    /// Start effect `name` on a free voice, or on the oldest one when all are busy. Returns 0
    /// (and plays nothing) when effects are muted, the app is paused, or the sound is unknown or
    /// failed to load (logged once per name).
    VoiceId PlayEffect(std::string_view name, const PlayParams& params = {});
    void StopVoice(VoiceId voice);
    void StopAllEffects();
    /// Whether `voice` is still sounding as far as the main thread can tell.
    bool IsPlaying(VoiceId voice) const;
    int voiceCount() const { return static_cast<int>(voices_.size()); }

    // ---- music ----
    /// Loop track `name`, cross-fading from the current one over `fadeSeconds`. The same track
    /// again changes nothing. Decoded on the worker the first time it is asked for.
    void PlayMusic(std::string_view name, float fadeSeconds = 1.0f);
    void StopMusic(float fadeSeconds = 0.5f);
    /// The track asked for last (empty when stopped), whether or not music is muted.
    const std::string& music() const { return music_; }

    // ---- volumes, 0..1 ----
    void SetMasterVolume(float v);
    void SetEffectsVolume(float v);
    void SetMusicVolume(float v);
    float masterVolume() const { return master_; }
    float effectsVolume() const { return effects_; }
    float musicVolume() const { return musicVol_; }
    /// Muted effects stop at once and new ones are not started.
    void SetEffectsMuted(bool muted);
    /// Muted music keeps its place silently, so unmuting picks the loop up where it is.
    void SetMusicMuted(bool muted);
    bool effectsMuted() const { return effectsMuted_; }
    bool musicMuted() const { return musicMuted_; }

    // ---- pause ----
    /// Everything pauses while the app is paused or has lost focus; both clear to resume.
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    bool paused() const { return appPaused_ || !focused_; }

    /// The streaming voice for PCM decoded elsewhere (video sound).
    PcmStream& stream() { return *stream_; }
    /// What was started and when, and what reached the output.
    AudioCapture& capture() { return capture_; }

    void BeginFrame() override;

private:
    struct Voice {
        VoiceId id = 0;
        std::string name;
        double start = 0;
        double end = 0;    // real time it stops on its own; infinity when looping
        float volume = 0;  // before the bus and master volumes
    };
    double Now() const { return app_.time.unscaledTime; }
    void Publish();
    int PickVoice();
    int ChannelVolume(float volume) const;
    void ApplyMusicVolume();
    void ApplyPause(bool wasPaused);
    const EffectTuning* Find(std::string_view name);

    App& app_;
    AudioOptions options_;
    std::string driver_;
    std::unique_ptr<audio_detail::MixerDevice> device_;
    std::unique_ptr<PcmStream> stream_;
    AudioCapture capture_;
    Random random_;
    std::shared_ptr<const audio_detail::Bank> bank_;
    bool published_ = false;
    std::set<std::string, std::less<>> reported_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    std::string music_;
    float musicTrackVolume_ = 1;
    int musicDeck_ = 0;
    float master_ = 1, effects_ = 1, musicVol_ = 1;
    bool effectsMuted_ = false, musicMuted_ = false;
    bool appPaused_ = false, focused_ = true;
    double pausedAt_ = 0;
};

}  // namespace eng
