/*
 * Carries the player's sound settings and gameplay's sound requests to the App's mixer, which is
 * looked up afresh on each call. The two mutes come from different stores: effects from the
 * DataManager record, music from the platform preferences. Apply copies both to the mixer at
 * start, on every frame and right after either setter.
 */
#include "game/core/GameSounds.h"

#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "game/core/DataManager.h"

eng::Audio* GameSounds::Mixer() {
    eng::App* app = eng::App::TryCurrent();
    return app ? eng::Audio::TryOf(*app) : nullptr;
}

void GameSounds::Start() {
    if (eng::Audio* a = Mixer()) a->LoadSounds();
    // Mutes are set before the music starts, so a player who turned it off hears no first moment
    // of it. The track still starts while muted, so switching music on later only has to lift the
    // mute.
    Apply();
    eng::UiHub::Of(app()).onButtonClick = [](const eng::Button&) { Play(sounds::kButtonPop); };
    if (eng::Audio* a = Mixer(); a && !music.empty()) a->PlayMusic(music, musicFadeSeconds);
}

void GameSounds::Update() {
    // The record arrives from disk some frames after the scene starts, and any code may change
    // it: following it every frame costs two bool compares.
    Apply();
}

void GameSounds::OnDestroy() {
    // Start put this handler on the App's hub; left there, buttons would go on popping after this
    // component is gone.
    eng::UiHub::Of(app()).onButtonClick = nullptr;
    if (eng::Audio* a = Mixer()) a->StopMusic();
}

void GameSounds::Apply() {
    eng::Audio* a = Mixer();
    if (!a) return;
    a->SetEffectsMuted(!SoundOn());
    a->SetMusicMuted(!MusicOn());
}

void GameSounds::Play(std::string_view name, float volume) {
    if (eng::Audio* a = Mixer()) a->PlayEffect(name, {.volume = volume});
}

eng::VoiceId GameSounds::Loop(std::string_view name, float volume) {
    eng::Audio* a = Mixer();
    return a ? a->PlayEffect(name, {.volume = volume, .loop = true}) : 0;
}

void GameSounds::Stop(eng::VoiceId voice) {
    if (eng::Audio* a = Mixer()) a->StopVoice(voice);
}

void GameSounds::Haptic() {
    if (!VibrationOn()) return;
    if (auto* p = eng::Platform::TryCurrent()) p->device.HapticPulse();
}

bool GameSounds::SoundOn() {
    // Until the record is read from disk the authored default would speak for the player.
    DataManager* dm = DataManager::Instance();
    // With a stored muteSFX of true this gives true until GetIsDone, then false, and the next
    // Update mutes the effects.
    return !(dm && dm->GetIsDone() && dm->GetMuteSFX());
}

void GameSounds::SetSoundOn(bool on) {
    if (DataManager* dm = DataManager::Instance()) dm->SetMuteSFX(!on);
    Apply();
}

bool GameSounds::MusicOn() {
    auto* p = eng::Platform::TryCurrent();
    return !p || p->prefs.GetInt(kMusicPref, 1) != 0;
}

void GameSounds::SetMusicOn(bool on) {
    if (auto* p = eng::Platform::TryCurrent()) {
        p->prefs.SetInt(kMusicPref, on ? 1 : 0);
        p->prefs.Save();
    }
    Apply();
}

bool GameSounds::VibrationOn() {
    DataManager* dm = DataManager::Instance();
    return !dm || dm->GetVibrateOn();
}

void GameSounds::SetVibrationOn(bool on) {
    if (DataManager* dm = DataManager::Instance()) dm->SetVibrateOn(on);
}
