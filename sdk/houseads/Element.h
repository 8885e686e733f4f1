#pragma once
// The house-ad player's on-screen elements. Element shows and hides its piece of the screen
// through its canvas group; the buttons call the player back through AddClickEvent; the skip and
// install buttons slide in (500 reference pixels in 0.2 s of game time); the countdown label
// shows whole seconds rounded up. Video (Video.h) and EndCard (EndCard.h) are elements too.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace TavoSdk::Ads {

class Element : public eng::Component {
public:
    /// Find the canvas group. Called once by the player.
    virtual void Init();
    /// Visible and touchable now (delay 0) or after `delay` s of real time.
    virtual void Show(float delay);
    /// Invisible and lets input through; a pending delayed show still happens.
    virtual void Hide();
    /// The canvas group's alpha (0 without one).
    float Alpha() const;

protected:
    void SetVisible(bool visible);
    eng::Ref<eng::CanvasGroup> canvasGroup;

private:
    eng::Routine ShowWithDelay(float delay);
};

/// The shared button pattern: one stored callback, run by the button's click.
class ClickRelay {
public:
    void Bind(eng::Button* button, eng::Component& owner, std::function<void()> action);

private:
    std::function<void()> callback_;
    bool listening_ = false;
};

class CloseButton : public Element {
public:
    eng::Ref<eng::Button> button;
    static void Describe(eng::Fields<CloseButton>&) {}
    void Init() override;
    void AddClickEvent(std::function<void()> action) { relay_.Bind(button.get(), *this, std::move(action)); }

private:
    ClickRelay relay_;
};

class SkipButton : public Element {
public:
    eng::Ref<eng::Transform> pivot;  ///< configured; slides
    eng::Vec3 initPos;
    eng::Ref<eng::Button> button;
    static void Describe(eng::Fields<SkipButton>& f) { f("pivot", &SkipButton::pivot); }
    void Init() override;
    /// Slides in from the left at once; only the visibility waits for `delay`.
    void Show(float delay) override;
    void AddClickEvent(std::function<void()> action) { relay_.Bind(button.get(), *this, std::move(action)); }

private:
    eng::Routine ButtonAnimation(float delay);
    ClickRelay relay_;
};

class StoreButton : public Element {
public:
    eng::Ref<eng::Transform> pivot;  ///< configured; slides
    eng::Ref<eng::Image> iconImage;  ///< configured
    eng::Ref<eng::Button> button;
    eng::Vec2 initPos;
    static void Describe(eng::Fields<StoreButton>& f) {
        f("pivot", &StoreButton::pivot)("iconImage", &StoreButton::iconImage);
    }
    void SetUp(std::shared_ptr<eng::Sprite> icon);
    /// Waits 5 s of real time out of place and invisible (whatever `delay` says), then slides in.
    void Show(float delay) override;
    void AddClickEvent(std::function<void()> action) { relay_.Bind(button.get(), *this, std::move(action)); }

private:
    eng::Routine ShowAnimation();
    ClickRelay relay_;
};

class Timer : public Element {
public:
    eng::Ref<eng::Text> time;  ///< configured
    static void Describe(eng::Fields<Timer>& f) { f("time", &Timer::time); }
    /// The label shows the smallest whole number not below `seconds` ("5" for 4.2, "0" for -0.5).
    void TimeUpdate(float seconds);
    static std::string Label(float seconds);
};

}  // namespace TavoSdk::Ads
