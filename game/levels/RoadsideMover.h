#pragma once
// RoadsideMover: keeps a roadside thing (a passing car, a boat, a bird) moving at `velocity`
// (world units per second, game time) and brings it back to its start once it has gone `range`,
// so the scenery lives while the player thinks and during the drive.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class RoadsideMover final : public eng::Component {
public:
    eng::Vec3 velocity{0, 0, -4};
    float range = 60;
    float startOffset = 0;  ///< how far along its run it starts, world units

    static void Describe(eng::Fields<RoadsideMover>& f) {
        f("velocity", &RoadsideMover::velocity)("range", &RoadsideMover::range)("startOffset",
                                                                                &RoadsideMover::startOffset);
    }
    void Start() override;
    void Update() override;

private:
    eng::Vec3 home_;
    float travelled_ = 0;
};
