/*
 * Plays a button's press pop as two chained scale tweens, the grow tween starting the shrink from
 * its completion callback, and keeps the button non-interactable until the shrink ends. EndPop is
 * the common exit, reached by normal completion, by disabling mid-pop, or by a new pop starting
 * over an old one. The derived button hooks its press handler to the click event and runs its
 * action once the pop has begun.
 */
#include "game/ui/CustomButtonBase.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

namespace Tavo::UI {

void CustomButtonBase::OnEnable() {
    button = object().GetComponent<eng::Button>();
}

void CustomButtonBase::OnDisable() {
    if (button && listener_ != 0) button->onClick.RemoveListener(listener_);
    listener_ = 0;
    // A button hidden mid-pop (Go hides itself when pressed) comes back at its size and pressable
    // whatever happens to its tweens while it is away.
    if (popping_) EndPop(true);
}

void CustomButtonBase::OnButtonPressed() {
    if (!button) return;
    OnClickButtonAnimation(button->transform(), button->transform().localScale.x);
}

void CustomButtonBase::OnClickButtonAnimation(eng::Transform& t, float defaultScale) {
    // The pop fields describe one pop at a time, so a running one is finished on its old target
    // before they are overwritten.
    if (popping_) EndPop(true);
    eng::Button* b = t.object().GetComponent<eng::Button>();
    if (b) b->interactable = false;
    popTarget_ = &t;
    popScale_ = defaultScale;
    popping_ = true;
    eng::Tweens& tw = app().tweens;
    grow_ = tw.Scale(t, defaultScale * kGrowFactor, kGrowSeconds).SetEase(eng::Ease::Linear).SetLink(t);
    grow_.OnComplete([this, &tw, &t, defaultScale] {
        shrink_ = tw.Scale(t, defaultScale, kShrinkSeconds).SetEase(eng::Ease::Linear).SetLink(t);
        shrink_.OnComplete([this] { EndPop(false); });
    });
}

void CustomButtonBase::EndPop(bool restoreScale) {
    popping_ = false;
    grow_.Kill();
    shrink_.Kill();
    if (!popTarget_) return;
    eng::Transform& t = *popTarget_;
    if (restoreScale) t.localScale = {popScale_, popScale_, popScale_};
    if (auto* b = t.object().GetComponent<eng::Button>()) b->interactable = true;
}

void CustomActionButton::OnEnable() {
    // The base call comes first because it looks up the button that the listener is attached to.
    CustomButtonBase::OnEnable();
    if (button && listener_ == 0) listener_ = button->onClick.AddListener([this] { OnButtonPressed(); });
}

void CustomActionButton::OnButtonPressed() {
    CustomButtonBase::OnButtonPressed();
    if (delayed)
        StartRoutine(DelayedAction());
    else
        action.Invoke();
}

eng::Routine CustomActionButton::DelayedAction() {
    co_await eng::Seconds(kDelaySeconds);
    action.Invoke();
}

}  // namespace Tavo::UI
