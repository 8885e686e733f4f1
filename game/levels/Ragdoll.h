#pragma once
// Ragdoll: a passenger made of jointed bone bodies, posed (kinematic) until the drive starts.
// Bones 0, 2 and 4 of `kemikler` take the crash push: authored as pelvis, chest and head so the
// push throws the body up and forward over the dashboard.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/physics/Physics.h"

class Ragdoll final : public eng::Component {
public:
    std::vector<eng::Ref<eng::Rigidbody>> kemikler;
    static void Describe(eng::Fields<Ragdoll>& f) { f("kemikler", &Ragdoll::kemikler); }

    /// Every bone becomes a free body (the passenger goes limp).
    void ActivateRigidbody();
    /// Sets (not adds) the crash velocities of bones 0, 2 and 4; called on every frame of the
    /// crash window so the bones hold those speeds for all of it.
    void GiveCrashForce();
};
