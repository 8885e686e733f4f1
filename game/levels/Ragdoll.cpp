/*
 * Frees the bones to physics, then overwrites chosen velocity components while keeping the others.
 */
#include "game/levels/Ragdoll.h"

#include "engine/physics/Physics.h"

void Ragdoll::ActivateRigidbody() {
    for (auto& bone : kemikler)
        if (bone) bone->isKinematic = false;
}

void Ragdoll::GiveCrashForce() {
    auto set = [&](size_t i, auto velocityOf) {
        // Short lists and empty slots are skipped, so a ragdoll with three bones still gets pushes
        // 0 and 2.
        if (i < kemikler.size() && kemikler[i]) kemikler[i]->SetVelocity(velocityOf(kemikler[i]->velocity()));
    };
    set(0, [](eng::Vec3 v) { return eng::Vec3{v.x, 2, 5}; });
    set(2, [](eng::Vec3 v) { return eng::Vec3{v.x, v.y, 7}; });
    set(4, [](eng::Vec3 v) { return eng::Vec3{v.x, v.y, 7}; });
}
