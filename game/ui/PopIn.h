#pragma once
// PopIn: each time its object is enabled it grows from `fromScale` to its authored scale with a
// small overshoot, in real time, so a panel arrives with a pop instead of appearing.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class PopIn final : public eng::Component {
public:
    float fromScale = 0.6f;
    float seconds = 0.3f;
    float delay = 0;

    static void Describe(eng::Fields<PopIn>& f) {
        f("fromScale", &PopIn::fromScale)("seconds", &PopIn::seconds)("delay", &PopIn::delay);
    }

    void Awake() override;
    void OnEnable() override;

private:
    eng::Vec3 rest_ = eng::Vec3::One();
};
