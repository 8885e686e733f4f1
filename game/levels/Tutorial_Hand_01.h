#pragma once
// Tutorial_Hand_01: the pointing-hand hint of the first level. The moving hand demonstrates the
// drag until its strap is fastened; from then on the still hand shows, even if the strap is
// unfastened again.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "game/levels/Belt_Truck.h"

class Tutorial_Hand_01 final : public eng::Component {
public:
    eng::Ref<Belt_Truck> drag;
    eng::Ref<eng::SceneObject> el;
    eng::Ref<eng::SceneObject> elmove;

    static void Describe(eng::Fields<Tutorial_Hand_01>& f) {
        f("drag", &Tutorial_Hand_01::drag)("el", &Tutorial_Hand_01::el)("elmove", &Tutorial_Hand_01::elmove);
    }
    void Update() override;
};

/// The moving hand's own motion: slides by `offset` over `seconds`, pauses, and starts again from
/// where it began, for as long as it is shown.
class HandLoop final : public eng::Component {
public:
    eng::Vec3 offset;
    float seconds = 1.2f;

    static void Describe(eng::Fields<HandLoop>& f) {
        f("offset", &HandLoop::offset)("seconds", &HandLoop::seconds);
    }
    void Start() override;
    void Update() override;

private:
    eng::Vec3 start_;
    float t_ = 0;
};
