#pragma once
// GoAnimation: the authored drive of a vehicle body, a keyed local-position path played by one
// tween registered under `id` ("goAnimation"). It waits paused until a level restarts that id.
// The tween keeps the drive's clock; the body itself is placed on every physics step, so a slow
// frame (several steps) moves it smoothly instead of in one jump that would fling the passengers.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/tween/Tweens.h"

class GoAnimation final : public eng::Component {
public:
    struct Key {
        float time = 0;
        eng::Vec3 offset;  ///< from the rest position, local space
        static void Describe(eng::Fields<Key>& f) { f("time", &Key::time)("offset", &Key::offset); }
    };
    std::string id = "goAnimation";
    /// Keys in time order; segments are eased with `ease`, so the last key is a hard stop.
    std::vector<Key> keys;
    eng::Ease ease = eng::Ease::InQuad;
    float delay = 0;

    static void Describe(eng::Fields<GoAnimation>& f);
    void Start() override;
    void FixedUpdate() override;
    /// Offset at `t` seconds into the path.
    eng::Vec3 OffsetAt(float t) const;

private:
    eng::Vec3 rest_;
    float tweenTime_ = 0;  // where the tween's clock stands (updated once a frame)
    float stepTime_ = 0;   // where the body stands (advanced per physics step, at most a frame ahead)
    float duration_ = 0.01f;
    bool driving_ = false;
};
