// The physics components' own calls: velocities and forces are kept on the component and reach
// Bullet at the next step; enable, disable and destroy tell the system.
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

using namespace detail;

namespace {
// Looks the system up without creating it and gives null when there is none. Teardown callbacks
// need this, since Physics::Of would add a new system.
Physics* Existing(const Component& c) {
    return c.app().GetSystem<Physics>();
}
}  // namespace

void Rigidbody::Describe(Fields<Rigidbody>& f) {
    f("mass", &Rigidbody::mass)("isKinematic", &Rigidbody::isKinematic)("useGravity", &Rigidbody::useGravity)(
        "drag", &Rigidbody::drag)("angularDrag", &Rigidbody::angularDrag);
}
// Tracking gives the component its slot_. Until then, and after Untrack, the accessors below work
// from the component's own fields.
void Rigidbody::Awake() {
    Physics::Of(app()).Track(*this);
}
// Nothing changes in Bullet here: the flag is set, and Reconcile runs at the start of the next
// FixedStep.
void Rigidbody::OnEnable() {
    if (auto* p = Existing(*this)) p->MarkDirty();
}
void Rigidbody::OnDisable() {
    if (auto* p = Existing(*this)) p->MarkDirty();
}
void Rigidbody::OnDestroy() {
    if (auto* p = Existing(*this)) p->Untrack(*this);
}

// Bullet's value counts only while the body is in the world and no set is waiting. Otherwise
// velocity_ answers, so a value just set reads back at once.
Vec3 Rigidbody::velocity() const {
    if (slot_ && slot_->inWorld && !velocityPending()) return V(slot_->body->getLinearVelocity());
    return velocity_;
}
bool Rigidbody::velocityPending() const {
    return slot_ && slot_->velocitySet;
}
void Rigidbody::SetVelocity(Vec3 v) {
    if (!v.IsFinite()) {
        LogWarning("Rigidbody on \"" + object().Path() + "\": velocity " + Fmt(v) +
                   " is not finite; using 0");
        v = {};
    }
    velocity_ = v;
    if (!slot_) return;
    // slot_->kinematic is the state the body has now, isKinematic the one asked for. Both must be
    // false to write straight to Bullet; during a switch the value waits for PushForces.
    if (slot_->inWorld && !slot_->kinematic && !isKinematic) {
        slot_->body->setLinearVelocity(Bt(v));
        // A sleeping body is not integrated, so without waking it the new velocity would have no
        // effect.
        slot_->body->activate(true);
    } else {
        slot_->velocitySet = true;
    }
}
Vec3 Rigidbody::angularVelocity() const {
    if (slot_ && slot_->inWorld && !slot_->angularSet) return V(slot_->body->getAngularVelocity());
    return angularVelocity_;
}
void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (!w.IsFinite()) {
        LogWarning("Rigidbody on \"" + object().Path() + "\": angular velocity " + Fmt(w) +
                   " is not finite; using 0");
        w = {};
    }
    angularVelocity_ = w;
    if (!slot_) return;
    if (slot_->inWorld && !slot_->kinematic && !isKinematic) {
        slot_->body->setAngularVelocity(Bt(w));
        slot_->body->activate(true);
    } else {
        slot_->angularSet = true;
    }
}
// One NaN would spoil the whole sum, so a bad value is dropped before it is added. Each mode has
// its own sum because PushForces scales them differently: with mass 2 and dt 0.02, a Force of 10
// adds 0.1 to the speed, an Impulse of 10 adds 5.
void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    if (!f.IsFinite()) {
        LogWarning("Rigidbody on \"" + object().Path() + "\": force " + Fmt(f) + " is not finite; ignored");
        return;
    }
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            accel_ += f;
            break;
        case ForceMode::Impulse:
            impulse_ += f;
            break;
        case ForceMode::VelocityChange:
            velChange_ += f;
            break;
    }
}
void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
    if (!t.IsFinite()) {
        LogWarning("Rigidbody on \"" + object().Path() + "\": torque " + Fmt(t) + " is not finite; ignored");
        return;
    }
    // Torque has two sums only: Acceleration is added to Force, and VelocityChange to Impulse,
    // with no scaling by inertia.
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        torque_ += t;
    else
        angImpulse_ += t;
}
void Rigidbody::WakeUp() {
    if (slot_ && slot_->inWorld) slot_->body->activate(true);
}
bool Rigidbody::IsSleeping() const {
    return slot_ && slot_->inWorld && slot_->body->getActivationState() == ISLAND_SLEEPING;
}
Vec3 Rigidbody::position() const {
    if (slot_ && slot_->inWorld) return V(slot_->body->getWorldTransform().getOrigin());
    return transform().position();
}

// A placed collider answers with the body it was built into, even if its parents have changed
// since; null then means static. An unplaced one searches from its own object upwards and passes
// over rigidbodies that are disabled or inactive.
Rigidbody* Collider::attachedRigidbody() const {
    if (slot_ && slot_->placed) return slot_->body ? slot_->body->rb : nullptr;
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->object().GetComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}
void Collider::Awake() {
    Physics::Of(app()).Track(*this);
}
void Collider::OnEnable() {
    if (auto* p = Existing(*this)) p->MarkDirty();
}
// Unlike the other components, a collider may be touching something, so Leaving sends the exits
// now as well as setting the dirty flag.
void Collider::OnDisable() {
    if (auto* p = Existing(*this)) p->Leaving(*this);
}
void Collider::OnDestroy() {
    if (auto* p = Existing(*this)) p->Untrack(*this);
}

void Joint::Awake() {
    Physics::Of(app()).Track(*this);
}
void Joint::OnEnable() {
    if (auto* p = Existing(*this)) p->MarkDirty();
}
void Joint::OnDisable() {
    if (auto* p = Existing(*this)) p->MarkDirty();
}
void Joint::OnDestroy() {
    if (auto* p = Existing(*this)) p->Untrack(*this);
}
bool Joint::IsConnected() const {
    return slot_ && slot_->constraint;
}

// Only the concrete types are registered; the bases Collider and Joint are not.
void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Add<Rigidbody>("Rigidbody");
    registry.Add<BoxCollider>("BoxCollider");
    registry.Add<SphereCollider>("SphereCollider");
    registry.Add<CapsuleCollider>("CapsuleCollider");
    registry.Add<CharacterJoint>("CharacterJoint");
    registry.Add<FixedJoint>("FixedJoint");
}

}  // namespace eng
