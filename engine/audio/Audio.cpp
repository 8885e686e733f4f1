/*
 * Keeps the main thread's picture of the mixer and sends the device commands that make it audible.
 * A voice's end is worked out from the sound's length and the unscaled clock, not reported back by
 * the device. Nothing can start until Publish has taken the decoded bank; a music request made
 * earlier waits in music_, while an early effect is dropped. Channels 0 up to the voice count
 * carry effects, and the two after them are the music decks. Starts, stops and pauses are also
 * recorded in capture_.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

#include "engine/audio/MixerDevice.h"

namespace eng {

namespace {

// As an end time, infinity stays later than any clock value, so a looping voice does not expire.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Infinity and NaN become 0, so a bad volume is silent rather than full.
float Unit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// There is at least one voice whatever the options say, which PickVoice relies on when it returns
// index 0.
Audio::Audio(App& app, AudioOptions options)
    : app_(app), options_(std::move(options)), random_(options_.seed), voices_(std::max(1, options_.voices)) {
    audio_detail::MixerDevice::Setup s;
    s.dummy = options_.dummyDriver;
    s.frequency = options_.frequency;
    s.bufferFrames = options_.bufferFrames;
    s.voices = static_cast<int>(voices_.size());
    s.folder = options_.folder;
    // App::ReadContent only reads the options it was built with: safe from the worker thread.
    s.readFile = options_.readFile ? options_.readFile
                                   : [&app](const std::string& path) { return app.ReadContent(path); };
    s.library = options_.library ? options_.library : app.SharedService<SoundLibrary>();
    if (!s.library) s.library = std::make_shared<SoundLibrary>();
    device_ = std::make_unique<audio_detail::MixerDevice>(s, capture_);
    driver_ = device_->driver();
    stream_ = std::make_unique<PcmStream>(device_->rate(), device_->channels());
    // The device holds a plain pointer to the stream, so stream_ has to outlive it.
    device_->AttachStream(stream_.get());
    if (driver_.empty())
        app_.log.Warning("audio: no audio device could be opened, not even SDL's dummy driver; silent");
    else if (!device_->realFailure().empty())
        app_.log.Message("audio: no sound device (" + device_->realFailure() + "); playing through SDL's \"" +
                         driver_ + "\" driver");
    else
        app_.log.Message("audio: playing through SDL's \"" + driver_ + "\" driver");
}

// Members are destroyed in reverse order of declaration, so without the reset stream_ would be
// freed while device_ still existed.
Audio::~Audio() {
    // The device's threads read the stream: they stop before it goes.
    device_.reset();
}

void Audio::LoadSounds() {
    device_->StartLoading();
}

// False after a timeout is not final: BeginFrame can still publish the bank on a later frame.
bool Audio::WaitUntilLoaded(double seconds) {
    if (!published_ && device_->WaitForBank(seconds)) Publish();
    return published_;
}

void Audio::BeginFrame() {
    if (!published_ && device_->TakeBank()) Publish();
    if (published_)
        for (const std::string& line : device_->TakeProblems()) app_.log.Warning(line);
}

void Audio::Publish() {
    bank_ = device_->TakeBank();
    if (!bank_) return;
    // Set before the music is restarted below; otherwise PlayMusic would only store the name again
    // and return.
    published_ = true;
    for (const std::string& line : bank_->problems) app_.log.Warning(line);
    // Names that failed already said why; a later play of one stays quiet.
    for (const std::string& line : bank_->problems) {
        // The name is the text between the first two quotes: in a line reading sound "door"
        // missing, the quotes are at 6 and 11, so four characters from 7 are taken. With no quote,
        // open + 1 wraps to 0 and the second search fails too.
        auto open = line.find('"'), close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos)
            reported_.insert(line.substr(open + 1, close - open - 1));
    }
    // music_ is emptied first because PlayMusic ignores a name equal to it.
    if (!music_.empty()) {
        // Asked for before the list was known: now the track's volume can be applied.
        std::string name = std::exchange(music_, {});
        // The fade first asked for was not stored, so a delayed track fades in over one second.
        PlayMusic(name, 1.0f);
    }
}

// The result points into bank_, which this object keeps alive. Inserting into reported_ succeeds
// once per name, which limits the warning to one.
const EffectTuning* Audio::Find(std::string_view name) {
    if (!bank_) return nullptr;
    auto it = bank_->effects.find(name);
    if (it != bank_->effects.end()) return &it->second;
    if (reported_.insert(std::string(name)).second)
        app_.log.Warning("audio: no sound effect \"" + std::string(name) + "\"");
    return nullptr;
}

int Audio::ChannelVolume(float volume) const {
    // SDL_mixer's volume scale ends at 128: 0.5 becomes 64, and 1.5 is clamped to 128.
    return static_cast<int>(std::lround(Unit(volume) * 128));
}

// Takes the first free slot, otherwise the one with the earliest start. A looping voice never
// becomes free by itself but can be stolen like the others.
int Audio::PickVoice() {
    const double now = Now();
    int oldest = 0;
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (voices_[i].id == 0 || voices_[i].end <= now) return static_cast<int>(i);
        if (voices_[i].start < voices_[static_cast<size_t>(oldest)].start) oldest = static_cast<int>(i);
    }
    return oldest;
}

VoiceId Audio::PlayEffect(std::string_view name, const PlayParams& params) {
    // Loading is requested even when the effect is then refused for being muted or paused.
    if (!published_) LoadSounds();
    if (effectsMuted_ || paused() || !published_) return 0;
    const EffectTuning* t = Find(name);
    if (!t) return 0;
    const int v = PickVoice();
    Voice& voice = voices_[static_cast<size_t>(v)];
    const bool busy = voice.id != 0 && voice.end > Now();
    // Copied now because voice.name is overwritten below, and the capture needs the name of the
    // sound that was cut off.
    std::string stole = busy ? voice.name : std::string();

    float pitch = 1;
    int variant = 0;
    if (t->pitches.size() > 1) {
        const float wanted = 1 + random_.Range(-t->pitchJitter, t->pitchJitter);
        // Picks the prepared copy nearest the wanted pitch. With copies at 0.95, 1 and 1.05, a
        // wanted 1.03 selects 1.05; a tie keeps the lower index.
        for (size_t k = 1; k < t->pitches.size(); ++k)
            if (std::abs(t->pitches[k] - wanted) <
                std::abs(t->pitches[static_cast<size_t>(variant)] - wanted))
                variant = static_cast<int>(k);
        pitch = t->pitches[static_cast<size_t>(variant)];
    }
    // Jitter only lowers the volume: 0.1 gives a factor between 0.9 and 1.
    const float jitter = t->volumeJitter > 0 ? 1 - random_.Range(0.0f, t->volumeJitter) : 1.0f;
    // Kept without the effects and master volumes, so SetEffectsVolume can recompute the level
    // later. For example 0.76 here with effects at 0.5 and master at 1 is heard at 0.38, sent as
    // 49.
    const float volume = Unit(params.volume) * t->volume * jitter;
    const float heard = volume * effects_ * master_;

    // Ids count up and are not reused, so an id held for a stolen voice no longer matches its
    // slot.
    voice.id = nextId_++;
    voice.name = std::string(name);
    voice.start = Now();
    // A higher pitch ends sooner: 2 seconds at pitch 1.25 last 1.6.
    voice.end = params.loop ? kForever : voice.start + t->seconds / pitch;
    voice.volume = volume;

    audio_detail::Command c;
    c.op = audio_detail::Command::Op::Play;
    c.channel = v;
    c.sample = t->index;
    c.variant = variant;
    c.volume = ChannelVolume(heard);
    // SDL_mixer counts repeats after the first pass: 0 plays once and -1 repeats without end.
    c.loops = params.loop ? -1 : 0;
    device_->Send(std::move(c));
    capture_.Record({AudioEvent::Kind::Effect, Now(), voice.name, v, heard, pitch, std::move(stole)});
    return voice.id;
}

bool Audio::IsPlaying(VoiceId id) const {
    if (id == 0) return false;
    // While paused the clock can pass a voice's end although the sound stands still, so end is not
    // used until ApplyPause has moved it on.
    for (const Voice& v : voices_)
        if (v.id == id) return v.end > Now() || paused();
    return false;
}

void Audio::StopVoice(VoiceId id) {
    if (id == 0) return;
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (v.id != id) continue;
        audio_detail::Command c;
        c.op = audio_detail::Command::Op::Halt;
        c.channel = static_cast<int>(i);
        device_->Send(std::move(c));
        capture_.Record({AudioEvent::Kind::Stop, Now(), v.name, static_cast<int>(i), 0, 1, {}});
        // Clearing the id frees the slot for PickVoice and makes the caller's id stale.
        v = Voice{};
        return;
    }
}

void Audio::StopAllEffects() {
    for (const Voice& v : voices_)
        if (v.id != 0 && v.end > Now()) StopVoice(v.id);
    for (Voice& v : voices_) v = Voice{};
}

void Audio::PlayMusic(std::string_view name, float fadeSeconds) {
    // Before publication only the latest request is remembered; each new name replaces the last.
    if (name == music_) return;
    music_ = std::string(name);
    if (!published_) {
        LoadSounds();
        return;  // started once the list is known
    }
    auto it = bank_->music.find(name);
    if (it == bank_->music.end()) {
        if (reported_.insert(music_).second) app_.log.Warning("audio: no music track \"" + music_ + "\"");
        return;
    }
    const int ms = static_cast<int>(std::lround(std::max(0.0f, fadeSeconds) * 1000));
    // With 8 voices the decks are channels 8 and 9. musicDeck_ flips between 0 and 1 on each new
    // track, so the old one fades out on its deck while the new one fades in on the other over the
    // same time.
    const int decks = static_cast<int>(voices_.size());
    audio_detail::Command out;
    out.op = audio_detail::Command::Op::MusicStop;
    out.channel = decks + musicDeck_;
    out.ms = ms;
    if (options_.decodeMusic) device_->Send(out);
    musicDeck_ = 1 - musicDeck_;
    musicTrackVolume_ = it->second.volume;
    audio_detail::Command in;
    in.op = audio_detail::Command::Op::Music;
    in.channel = decks + musicDeck_;
    in.name = music_;
    in.ms = ms;
    // Muted music is still started, at volume 0, so that unmuting only has to send a volume.
    in.volume = ChannelVolume(musicMuted_ ? 0 : musicTrackVolume_ * musicVol_ * master_);
    // Unheard music is kept as state only: the decks stay silent and the track is never decoded.
    if (options_.decodeMusic) device_->Send(in);
    capture_.Record(
        {AudioEvent::Kind::Music, Now(), music_, in.channel, musicTrackVolume_ * musicVol_ * master_, 1, {}});
}

void Audio::StopMusic(float fadeSeconds) {
    if (music_.empty()) return;
    audio_detail::Command c;
    c.op = audio_detail::Command::Op::MusicStop;
    c.channel = static_cast<int>(voices_.size()) + musicDeck_;
    c.ms = static_cast<int>(std::lround(std::max(0.0f, fadeSeconds) * 1000));
    device_->Send(std::move(c));
    capture_.Record({AudioEvent::Kind::MusicStop, Now(), music_, c.channel, 0, 1, {}});
    // Cleared after the record above has used the name. This lets the same track be started again,
    // and before publication it cancels the waiting request.
    music_.clear();
}

void Audio::ApplyMusicVolume() {
    if (music_.empty() || !published_) return;
    audio_detail::Command c;
    c.op = audio_detail::Command::Op::Volume;
    c.channel = static_cast<int>(voices_.size()) + musicDeck_;
    c.volume = ChannelVolume(musicMuted_ ? 0 : musicTrackVolume_ * musicVol_ * master_);
    device_->Send(std::move(c));
}

void Audio::SetMasterVolume(float v) {
    master_ = Unit(v);
    device_->SetStreamGain(master_);
    // Setting the effects volume to its present value resends the level of each active voice and
    // of the music, all of which include master_.
    SetEffectsVolume(effects_);
}

void Audio::SetEffectsVolume(float v) {
    effects_ = Unit(v);
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (voices_[i].id == 0 || voices_[i].end <= Now()) continue;
        audio_detail::Command c;
        c.op = audio_detail::Command::Op::Volume;
        c.channel = static_cast<int>(i);
        // Computed from the voice's own volume, not its last level, so repeated changes do not
        // compound.
        c.volume = ChannelVolume(voices_[i].volume * effects_ * master_);
        device_->Send(std::move(c));
    }
    ApplyMusicVolume();
}

void Audio::SetMusicVolume(float v) {
    musicVol_ = Unit(v);
    ApplyMusicVolume();
}

void Audio::SetEffectsMuted(bool muted) {
    if (muted == effectsMuted_) return;
    effectsMuted_ = muted;
    if (muted) StopAllEffects();
}

void Audio::SetMusicMuted(bool muted) {
    if (muted == musicMuted_) return;
    musicMuted_ = muted;
    ApplyMusicVolume();
}

void Audio::OnApplicationPause(bool p) {
    // Read before the flag changes, so ApplyPause can tell whether the combined state really
    // changed. Losing focus while already paused sends nothing, and regaining it does not resume
    // until the pause clears too.
    const bool was = paused();
    appPaused_ = p;
    ApplyPause(was);
}

void Audio::OnApplicationFocus(bool f) {
    const bool was = paused();
    focused_ = f;
    ApplyPause(was);
}

void Audio::ApplyPause(bool wasPaused) {
    const bool now = paused();
    if (now == wasPaused) return;
    audio_detail::Command c;
    c.op = now ? audio_detail::Command::Op::Pause : audio_detail::Command::Op::Resume;
    device_->SetPaused(now);
    device_->Send(std::move(c));
    capture_.Record({now ? AudioEvent::Kind::Pause : AudioEvent::Kind::Resume, Now(), music_, -1, 0, 1, {}});
    if (now) {
        pausedAt_ = Now();
    } else {
        // Paused voices did not advance: their ends move on by the time spent paused.
        const double gap = Now() - pausedAt_;
        // A voice due to end at 12, paused at 10 and resumed at 15, now ends at 17.
        for (Voice& v : voices_)
            if (v.id != 0 && v.end != kForever) v.end += gap;
    }
}

}  // namespace eng
