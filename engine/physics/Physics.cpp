// The physics system: tracking the components' slots, the layer matrix, and the fixed step
// (world sync, poses and forces in, one Bullet step, poses out, contacts delivered).
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/physics/PhysicsInternal.h"

namespace eng {

using namespace detail;

Physics::Physics(App& app) : app_(app), impl_(std::make_unique<Impl>(*this)) {
    raycaster_ = std::make_unique<PhysicsRaycaster>(app);
    // Input may not be registered yet; in that case raycasterInput_ stays null and BeginFrame
    // repeats this attempt each frame until it succeeds.
    if (Input* in = app.GetSystem<Input>()) {
        in->AddRaycaster(raycaster_.get());
        raycasterInput_ = in;
    }
    LoadMatrix();
}

Physics::~Physics() {
    // The App removes a system from its table before destroying it, so a present Input is alive.
    if (raycasterInput_ && app_.GetSystem<Input>() == raycasterInput_)
        raycasterInput_->RemoveRaycaster(raycaster_.get());
    // Components can outlive the system, and their slots die with impl_, so the back pointers are
    // cleared here. The Ref is tested first because the raw pointer may belong to a component that
    // is already gone.
    for (auto& c : impl_->colliders)
        if (c->ref) c->c->slot_ = nullptr;
    for (auto& b : impl_->bodies)
        if (b->ref) b->rb->slot_ = nullptr;
    for (auto& j : impl_->joints)
        if (j->ref) j->j->slot_ = nullptr;
}

Physics& Physics::Of(App& app) {
    if (Physics* p = app.GetSystem<Physics>()) return *p;
    return app.AddSystem(std::make_unique<Physics>(app));
}

void Physics::LoadMatrix() {
    auto text = app_.ReadContent("physics.json");
    if (!text) return;
    auto j = ParseJson(*text);
    if (!j || !j->is_object()) {
        app_.log.Warning("physics.json: not a JSON object; no layer pairs ignored");
        return;
    }
    if (!j->contains("ignore")) return;
    const Json& list = (*j)["ignore"];
    if (!list.is_array()) {
        app_.log.Warning("physics.json: \"ignore\" should be a list of [layer, layer] pairs");
        return;
    }
    // A bad entry is skipped with a warning, and the valid pairs around it still apply.
    for (const Json& pair : list) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            app_.log.Warning("physics.json: skipping an entry that is not [\"Layer\", \"Layer\"]");
            continue;
        }
        int a = app_.NameToLayer(pair[0].get<std::string>());
        int b = app_.NameToLayer(pair[1].get<std::string>());
        if (a < 0 || b < 0) {
            app_.log.Warning("physics.json: unknown layer in [\"" + pair[0].get<std::string>() + "\", \"" +
                             pair[1].get<std::string>() + "\"]");
            continue;
        }
        IgnoreLayerCollision(a, b, true);
    }
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        app_.log.Warning("IgnoreLayerCollision: layer out of range (" + std::to_string(a) + ", " +
                         std::to_string(b) + ")");
        return;
    }
    bool was = GetIgnoreLayerCollision(a, b);
    if (ignore) {
        // Both rows are written because GetIgnoreLayerCollision reads only row `a`. For layers 3
        // and 5, ignore_[3] gains bit 5 (0x20) and ignore_[5] gains bit 3 (0x08).
        ignore_[a] |= 1u << b;
        ignore_[b] |= 1u << a;
    } else {
        ignore_[a] &= ~(1u << b);
        ignore_[b] &= ~(1u << a);
    }
    if (was == ignore) return;
    // Pairs the broadphase already accepted or refused must be judged again.
    auto& objs = impl_->world.getCollisionObjectArray();
    for (int i = 0; i < objs.size(); ++i) impl_->world.refreshBroadphaseProxy(objs[i]);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (ignore_[a] >> b) & 1u;
}

// If the layer has index 2, the mask is ~(1 << 2) = 0xFFFFFFFB. Without such a layer, every bit
// stays set.
uint32_t Physics::DefaultRaycastLayers() const {
    int ir = app_.NameToLayer("Ignore Raycast");
    return ir >= 0 ? ~(1u << ir) : ~0u;
}

int Physics::bodyCount() const {
    int n = 0;
    for (auto& b : impl_->bodies) n += b->inWorld;
    return n;
}

void Physics::Track(Collider& c) {
    if (c.slot_) return;
    auto s = std::make_unique<ColliderSlot>();
    s->c = &c;
    s->ref = Ref<Collider>(c);
    c.slot_ = s.get();
    impl_->colliders.push_back(std::move(s));
    dirty_ = true;
}
void Physics::Track(Rigidbody& rb) {
    if (rb.slot_) return;
    auto s = std::make_unique<BodySlot>();
    s->rb = &rb;
    s->ref = Ref<Rigidbody>(rb);
    // There is no motion state, so the step code reads and writes the body's pose directly. Bullet
    // keeps raw pointers to the slot's empty shape and proxy; they stay valid as `bodies` grows
    // because each slot is its own heap allocation.
    s->body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &s->empty));
    s->proxy.body = s.get();
    s->body->setUserPointer(&s->proxy);
    s->warnedMass = 1;
    rb.slot_ = s.get();
    impl_->bodies.push_back(std::move(s));
    // Marks the object-to-body index as out of date.
    ++impl_->bodiesVersion;
    dirty_ = true;
}
void Physics::Track(Joint& j) {
    if (j.slot_) return;
    auto s = std::make_unique<JointSlot>();
    s->j = &j;
    s->ref = Ref<Joint>(j);
    j.slot_ = s.get();
    impl_->joints.push_back(std::move(s));
}

void Physics::Untrack(Collider& c) {
    // Must come first: the exit events need the collider's slot, which is erased below.
    Leaving(c);
    auto& v = impl_->colliders;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->c == &c && v[i]->ref) {
            impl_->Unplace(*v[i]);
            v.erase(v.begin() + static_cast<long>(i));
            break;
        }
    c.slot_ = nullptr;
}
void Physics::Untrack(Rigidbody& rb) {
    auto& v = impl_->bodies;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->rb == &rb && v[i]->ref) {
            // Colliders and joints that use this body must let go of it before the erase frees the
            // slot.
            impl_->DetachBody(*v[i]);
            v.erase(v.begin() + static_cast<long>(i));
            ++impl_->bodiesVersion;
            break;
        }
    rb.slot_ = nullptr;
    dirty_ = true;
}
void Physics::Untrack(Joint& j) {
    auto& v = impl_->joints;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->j == &j && v[i]->ref) {
            // The world holds only a raw pointer to the constraint, so it is removed before the
            // erase destroys it.
            if (v[i]->constraint) impl_->world.removeConstraint(v[i]->constraint.get());
            v.erase(v.begin() + static_cast<long>(i));
            break;
        }
    j.slot_ = nullptr;
}

void Physics::BeginFrame() {
    if (!raycasterInput_)
        if (Input* in = app_.GetSystem<Input>()) {
            in->AddRaycaster(raycaster_.get());
            raycasterInput_ = in;
        }
}

void Physics::FixedStep(float dt) {
    if (dt <= 0) return;
    Impl& m = *impl_;
    Reconcile();
    m.ApplyGravity();
    for (auto& b : m.bodies) {
        BodySlot& s = *b;
        if (!s.inWorld) continue;
        m.PushPose(s);
        m.PushForces(s, dt);
    }
    // Taken after PushForces, so it includes set velocities, impulses and drag, but not queued
    // forces or gravity, which Bullet integrates during the step.
    for (auto& b : m.bodies)
        if (b->inWorld) b->preVelocity = V(b->body->getLinearVelocity());
    // With zero substeps Bullet advances by exactly dt in one step, with no time accumulator and
    // no interpolated poses.
    m.world.stepSimulation(dt, 0, dt);
    ++steps_;
    m.PullPoses();
    // Runs after PullPoses so that event handlers see the Transforms of this step.
    Deliver();
}

void Physics::Impl::ApplyGravity() {
    Vec3& gravity = owner.gravity;
    if (Same(gravity, appliedGravity)) return;
    if (gravity.IsFinite()) {
        appliedGravity = gravity;
        world.setGravity(Bt(gravity));
        for (auto& b : bodies)
            if (b->inWorld && !b->kinematic) b->body->activate(true);
    } else {
        owner.app_.log.Warning("Physics.gravity " + Fmt(gravity) + " is not finite; keeping " +
                               Fmt(appliedGravity));
        // Writing the old value back makes the next comparison equal, so one bad assignment warns
        // once rather than every step.
        gravity = appliedGravity;
    }
}

void Physics::Impl::PushPose(BodySlot& s) {
    Rigidbody& rb = *s.rb;
    btRigidBody& body = *s.body;
    Transform& t = rb.transform();
    Vec3 p = t.position();
    Quat r = t.rotation();
    // lastPos is the pose last exchanged with Bullet, not last frame's, so small moves add up:
    // 0.00006 is ignored, but a second one makes 0.00012 and passes the 0.0001 threshold. A NaN
    // pose fails Near, counts as moved, and so reaches the finite check.
    bool moved = !Near(p, s.lastPos) || !Near(r, s.lastRot);
    if (moved && (!p.IsFinite() || !r.IsFinite())) {
        if (!s.warnedPose)
            LogWarning("Rigidbody on \"" + rb.object().Path() + "\" has a non-finite pose; keeping " +
                       Fmt(s.lastPos));
        s.warnedPose = true;
        moved = false;
    }
    if (!moved) return;
    btTransform x(Bt(r.Normalized()), Bt(p));
    body.setWorldTransform(x);
    // Kinematic: the previous pose stays as the interpolation pose, so Bullet derives the
    // velocity of this motion. Dynamic: a teleport.
    if (!s.kinematic) {
        body.setInterpolationWorldTransform(x);
        body.activate(true);
    }
    s.lastPos = p;
    s.lastRot = r;
}

void Physics::Impl::PushForces(BodySlot& s, float dt) {
    Rigidbody& rb = *s.rb;
    btRigidBody& body = *s.body;
    if (s.kinematic) {
        // Dropped rather than kept, or they would all act at once when the body turns dynamic.
        rb.force_ = rb.accel_ = rb.impulse_ = rb.velChange_ = rb.torque_ = rb.angImpulse_ = {};
        return;
    }
    bool push = false;
    // Set velocities go in before impulses, so an impulse queued in the same step adds to the new
    // velocity instead of being overwritten.
    if (s.velocitySet) {
        body.setLinearVelocity(Bt(rb.velocity_));
        push = true;
    }
    if (s.angularSet) {
        body.setAngularVelocity(Bt(rb.angularVelocity_));
        push = true;
    }
    if (!(rb.force_ == Vec3{}) || !(rb.accel_ == Vec3{})) {
        // Acceleration is scaled by mass because Bullet divides by it again: at mass 4, an
        // acceleration of 2 becomes a force of 8.
        body.applyCentralForce(Bt(rb.force_ + rb.accel_ * s.mass));
        push = true;
    }
    if (!(rb.impulse_ == Vec3{}) || !(rb.velChange_ == Vec3{})) {
        // With mass 2, an impulse of 6 and a velocity change of 1 add 6 / 2 + 1 = 4.
        body.setLinearVelocity(body.getLinearVelocity() + Bt(rb.impulse_ / s.mass + rb.velChange_));
        push = true;
    }
    if (!(rb.torque_ == Vec3{})) {
        body.applyTorque(Bt(rb.torque_));
        push = true;
    }
    if (!(rb.angImpulse_ == Vec3{})) {
        body.applyTorqueImpulse(Bt(rb.angImpulse_));
        push = true;
    }
    rb.force_ = rb.accel_ = rb.impulse_ = rb.velChange_ = rb.torque_ = rb.angImpulse_ = {};
    // Bullet's setters and force calls do not wake a sleeping body. Waking it only on a real push
    // lets idle bodies stay asleep.
    if (push) body.activate(true);
    // A negative drag would make the factor below exceed 1 and speed the body up, so it counts as
    // zero, as does a non-finite one.
    float drag = std::isfinite(rb.drag) ? std::max(0.0f, rb.drag) : 0.0f;
    float adrag = std::isfinite(rb.angularDrag) ? std::max(0.0f, rb.angularDrag) : 0.0f;
    // Drag 5 at dt 0.02 gives 1 / 1.1, so a speed of 10 becomes about 9.09. The factor stays above
    // zero, so even a huge drag cannot reverse the motion.
    if (drag > 0) body.setLinearVelocity(body.getLinearVelocity() * (1 / (1 + drag * dt)));
    if (adrag > 0) body.setAngularVelocity(body.getAngularVelocity() * (1 / (1 + adrag * dt)));
}

// Relies on parents preceding children in `bodies`: writing a parent's Transform carries its
// children along, and each child's own world pose must be written after that.
void Physics::Impl::PullPoses() {
    for (auto& b : bodies) {
        BodySlot& s = *b;
        s.velocitySet = s.angularSet = false;
        if (!s.inWorld) continue;
        // A kinematic body's Transform is the source of its pose, so only the velocities Bullet
        // derived are copied back.
        if (s.kinematic) {
            s.rb->velocity_ = V(s.body->getLinearVelocity());
            s.rb->angularVelocity_ = V(s.body->getAngularVelocity());
            continue;
        }
        // A sleeping body has not moved, so its Transform is left alone.
        if (!s.body->isActive()) continue;
        const btTransform& x = s.body->getWorldTransform();
        Vec3 p = V(x.getOrigin());
        Quat r = Q(x.getRotation());
        if (!p.IsFinite() || !r.IsFinite()) continue;
        Transform& t = s.rb->transform();
        t.SetPosition(p);
        t.SetRotation(r);
        // Read back from the Transform instead of storing p and r, since conversion through a
        // parent may round them; otherwise PushPose could take this write for a move by the game.
        s.lastPos = t.position();
        s.lastRot = t.rotation();
    }
}

}  // namespace eng
