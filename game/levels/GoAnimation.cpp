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
    float duration = keys.empty() ? 0.01f : std::max(0.01f, keys.back().time);
    eng::Transform* t = &transform();
    eng::TweenDriver driver;
    driver.apply = [this, t, duration](float fraction, int) {
        t->localPosition = rest_ + OffsetAt(fraction * duration);
    };
    auto h = app().tweens.Custom(duration, std::move(driver));
    h.SetEase(eng::Ease::Linear).SetDelay(delay).SetId(id).SetLink(*this);
    h.Pause();
}
