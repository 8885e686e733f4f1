#pragma once
// GDPRPanel: the data-protection consent panel on TavoCore's object. The ad facade opens it when
// the network says consent applies and none is stored; OK records consent and lets the boot go on.
// Layout, texts and colours are authoring data (the boot scene).

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace eng {
class SceneObject;
}

namespace TavoSdk {

class GDPRPanel : public eng::Component {
public:
    eng::Ref<eng::SceneObject> gdprPanel;     ///< the panel itself
    eng::Ref<eng::SceneObject> consentCheck;  ///< the tick inside the consent box
    eng::Ref<eng::Button> consentButton;      ///< the consent box (toggles the tick)
    eng::Ref<eng::Button> confirmButton;      ///< OK
    eng::Color onColor;
    eng::Color onShadowColor;
    eng::Color offColor;
    eng::Color offShadowColor;

    static void Describe(eng::Fields<GDPRPanel>& f) {
        f("gdprPanel", &GDPRPanel::gdprPanel)("consentCheck", &GDPRPanel::consentCheck)(
            "consentButton", &GDPRPanel::consentButton)("confirmButton", &GDPRPanel::confirmButton)(
            "onColor", &GDPRPanel::onColor)("onShadowColor", &GDPRPanel::onShadowColor)(
            "offColor", &GDPRPanel::offColor)("offShadowColor", &GDPRPanel::offShadowColor);
        f.Method("ConsentButtonPressed", &GDPRPanel::ConsentButtonPressed);
        f.Method("OkButtonPressed", &GDPRPanel::OkButtonPressed);
        f.Method("OpenPrivacySettings", &GDPRPanel::OpenPrivacySettings);
    }

    void Awake() override;
    /// Show the panel.
    void Open();
    void ConsentButtonPressed();
    /// Hide the panel and record consent through TavoCore::HasConsent (the tick is not consulted).
    void OkButtonPressed();
    /// Open setting "hosts.privacyPolicy" in the browser (http/https only).
    void OpenPrivacySettings();

    bool consented() const { return consented_; }

private:
    void SetOkColor(bool on);
    eng::Ref<eng::Image> confirmImage_;
    eng::Ref<eng::Shadow> confirmShadow_;
    bool consented_ = false;
};

}  // namespace TavoSdk
