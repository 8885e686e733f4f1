#pragma once
// GameSounds: the game's side of the mixer. One component in the game scene starts the music,
// keeps the mixer's mutes in step with the player's settings (muteSFX in the player record, the
// music switch in the preferences, since the record's layout is fixed) and gives every button
// its pop. The static helpers are what gameplay code calls; each is a no-op when the App has no
// mixer or no such sound, so levels and panels never check.
//
//   GameSounds::Play(sounds::kBuckleClick);
//   eng::VoiceId engine = GameSounds::Loop(sounds::kEngineDrive);  ...  GameSounds::Stop(engine);

#include <string>
#include <string_view>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

/// The names in content/sounds/sounds.json (made by tools/make_sounds.py).
namespace sounds {
inline constexpr std::string_view kBeltZip = "belt_zip";
inline constexpr std::string_view kBuckleClick = "buckle_click";
inline constexpr std::string_view kBuckleWrong = "buckle_wrong";
inline constexpr std::string_view kCountdownBeep = "countdown_beep";
inline constexpr std::string_view kCountdownGo = "countdown_go";
inline constexpr std::string_view kEngineStart = "engine_start";
inline constexpr std::string_view kEngineDrive = "engine_drive";
inline constexpr std::string_view kCrash = "crash";
inline constexpr std::string_view kWhoosh = "whoosh";
inline constexpr std::string_view kWinFanfare = "win_fanfare";
inline constexpr std::string_view kLossSting = "loss_sting";
inline constexpr std::string_view kButtonPop = "button_pop";
inline constexpr std::string_view kStoreUnlock = "store_unlock";
inline constexpr std::string_view kGiftTick = "gift_tick";
inline constexpr std::string_view kGiftFill = "gift_fill";
inline constexpr std::string_view kGiftOpen = "gift_open";
inline constexpr std::string_view kMapDrive = "map_drive";
inline constexpr std::string_view kMusicLoop = "music_loop";
}  // namespace sounds

class GameSounds final : public eng::Component {
public:
    /// The track looped while the game scene runs; empty for none.
    std::string music = std::string(sounds::kMusicLoop);
    float musicFadeSeconds = 1.5f;

    static void Describe(eng::Fields<GameSounds>& f) {
        f("music", &GameSounds::music)("musicFadeSeconds", &GameSounds::musicFadeSeconds);
    }

    /// The preference key of the music switch (1 on, 0 off; absent is on).
    static constexpr const char* kMusicPref = "musicOn";

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// One effect, unless effects are muted.
    static void Play(std::string_view name, float volume = 1);
    /// A looping effect; stop it with Stop. 0 when nothing started.
    static eng::VoiceId Loop(std::string_view name, float volume = 1);
    static void Stop(eng::VoiceId voice);
    /// A medium haptic pulse, only while the player has vibration on.
    static void Haptic();

    static bool SoundOn();
    /// Saved in the player record at once (muteSFX) and applied at once.
    static void SetSoundOn(bool on);
    static bool MusicOn();
    /// Saved in the preferences at once and applied at once.
    static void SetMusicOn(bool on);
    static bool VibrationOn();
    static void SetVibrationOn(bool on);

private:
    static eng::Audio* Mixer();
    static void Apply();
};
