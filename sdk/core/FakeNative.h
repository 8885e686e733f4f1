#pragma once
// FakeNative: a tracking-permission prompt drawn by the game in the style of the system dialog.
// Shown at most once per install: an answer is remembered in the preference store. The game never
// opens it itself; the scene binds its buttons to AllowTracking and DenyTracking.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"

namespace eng {
class SceneObject;
}

namespace TavoSdk {

enum class FakeNativeState { Wait = 0, Skip = 1, Allow = 2, Deny = 3 };

}  // namespace TavoSdk

ENG_ENUM_NAMES(TavoSdk::FakeNativeState, {TavoSdk::FakeNativeState::Wait, "Wait"},
               {TavoSdk::FakeNativeState::Skip, "Skip"}, {TavoSdk::FakeNativeState::Allow, "Allow"},
               {TavoSdk::FakeNativeState::Deny, "Deny"});

namespace TavoSdk {

class FakeNative : public eng::Component {
public:
    eng::Ref<eng::SceneObject> panel;
    eng::Ref<eng::Text> header;
    eng::Ref<eng::Text> body;
    eng::Ref<eng::Text> consentButton;     ///< caption of the allow button
    eng::Ref<eng::Text> notConsentButton;  ///< caption of the deny button
    /// Wait until answered in this run; Skip when answered in an earlier run.
    FakeNativeState state = FakeNativeState::Wait;
    static constexpr const char* NATIVE_ANSWERED = "native_answered";

    static void Describe(eng::Fields<FakeNative>& f) {
        f("panel", &FakeNative::panel)("header", &FakeNative::header)("body", &FakeNative::body)(
            "consentButton", &FakeNative::consentButton)("notConsentButton", &FakeNative::notConsentButton)(
            "state", &FakeNative::state);
        f.Method("HidePanel", &FakeNative::HidePanel);
        f.Method("AllowTracking", &FakeNative::AllowTracking);
        f.Method("DenyTracking", &FakeNative::DenyTracking);
    }

    void Awake() override;
    /// Show the prompt with these texts, unless it was answered already.
    void ShowPanel(const std::string& header, const std::string& body, const std::string& consent,
                   const std::string& notConsent);
    void HidePanel();
    void AllowTracking();
    void DenyTracking();

private:
    void CheckAnswer();
    void NativeAnswered();
};

}  // namespace TavoSdk
