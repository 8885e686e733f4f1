#pragma once
// SettingsPanel: opened by the gear button of the in-game panel, only while a level is in play,
// and holding the level in `pause` while it is open. Three switches (sound effects, music,
// vibration) save and apply at once; the privacy policy opens in the browser when its link is
// http(s); the game's version sits at the bottom. The close button or a tap outside the card
// closes it and gives the level back.
#include <string>

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/UIPanel.h"

/// An on/off switch: a coloured track with a knob that sits right when on, and a state word.
class SettingsSwitch final : public eng::Component {
public:
    eng::Ref<eng::Image> track;
    eng::Ref<eng::RectTransform> knob;
    eng::Ref<eng::Text> stateText;
    eng::Color onColor{0.13f, 0.77f, 0.37f, 1};
    eng::Color offColor{0.72f, 0.74f, 0.78f, 1};
    /// Knob centre from the track's centre, reference pixels.
    float knobTravel = 50;
    bool isOn = false;

    static void Describe(eng::Fields<SettingsSwitch>& f) {
        f("track", &SettingsSwitch::track)("knob", &SettingsSwitch::knob)(
            "stateText", &SettingsSwitch::stateText)("onColor", &SettingsSwitch::onColor)(
            "offColor", &SettingsSwitch::offColor)("knobTravel", &SettingsSwitch::knobTravel)(
            "isOn", &SettingsSwitch::isOn);
    }
    void SetOn(bool on);
};

class SettingsPanel final : public UIPanel {
public:
    eng::Ref<SettingsSwitch> soundSwitch;
    eng::Ref<SettingsSwitch> musicSwitch;
    eng::Ref<SettingsSwitch> vibrationSwitch;
    eng::Ref<eng::Text> versionText;
    /// The settings key of the privacy policy link.
    std::string privacyPolicyKey = "hosts.privacyPolicy";

    static void Describe(eng::Fields<SettingsPanel>& f) {
        UIPanel::Describe(f);
        f("soundSwitch", &SettingsPanel::soundSwitch)("musicSwitch", &SettingsPanel::musicSwitch)(
            "vibrationSwitch", &SettingsPanel::vibrationSwitch)("versionText", &SettingsPanel::versionText)(
            "privacyPolicyKey", &SettingsPanel::privacyPolicyKey);
        f.Method("OnSettingsButtonPressed", &SettingsPanel::OnSettingsButtonPressed)
            .Method("OnCloseButtonPressed", &SettingsPanel::OnCloseButtonPressed)
            .Method("OnSoundPressed", &SettingsPanel::OnSoundPressed)
            .Method("OnMusicPressed", &SettingsPanel::OnMusicPressed)
            .Method("OnVibrationPressed", &SettingsPanel::OnVibrationPressed)
            .Method("OnPrivacyPolicyPressed", &SettingsPanel::OnPrivacyPolicyPressed);
    }

    /// Opens only while the level is in `play`, and pauses it.
    void Open() override;
    /// Gives the level back to `play` if this panel paused it.
    void Close() override;
    bool isOpen() const { return pausedLevel_; }

    void OnSettingsButtonPressed() { Open(); }
    void OnCloseButtonPressed() { Close(); }
    void OnSoundPressed();
    void OnMusicPressed();
    void OnVibrationPressed();
    void OnPrivacyPolicyPressed();

    /// "v" + the app version.
    static std::string VersionLine(const std::string& version) { return "v" + version; }

private:
    void Refresh();
    bool pausedLevel_ = false;
};
