/*
 * Keeps the consent tick and the OK button's colours in step, and hands the player's answer to
 * TavoCore. Awake looks up the OK image and its shadow once, and SetOkColor reuses them on each
 * later press. An absent panel, tick, button, image or shadow is skipped.
 */
#include "sdk/core/GDPRPanel.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "sdk/core/SdkState.h"
#include "sdk/core/TavoCore.h"

namespace TavoSdk {

void GDPRPanel::Awake() {
    if (auto* p = gdprPanel.get()) p->SetActive(false);
    if (auto* c = consentCheck.get()) c->SetActive(false);
    if (auto* b = confirmButton.get()) {
        confirmImage_ = b->GetComponent<eng::Image>();
        if (auto* img = confirmImage_.get()) confirmShadow_ = img->GetComponent<eng::Shadow>();
    }
    // Matches consented_, which starts false, so the first press turns the tick and the on colours
    // on together.
    SetOkColor(false);
}

void GDPRPanel::Open() {
    if (auto* p = gdprPanel.get()) p->SetActive(true);
}

void GDPRPanel::SetOkColor(bool on) {
    if (auto* img = confirmImage_.get()) img->color = on ? onColor : offColor;
    if (auto* sh = confirmShadow_.get()) sh->effectColor = on ? onShadowColor : offShadowColor;
}

void GDPRPanel::ConsentButtonPressed() {
    consented_ = !consented_;
    if (auto* c = consentCheck.get()) c->SetActive(consented_);
    if (auto* b = confirmButton.get()) b->interactable = true;
    SetOkColor(consented_);
}

void GDPRPanel::OkButtonPressed() {
    // The panel is hidden before HasConsent goes on to prepare the ads.
    if (auto* p = gdprPanel.get()) p->SetActive(false);
    if (TavoCore* core = TavoCore::instance()) core->HasConsent();
}

void GDPRPanel::OpenPrivacySettings() {
    auto* platform = sdkstate::PlatformOf();
    // Without a platform this returns silently; a missing address is logged.
    if (!platform) return;
    std::string url = platform->settings.GetString("hosts.privacyPolicy");
    if (url.empty()) {
        app().log.Warning("GDPRPanel: no privacy page (setting hosts.privacyPolicy)");
        return;
    }
    platform->device.OpenURL(url);  // refuses anything but http(s)
}

}  // namespace TavoSdk
