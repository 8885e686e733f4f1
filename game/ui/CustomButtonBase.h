#pragma once
// CustomButtonBase: the game's uniform button press: a quick grow-and-shrink pop (0.1 s up to 110 %
// of the x scale, 0.12 s back, both linear) during which the button ignores presses.
// CustomActionButton adds the authored action list, run at once or 0.15 s of game time after the
// press (`delayed`) so the pop is seen first.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"

namespace Tavo::UI {

class CustomButtonBase : public eng::Component {
public:
    eng::Ref<eng::Button> button;
    bool delayed = false;

    static constexpr float kGrowSeconds = 0.1f;
    static constexpr float kShrinkSeconds = 0.12f;
    static constexpr float kGrowFactor = 1.1f;

    template <class T>
    static void Describe(eng::Fields<T>& f) {
        f("button", &CustomButtonBase::button)("delayed", &CustomButtonBase::delayed);
        f.Method("OnButtonPressed", &CustomButtonBase::OnButtonPressed);
    }

    void OnEnable() override;
    void OnDisable() override;
    /// The press reaction: the pop on the button's own transform, from its present x scale.
    virtual void OnButtonPressed();
    /// The pop on `t`: non-interactable, uniform scale to defaultScale × 1.1 and back, interactable.
    void OnClickButtonAnimation(eng::Transform& t, float defaultScale);

    bool popping() const { return popping_; }

protected:
    /// The run-time listener this component added to the button's click event (0: none).
    int listener_ = 0;

private:
    void EndPop(bool restoreScale);
    eng::Ref<eng::Transform> popTarget_;
    float popScale_ = 1;
    bool popping_ = false;
    eng::TweenHandle grow_, shrink_;
};

class CustomActionButton final : public CustomButtonBase {
public:
    eng::Event action;
    static constexpr double kDelaySeconds = 0.15;

    static void Describe(eng::Fields<CustomActionButton>& f) {
        CustomButtonBase::Describe(f);
        f("action", &CustomActionButton::action);
    }

    void OnEnable() override;
    void OnButtonPressed() override;

private:
    eng::Routine DelayedAction();
};

}  // namespace Tavo::UI
