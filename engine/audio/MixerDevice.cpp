/*
 * Opens an SDL_mixer device, falling back to SDL's dummy driver, and starts one worker thread that
 * makes the playback calls. The worker sleeps until loading is requested, decodes the listed
 * effects into a bank, publishes it under the mutex, then takes queued commands in batches and
 * turns them into channel calls. Music is decoded later, at the first command that names the
 * track. Separately, the post-mix callback runs on SDL's audio thread and reaches the object
 * through atomics and values fixed before the hook is installed. Teardown joins the worker before
 * closing the mixer, and the samples are freed last.
 */
#include "engine/audio/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/Log.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>

#include <cstdarg>
#endif

namespace eng::audio_detail {

#if defined(__linux__) && !defined(__ANDROID__)
// ALSA writes every failed probe of a missing sound card to stderr (eight lines on a machine
// without one) before SDL moves on. SDL loads the library itself; the same loaded library's
// error handler is pointed at the debug log here while the device is open, and reset after.
class AlsaErrorsToLog {
public:
    // If the library cannot be opened, or lacks the symbol, setHandler_ stays null and both
    // constructor and destructor leave ALSA alone.
    AlsaErrorsToLog() : lib_(::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        if (!lib_) return;
        setHandler_ = reinterpret_cast<SetHandler>(::dlsym(lib_.get(), "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(&ToLog);
    }
    // The handler is reset in the body, while lib_ is still open; the member's own destruction
    // closes the library afterwards.
    ~AlsaErrorsToLog() {
        if (setHandler_) setHandler_(nullptr);  // ALSA's own handler again
    }
    AlsaErrorsToLog(const AlsaErrorsToLog&) = delete;
    AlsaErrorsToLog& operator=(const AlsaErrorsToLog&) = delete;

private:
    using Handler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
    using SetHandler = int (*)(Handler);
    struct Close {
        void operator()(void* lib) const { ::dlclose(lib); }
    };

    // Static, so it can be handed over as a plain C function pointer. vsnprintf cuts a message to
    // 511 characters plus the terminator, so a long one is shortened rather than overrunning the
    // buffer.
    static void ToLog(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                      const char* fmt, ...) {
        char text[512];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        LogDebug(std::string("audio: ALSA: ") + text);
    }

    std::unique_ptr<void, Close> lib_;
    SetHandler setHandler_ = nullptr;
};
#else
class AlsaErrorsToLog {};
#endif

namespace {

constexpr int kMusicDecks = 2;
// Resampled copies for a sound with pitch variation: enough that neighbouring plays sound
// different, few enough that the bank stays small.
constexpr int kPitchSteps = 5;

// A missing key, a non-number (even the string "0.5") or a non-finite value gives `fallback`;
// other values are clamped. With a range of 0 to 1, 1.5 becomes 1.
float Number(const nlohmann::json& j, const char* key, float fallback, float lo, float hi) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    const float v = it->get<float>();
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

/// Decoded sound in the device's format, shared with the library; the Mix_Chunk points into `pcm`
/// and is never freed by SDL_mixer (allocated = 0). SDL_mixer only reads a chunk's samples (volume
/// and effects work on the mix), so one copy can sound in several mixers.
struct MixerDevice::Sample {
    std::shared_ptr<const SoundLibrary::Pcm> pcm;
    Mix_Chunk chunk{};
    explicit Sample(std::shared_ptr<const SoundLibrary::Pcm> samples) : pcm(std::move(samples)) {
        chunk.allocated = 0;
        chunk.abuf = const_cast<Uint8*>(reinterpret_cast<const Uint8*>(pcm->data()));
        // alen counts bytes, not samples: one second of stereo at 44100 Hz is 88200 samples, so
        // 176400 bytes.
        chunk.alen = static_cast<Uint32>(pcm->size() * sizeof(int16_t));
        chunk.volume = MIX_MAX_VOLUME;
    }
};

// Sets up everything the worker and the audio callback read before either can run. If neither
// driver opens, the object still works as a silent device: driver_ stays empty, the worker
// publishes an empty bank and commands are dropped.
MixerDevice::MixerDevice(const Setup& setup, AudioCapture& capture) : setup_(setup), capture_(capture) {
    const bool tryReal = !setup.dummy;
    if (tryReal) alsaErrors_ = std::make_unique<AlsaErrorsToLog>();
    // Attempt 0 is the real device, attempt 1 the dummy driver. A dummy setup starts at 1; a
    // failed real attempt falls through to it, with its error copied first because later SDL calls
    // may overwrite the text.
    for (int attempt = tryReal ? 0 : 1; attempt < 2 && !mixerOpen_; ++attempt) {
        const bool dummy = attempt == 1;
        // Override so a stray SDL_AUDIODRIVER in the environment cannot send a headless run to
        // the speakers; the real attempt leaves the choice to SDL and the environment.
        if (dummy)
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        else
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (!dummy) realFailure_ = SDL_GetError();
            continue;
        }
        // Zero allowed changes makes SDL convert to the hardware's format itself, so the mix stays
        // 16-bit stereo. PostMix depends on that when it treats the buffer as int16_t.
        if (Mix_OpenAudioDevice(setup.frequency, AUDIO_S16SYS, 2, setup.bufferFrames, nullptr, 0) == 0) {
            mixerOpen_ = true;
            audioInit_ = true;
            const char* d = SDL_GetCurrentAudioDriver();
            driver_ = d ? d : "";
        } else {
            if (!dummy) realFailure_ = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    // Drops the override, so a later audio start elsewhere in the process is not forced onto the
    // dummy driver.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (mixerOpen_) {
        Mix_Init(MIX_INIT_OGG);
        Uint16 format = 0;
        Mix_QuerySpec(&rate_, &format, &channels_);
        // The decks sit above the effect voices: with 8 voices there are 10 channels, and music
        // uses 8 and 9.
        Mix_AllocateChannels(setup.voices + kMusicDecks);
        // Hooked up after Mix_QuerySpec, because PostMix divides by channels_ on the audio thread.
        Mix_SetPostMix(&MixerDevice::PostMix, this);
    }
    worker_ = std::thread([this] {
        Run();
        // SDL keeps its error text per thread and frees it only for threads it started itself.
        SDL_TLSCleanup();
    });
}

// Order matters. Joining first means no command can touch the mixer while it closes; removing the
// hook and closing the device then ends use of the chunks before the members holding their samples
// are destroyed. Commands still queued are discarded.
MixerDevice::~MixerDevice() {
    {
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_ = true;  // a load under way gives up between files
    wake_.notify_all();
    worker_.join();
    if (mixerOpen_) {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerDevice::Send(Command c) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(c));
    }
    wake_.notify_one();
}

// Shares the published bank and leaves it in place, so repeated calls return the same one.
// TakeProblems, by contrast, empties its list.
std::shared_ptr<const Bank> MixerDevice::TakeBank() {
    std::lock_guard lock(mutex_);
    return ready_;
}

std::vector<std::string> MixerDevice::TakeProblems() {
    std::lock_guard lock(mutex_);
    return std::exchange(problems_, {});
}

void MixerDevice::StartLoading() {
    {
        std::lock_guard lock(mutex_);
        if (loadRequested_) return;
        loadRequested_ = true;
    }
    wake_.notify_all();
}

// StartLoading takes the mutex itself, so it must run before the lock here. The result is whether
// a bank exists when the wait ends. An empty bank counts too, so true does not mean that sounds
// were loaded.
bool MixerDevice::WaitForBank(double seconds) {
    StartLoading();
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ready_ != nullptr; });
}

// Worker thread body. Commands sent before the bank is published stay in queue_ and are applied in
// order afterwards, so a Play is not checked against half-filled effects_.
void MixerDevice::Run() {
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || loadRequested_; });
        if (stop_) return;
    }
    Load();
    {
        // From here other threads may hold the bank, so it must not be modified again; later music
        // failures go to problems_ instead.
        std::lock_guard lock(mutex_);
        ready_ = bank_;
    }
    wake_.notify_all();
    std::vector<Command> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            // Swapping keeps the lock short: Send does not have to wait while a batch is applied,
            // even when a music track is being decoded.
            batch.swap(queue_);
        }
        if (mixerOpen_)
            for (const Command& c : batch) Apply(c);
        batch.clear();
    }
}

namespace {

/// The whole file decoded by SDL_mixer into the device's format; nullptr with `error` set when it
/// cannot be.
std::shared_ptr<const SoundLibrary::Pcm> DecodeFile(const std::string& bytes, std::string& error) {
    // The final 1 makes SDL_mixer close the RWops. That wraps `bytes` without copying, so the
    // string must outlive this call.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    // Four bytes is one stereo 16-bit frame; anything shorter is reported as empty.
    if (!chunk || chunk->alen < 4) {
        error = chunk ? "empty" : Mix_GetError();
        if (chunk) Mix_FreeChunk(chunk);
        return nullptr;
    }
    auto pcm = std::make_shared<SoundLibrary::Pcm>(
        reinterpret_cast<int16_t*>(chunk->abuf),
        reinterpret_cast<int16_t*>(chunk->abuf) + chunk->alen / sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return pcm;
}

// Linear interpolation over interleaved frames, changing pitch and length together: at pitch 2,
// 1000 frames become 500. `pitch` must be above zero, which Load ensures by capping the jitter at
// 0.5.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int channels, float pitch) {
    const size_t frames = in.size() / static_cast<size_t>(channels);
    const size_t outFrames = static_cast<size_t>(static_cast<double>(frames) / pitch);
    std::vector<int16_t> out(outFrames * static_cast<size_t>(channels));
    for (size_t f = 0; f < outFrames; ++f) {
        const double at = static_cast<double>(f) * pitch;
        const size_t i = static_cast<size_t>(at);
        const double t = at - static_cast<double>(i);
        // Keeps the right-hand neighbour inside the input. With 4 frames at pitch 0.5, output
        // frame 7 reads position 3.5, so i is 3 and j is held at 3 instead of 4.
        const size_t j = std::min(i + 1, frames - 1);
        for (int c = 0; c < channels; ++c) {
            const double a = in[i * channels + c], b = in[j * channels + c];
            out[f * channels + c] = static_cast<int16_t>(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

}  // namespace

// Fills bank_ and effects_ on the worker. A bad effect is noted as a problem and skipped, so one
// broken file does not silence the rest.
void MixerDevice::Load() {
    bank_ = std::make_shared<Bank>();
    if (!mixerOpen_) return;
    const std::string listPath = setup_.folder + "/sounds.json";
    auto text = setup_.readFile(listPath);
    if (!text) {
        bank_->problems.push_back("audio: no sound list " + listPath + "; the game plays silent");
        return;
    }
    // With exceptions turned off, malformed text yields a discarded value, which fails the
    // is_object test below.
    nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
    if (!list.is_object()) {
        bank_->problems.push_back("audio: " + listPath + " is not a JSON object; the game plays silent");
        return;
    }
    // Just the file name and volume are stored here; MusicSample decodes a track when it is first
    // requested.
    if (auto m = list.find("music"); m != list.end() && m->is_object())
        for (auto& [name, j] : m->items())
            if (j.is_object()) bank_->music[name] = {Text(j, "file"), Number(j, "volume", 1, 0, 1)};
    auto fx = list.find("effects");
    if (fx == list.end() || !fx->is_object()) return;
    for (auto& [name, j] : fx->items()) {
        if (stopping_) return;
        if (!j.is_object()) continue;
        const std::string path = setup_.folder + "/" + Text(j, "file");
        auto bytes = setup_.readFile(path);
        if (!bytes) {
            bank_->problems.push_back("audio: sound \"" + name + "\": " + path + " is missing");
            continue;
        }
        std::string error;
        SoundLibrary& library = *setup_.library;
        const std::shared_ptr<const SoundLibrary::Pcm> base =
            library.Get(path, *bytes, rate_, channels_, 1, [&] { return DecodeFile(*bytes, error); });
        if (!base) {
            bank_->problems.push_back("audio: sound \"" + name + "\": " + path +
                                      " could not be decoded: " + error);
            continue;
        }
        EffectTuning t;
        // Taken before the push_back below, so it is the position this effect will have in
        // effects_. Skipped sounds use no index. Command::sample carries this number back to
        // Apply.
        t.index = static_cast<int>(effects_.size());
        t.volume = Number(j, "volume", 1, 0, 1);
        t.volumeJitter = Number(j, "volumeJitter", 0, 0, 0.9f);
        t.pitchJitter = Number(j, "pitchJitter", 0, 0, 0.5f);
        t.seconds = static_cast<double>(base->size()) / channels_ / rate_;
        std::vector<std::unique_ptr<Sample>> variants;
        if (t.pitchJitter > 0) {
            for (int k = 0; k < kPitchSteps; ++k) {
                // Spreads the copies evenly across the range: a jitter of 0.1 gives 0.9, 0.95, 1,
                // 1.05 and 1.1. The middle step is pitch 1, so it reuses `base`. `pitches` and
                // `variants` grow together, so one variant index fits both.
                const float p = 1 - t.pitchJitter + 2 * t.pitchJitter * k / (kPitchSteps - 1);
                t.pitches.push_back(p);
                variants.push_back(std::make_unique<Sample>(
                    k == kPitchSteps / 2 ? base : library.Get(path, *bytes, rate_, channels_, p, [&] {
                        return std::make_shared<const SoundLibrary::Pcm>(Resample(*base, channels_, p));
                    })));
            }
        } else {
            t.pitches.push_back(1);
            variants.push_back(std::make_unique<Sample>(base));
        }
        effects_.push_back(std::move(variants));
        bank_->effects[name] = std::move(t);
    }
}

// Runs on the worker, so a first decode delays the commands behind it. The returned pointer
// belongs to music_ and stays valid because entries are not removed. A name absent from the bank
// returns null without recording a problem.
MixerDevice::Sample* MixerDevice::MusicSample(const std::string& name) {
    if (auto it = music_.find(name); it != music_.end()) return it->second.get();
    auto& slot = music_[name];  // a failed track stays null: tried once
    auto tuning = bank_->music.find(name);
    if (tuning == bank_->music.end()) return nullptr;
    const std::string path = setup_.folder + "/" + tuning->second.file;
    auto bytes = setup_.readFile(path);
    std::string error;
    std::shared_ptr<const SoundLibrary::Pcm> pcm =
        bytes ? setup_.library->Get(path, *bytes, rate_, channels_, 1,
                                    [&] { return DecodeFile(*bytes, error); })
              : nullptr;
    if (!pcm) {
        // problems_ is shared with TakeProblems, unlike music_ and bank_, which are used here
        // without the lock.
        std::lock_guard lock(mutex_);
        problems_.push_back("audio: music \"" + name + "\": " + path +
                            (bytes ? " could not be decoded: " + error : std::string(" is missing")));
        return nullptr;
    }
    slot = std::make_unique<Sample>(std::move(pcm));
    return slot.get();
}

void MixerDevice::Apply(const Command& c) {
    using Op = Command::Op;
    switch (c.op) {
        case Op::Play: {
            if (c.sample < 0 || c.sample >= static_cast<int>(effects_.size())) return;
            auto& variants = effects_[static_cast<size_t>(c.sample)];
            if (c.variant < 0 || c.variant >= static_cast<int>(variants.size())) return;
            // Volume is set before playback starts, so the first mixed buffer does not use the
            // channel's previous level.
            Mix_Volume(c.channel, c.volume);
            Mix_PlayChannel(c.channel, &variants[static_cast<size_t>(c.variant)]->chunk, c.loops);
            break;
        }
        case Op::Halt:
            Mix_HaltChannel(c.channel);
            break;
        case Op::Volume:
            Mix_Volume(c.channel, c.volume);
            break;
        case Op::Music: {
            Sample* s = MusicSample(c.name);
            // A track that cannot be loaded leaves whatever the channel was playing untouched.
            if (!s) return;
            // Must precede the fade, which rises to the volume the channel has when it begins.
            Mix_Volume(c.channel, c.volume);
            if (c.ms > 0)
                Mix_FadeInChannel(c.channel, &s->chunk, -1, c.ms);
            else
                Mix_PlayChannel(c.channel, &s->chunk, -1);
            // A track started while the app is paused waits with everything else.
            if (paused_) Mix_Pause(c.channel);
            break;
        }
        case Op::MusicStop:
            if (c.ms > 0 && Mix_Playing(c.channel))
                Mix_FadeOutChannel(c.channel, c.ms);
            else
                Mix_HaltChannel(c.channel);
            break;
        case Op::Pause:
            Mix_Pause(-1);
            break;
        case Op::Resume:
            Mix_Resume(-1);
            break;
    }
}

// Called by SDL_mixer on the audio thread with the finished mix. `len` is in bytes: 2048 bytes of
// stereo are 512 frames. The stream pointer is loaded once, so the pointer tested is the one used.
void MixerDevice::PostMix(void* self, unsigned char* stream, int len) {
    auto* d = static_cast<MixerDevice*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int frames = len / (2 * d->channels_);
    if (PcmStream* s = d->stream_.load(); s && !d->paused_) s->MixInto(out, frames, d->streamGain_);
    // Comes after MixInto so that the peak and clipping figures include the stream.
    d->capture_.Account(out, static_cast<size_t>(len / 2), d->channels_);
}

}  // namespace eng::audio_detail
