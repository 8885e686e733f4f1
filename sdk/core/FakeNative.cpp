/*
 * Runs an in-game tracking prompt as a small state machine: Awake sets Wait, or Skip when an
 * earlier run stored an answer, and the two button handlers move it to Allow or Deny. Preferences
 * remember only that an answer was given, not which one.
 */
#include "sdk/core/FakeNative.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "sdk/core/SdkState.h"

namespace TavoSdk {

void FakeNative::Awake() {
    state = FakeNativeState::Wait;
    HidePanel();
    CheckAnswer();
}

void FakeNative::CheckAnswer() {
    auto* p = sdkstate::PlatformOf();
    if (p && p->prefs.GetInt(NATIVE_ANSWERED, 0) == 1) state = FakeNativeState::Skip;
}

void FakeNative::ShowPanel(const std::string& headerText, const std::string& bodyText,
                           const std::string& consent, const std::string& notConsent) {
    // Once answered or skipped, the prompt cannot be opened again in this state.
    if (state != FakeNativeState::Wait) return;
    if (auto* t = header.get())
        t->text = "\"" + headerText +
                  "\" would like premission to track you across apps and websites owned by other companies.";
    if (auto* t = body.get()) t->text = bodyText;
    if (auto* t = consentButton.get()) t->text = consent;
    if (auto* t = notConsentButton.get()) t->text = notConsent;
    if (auto* p = panel.get()) p->SetActive(true);
}

void FakeNative::HidePanel() {
    if (auto* p = panel.get()) p->SetActive(false);
}

void FakeNative::AllowTracking() {
    NativeAnswered();
    state = FakeNativeState::Allow;
    HidePanel();
}

void FakeNative::DenyTracking() {
    NativeAnswered();
    state = FakeNativeState::Deny;
    HidePanel();
}

// Both choices store the same 1, which CheckAnswer turns into Skip at the next Awake. Without a
// platform nothing is stored, and the choice lives only in state.
void FakeNative::NativeAnswered() {
    if (auto* p = sdkstate::PlatformOf()) {
        p->prefs.SetInt(NATIVE_ANSWERED, 1);
        p->prefs.Save();
    }
}

}  // namespace TavoSdk
