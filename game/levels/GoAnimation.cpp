#include "game/levels/GoAnimation.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

ENG_ENUM_NAMES(eng::Ease, {eng::Ease::Linear, "Linear"}, {eng::Ease::InQuad, "InQuad"},
               {eng::Ease::OutQuad, "OutQuad"}, {eng::Ease::InOutQuad, "InOutQuad"},
               {eng::Ease::InCubic, "InCubic"}, {eng::Ease::OutCubic, "OutCubic"});

void GoAnimation::Describe(eng::Fields<GoAnimation>& f) {
    f("id", &GoAnimation::id)("keys", &GoAnimation::keys)("ease", &GoAnimation::ease)("delay",
                                                                                      &GoAnimation::delay);
}

eng::Vec3 GoAnimation::OffsetAt(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().offset;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            float u = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return eng::Lerp(keys[i - 1].offset, keys[i].offset, eng::Evaluate(ease, u));
        }
    }
    return keys.back().offset;
}

void GoAnimation::Start() {
    rest_ = transform().localPosition;
    duration_ = keys.empty() ? 0.01f : std::max(0.01f, keys.back().time);
    eng::TweenDriver driver;
    driver.apply = [this](float fraction, int) {
        float now = fraction * duration_;
        if (!driving_ || now + 1e-5f < tweenTime_) stepTime_ = 0;  // first play, or restarted
        driving_ = true;
        tweenTime_ = now;
        // At the end the body is not snapped to the last key: the physics steps still owed to
        // this frame carry it there (a snap is a double step that flings the riders).
    };
    auto h = app().tweens.Custom(duration_, std::move(driver));
    h.SetEase(eng::Ease::Linear).SetDelay(delay).SetId(id).SetLink(*this);
    h.Pause();
}

void GoAnimation::FixedUpdate() {
    if (!driving_) return;
    // The tween moves on after this frame's steps, by this frame's time: the body may run that far
    // ahead of it, so every step of a slow frame moves it. Holding it to the tween's last time
    // stalls a step and doubles the next, and the seat backs then strike the riders.
    float limit =
        tweenTime_ >= duration_ ? duration_ : std::min(duration_, tweenTime_ + app().time.deltaTime);
    if (stepTime_ >= limit) return;
    stepTime_ = std::min(limit, stepTime_ + app().time.fixedDeltaTime);
    transform().localPosition = rest_ + OffsetAt(stepTime_);
}
