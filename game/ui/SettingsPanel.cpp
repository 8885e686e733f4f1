/*
 * Keeps the settings panel, the saved sound, music and vibration choices, and the level's pause
 * state in step. A successful open pauses the level and records that in pausedLevel_; closing
 * undoes only that pause. Each switch press flips the value held by GameSounds, then redraws every
 * switch from it, so the widgets show the state but are not its source.
 */
#include "game/ui/SettingsPanel.h"

#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "game/core/GameManager.h"
#include "game/core/GameSounds.h"

void SettingsSwitch::SetOn(bool on) {
    isOn = on;
    if (track) track->color = on ? onColor : offColor;
    // With knobTravel 50, on puts the knob at 50 and the word at -40; off mirrors both.
    if (knob) knob->anchoredPosition.x = on ? knobTravel : -knobTravel;
    if (!stateText) return;
    stateText->text = on ? "开" : "关";
    // The word sits in the half of the track the knob leaves free.
    if (auto* r = stateText->GetComponent<eng::RectTransform>())
        r->anchoredPosition.x = on ? -knobTravel * 0.8f : knobTravel * 0.8f;
}

void SettingsPanel::Open() {
    GameManager* gm = GameManager::Instance();
    // Only over a level being played: not during the drive, nor over the end-of-level panel.
    if (pausedLevel_ || !gm || gm->gameState != GameState::play) return;
    UIPanel::Open();
    // The flag is set together with the pause, so a second Open returns at the guard and Close
    // knows the pause is this panel's own.
    gm->gameState = GameState::pause;
    pausedLevel_ = true;
    Refresh();
}

void SettingsPanel::Close() {
    UIPanel::Close();
    if (!pausedLevel_) return;
    pausedLevel_ = false;
    GameManager* gm = GameManager::Instance();
    // If the state is no longer pause, something else has moved the game on, and it is left as it
    // is.
    if (gm && gm->gameState == GameState::pause) gm->gameState = GameState::play;
}

void SettingsPanel::Refresh() {
    if (soundSwitch) soundSwitch->SetOn(GameSounds::SoundOn());
    if (musicSwitch) musicSwitch->SetOn(GameSounds::MusicOn());
    if (vibrationSwitch) vibrationSwitch->SetOn(GameSounds::VibrationOn());
    // Without a current platform the version text keeps what it had.
    if (auto* p = eng::Platform::TryCurrent(); p && versionText)
        versionText->text = VersionLine(p->device.AppVersion());
}

void SettingsPanel::OnSoundPressed() {
    GameSounds::SetSoundOn(!GameSounds::SoundOn());
    Refresh();
}

void SettingsPanel::OnMusicPressed() {
    GameSounds::SetMusicOn(!GameSounds::MusicOn());
    Refresh();
}

void SettingsPanel::OnVibrationPressed() {
    GameSounds::SetVibrationOn(!GameSounds::VibrationOn());
    // A pulse when it comes on says what the switch does.
    GameSounds::Haptic();
    Refresh();
}

void SettingsPanel::OnPrivacyPolicyPressed() {
    auto* p = eng::Platform::TryCurrent();
    if (!p) return;
    const std::string url = p->settings.GetString(privacyPolicyKey, "");
    if (!eng::IsOpenableUrl(url)) {
        app().log.Warning("SettingsPanel: the privacy policy link \"" + url +
                          "\" is not an http(s) URL; not opened");
        return;
    }
    p->device.OpenURL(url);
}
