#pragma once
// LevelTruck: the truck level. The truck is driven by physics: Go counts 5 to 1 (a second each)
// while a force along the truck's forward pushes it for five seconds; the load rides on the bed as
// free bodies held only by the fastened straps. Gravity leans the load backward for the first
// second (the truck pulling away). The level is won at 5 s unless a crash detector has ended it;
// the truck then brakes to a stop and turns kinematic again, won or lost.
#include <vector>

#include "engine/core/Fields.h"
#include "engine/physics/Physics.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "game/levels/Belt.h"
#include "game/levels/Level.h"

class LevelTruck final : public Level {
public:
    eng::Ref<eng::Rigidbody> truck;
    eng::Ref<eng::SceneObject> ropesHolder;
    eng::Ref<eng::SceneObject> bucklesHolder;
    eng::Ref<eng::SceneObject> objectsHolder;
    std::vector<eng::Ref<eng::SceneObject>> objects;
    std::vector<eng::Ref<Belt>> belts;
    eng::Ref<eng::Text> countDownText;
    /// Magnitude of the driving force, applied once a frame.
    float kamyonSpeed = 0;

    static void Describe(eng::Fields<LevelTruck>& f);

    /// Gravity while the truck pulls away: the load leans toward the open tail.
    static constexpr eng::Vec3 kLeanGravity{0, -9.81f, 2.5f};
    static constexpr eng::Vec3 kNormalGravity{0, -9.81f, 0};
    /// The brake raises the backward speed by this much every kBrakeStep seconds.
    static constexpr float kBrakeRamp = 0.5f;
    static constexpr double kBrakeStep = 0.1;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnGoButtonPressed() override;
    void LevelFailed() override;
    std::vector<Belt*> Belts() const override { return Live(belts); }

    /// End of the drive window, seconds of game time since the app started (0 before Go).
    double driveWindowEnd() const { return time; }
    bool braking() const { return braking_; }

private:
    eng::Routine Go();
    eng::Routine Brake();
    void SetGravity(eng::Vec3 g);

    double time = 0;
    bool leaning_ = false;  // the lean gravity is ours and still in force
    bool braking_ = false;
};
