// Bringing the Bullet world up to date with the scene, before each step and each query: slots
// left behind, bodies leaving and coming back, colliders placed or rebuilt when their signature
// changed, body settings, joints, and the order in which bodies write their poses.
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <algorithm>

#include "engine/physics/PhysicsInternal.h"

namespace eng {

using namespace detail;

void Physics::Reconcile() {
    Impl& m = *impl_;
    // The order matters. Orphans go first because the later passes read the components. Presence
    // rebuilds the index FindBody uses, colliders mark the bodies that SyncBodies rebuilds, and
    // joints need bodies that are already in the world.
    m.DropOrphanSlots();
    m.SyncBodyPresence();
    m.SyncColliders();
    m.SyncBodies();
    m.SyncJoints();
    m.SortBodiesByDepth();
    if (m.hooksStale || m.hooksVersion != app_.componentsVersion()) m.GatherHooks();
    dirty_ = false;
}

void Physics::Impl::DropOrphanSlots() {
    // Constraints leave while both of their bodies still exist.
    std::erase_if(joints, [&](auto& j) {
        if (j->ref) return false;
        if (j->constraint) world.removeConstraint(j->constraint.get());
        return true;
    });
    // Unplace removes the slot from its body's solids, so it has to run before the slot is erased
    // and while the body slot is still there.
    for (auto& c : colliders)
        if (!c->ref) Unplace(*c);
    std::erase_if(colliders, [](auto& c) { return !c->ref; });
    for (auto& b : bodies)
        if (!b->ref) DetachBody(*b);
    // The version tells SyncBodyPresence to rebuild its index even if a new body has brought the
    // count back to the same number.
    if (std::erase_if(bodies, [](auto& b) { return !b->ref; })) ++bodiesVersion;
}

void Physics::Impl::SyncBodyPresence() {
    // The index changes only when a body comes, goes or is switched on or off: most steps it stands.
    bool reindex = bodyByObject.size() != listedBodies;
    for (auto& b : bodies) {
        bool active = b->rb->isActiveAndEnabled();
        // The colliders are let go along with the body, so SyncCollider can place them again as
        // static or on a body further up.
        if (!active && b->inWorld) {
            RemoveBody(*b);
            for (auto& c : colliders)
                if (c->body == b.get()) Unplace(*c);
        } else if (active && !b->inWorld) {
            b->needsShape = true;
        }
        if (active != b->listed) reindex = true;
    }
    if (!reindex && bodiesVersion == indexedVersion) return;
    bodyByObject.clear();
    for (auto& b : bodies) {
        b->listed = b->rb->isActiveAndEnabled();
        // emplace keeps the first entry, so a second body on the same object would not replace it.
        if (b->listed) bodyByObject.emplace(&b->rb->object(), b.get());
    }
    listedBodies = bodyByObject.size();
    indexedVersion = bodiesVersion;
}

void Physics::Impl::SyncColliders() {
    for (auto& c : colliders) SyncCollider(*c);
}

void Physics::Impl::SyncCollider(ColliderSlot& c) {
    Collider& col = *c.c;
    if (!col.isActiveAndEnabled()) {
        Unplace(c);
        return;
    }
    BodySlot* body = FindBody(col);
    Vec3 dims = col.dims();
    Vec3 center = col.center.IsFinite() ? col.center : Vec3{};
    if (!col.center.IsFinite() && !c.warnedCenter)
        LogWarning("Collider on \"" + col.object().Path() + "\": centre is not finite; using (0, 0, 0)");
    // Cleared once the centre is finite again, so a later bad value is reported anew.
    c.warnedCenter = !col.center.IsFinite();
    // A mirrored object has a negative scale, while shapes need positive sizes.
    Vec3 scale = Abs(col.transform().lossyScale());
    int layer = col.object().layer;
    bool same = c.placed && c.body == body && c.kind == col.shape() && Same(c.dims, dims) &&
                Same(c.center, center) && Near(c.scale, scale) && c.trigger == col.isTrigger &&
                c.layer == layer;
    if (same) {
        // An unchanged signature says nothing about movement. An object of its own follows its
        // Transform, and a child solid moves within the compound. A body due for a rebuild is
        // skipped, since that computes every child pose again.
        if (c.own)
            PlaceOwn(c, false);
        else if (body && !body->needsShape && !body->direct && body->compound &&
                 &col.object() != &body->rb->object())
            UpdateChildPose(c, *body);
        return;
    }
    // Must run before Place overwrites c.body, or the old body would keep this slot in its solids.
    Unplace(c);
    c.kind = col.shape();
    c.dims = dims;
    c.center = center;
    c.scale = scale;
    c.trigger = col.isTrigger;
    c.layer = layer;
    Place(c, body);
}

void Physics::Impl::UpdateChildPose(ColliderSlot& c, BodySlot& body) {
    auto it = std::find(body.solids.begin(), body.solids.end(), &c);
    size_t idx = static_cast<size_t>(it - body.solids.begin());
    auto pose = LocalPose(c, body);
    // If the collider is not among the solids, the index equals their count and the bounds test
    // skips it. The stored pose is what the next call compares with, so it changes together with
    // the compound.
    if (idx < body.childPoses.size() &&
        (!Near(pose.first, body.childPoses[idx].first) || !Near(pose.second, body.childPoses[idx].second))) {
        body.childPoses[idx] = pose;
        body.compound->updateChildTransform(static_cast<int>(idx),
                                            btTransform(Bt(pose.second), Bt(pose.first)));
    }
}

void Physics::Impl::SyncBodies() {
    for (auto& b : bodies) {
        BodySlot& s = *b;
        if (!s.rb->isActiveAndEnabled()) continue;
        if (s.needsShape || !s.inWorld)
            EnterBody(s);
        else
            ApplySettingChanges(s);
    }
}

// Takes the pose from the Transform, rebuilds the shape and then restores the velocities. A
// non-finite pose is not copied, so the Bullet body keeps its earlier transform.
void Physics::Impl::EnterBody(BodySlot& s) {
    int layer = s.rb->object().layer;
    Transform& t = s.rb->transform();
    Vec3 p = t.position();
    Quat r = t.rotation();
    if (p.IsFinite() && r.IsFinite()) {
        s.body->setWorldTransform(btTransform(Bt(r.Normalized()), Bt(p)));
        s.body->setInterpolationWorldTransform(s.body->getWorldTransform());
        s.lastPos = p;
        s.lastRot = r;
    }
    s.proxy.layer = layer;
    s.layer = layer;
    RebuildShape(s);
    // RebuildShape has just saved the velocities of a moving body through RemoveBody, so a body
    // that changes shape at 4 m/s goes on at 4 m/s.
    s.body->setLinearVelocity(s.kinematic ? btVector3(0, 0, 0) : Bt(s.rb->velocity_));
    s.body->setAngularVelocity(s.kinematic ? btVector3(0, 0, 0) : Bt(s.rb->angularVelocity_));
}

void Physics::Impl::ApplySettingChanges(BodySlot& s) {
    int layer = s.rb->object().layer;
    bool massChanged = !Same(Vec3{s.rb->mass, 0, 0}, Vec3{s.mass, 0, 0});
    if (s.kinematic == s.rb->isKinematic && s.gravityOn == s.rb->useGravity && !massChanged &&
        layer == s.layer)
        return;
    // Worked out before the slot takes over the new values, after which there would be no
    // difference left to see.
    bool refilter = s.kinematic != s.rb->isKinematic || layer != s.layer;
    btVector3 v = s.body->getLinearVelocity(), w = s.body->getAngularVelocity();
    s.layer = layer;
    s.proxy.layer = layer;
    ApplyBodyProps(s);
    if (!s.kinematic) {
        // Released: keep the velocity it had (its motion, or what was set meanwhile).
        s.body->setLinearVelocity(s.velocitySet ? Bt(s.rb->velocity_) : v);
        s.body->setAngularVelocity(s.angularSet ? Bt(s.rb->angularVelocity_) : w);
    }
    if (refilter) {
        // Bullet files bodies as static or moving when they enter the world.
        RemoveBody(s);
        // Coming back raises the generation, so SyncJoints, which runs next, rebuilds the joints
        // on this body.
        AddBody(s);
    }
}

void Physics::Impl::SyncJoints() {
    for (auto& j : joints) SyncJoint(*j);
}

void Physics::Impl::SyncJoint(JointSlot& j) {
    Joint& joint = *j.j;
    BodySlot* a = nullptr;
    if (auto* rb = joint.GetComponent<Rigidbody>()) a = rb->slot_;
    BodySlot* b = joint.connectedBody ? joint.connectedBody->slot_ : nullptr;
    // Without a connected body the joint holds to the world. With one, both bodies must be in the
    // world.
    bool want = joint.isActiveAndEnabled() && a && a->inWorld && (!joint.connectedBody || (b && b->inWorld));
    // Testing !want first protects the rest: once `want` holds, `a` is not null and can be
    // dereferenced.
    if (j.constraint &&
        (!want || j.a != a || j.b != b || a->generation != j.genA || (b && b->generation != j.genB))) {
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    if (!want || j.constraint) return;
    MakeConstraint(j, *a, b);
}

void Physics::Impl::MakeConstraint(JointSlot& j, BodySlot& a, BodySlot* b) {
    Joint& joint = *j.j;
    j.a = &a;
    j.b = b;
    j.genA = a.generation;
    j.genB = b ? b->generation : -1;
    btRigidBody& ra = *a.body;
    btRigidBody& rbB = b ? *b->body : fixedBody;
    // Bullet bodies carry no scale, so the anchor is scaled here: 1 under a scale of 2 becomes 2.
    Vec3 anchor = Scale(joint.anchor.IsFinite() ? joint.anchor : Vec3{}, Abs(joint.transform().lossyScale()));
    btTransform frameA;
    frameA.setIdentity();
    frameA.setOrigin(Bt(anchor));
    auto* cj = dynamic_cast<CharacterJoint*>(&joint);
    if (cj) {
        Vec3 x = cj->axis.Normalized();
        // A normalized vector has length 1, so a squared length below 0.5 means the axis had no
        // usable direction.
        if (x.SqrLength() < 0.5f) x = {1, 0, 0};
        // Removes the part of the swing axis that lies along x, so the two are perpendicular: x
        // (1, 0, 0) with swing (1, 1, 0) leaves (0, 1, 0).
        Vec3 y = cj->swingAxis - x * Dot(cj->swingAxis, x);
        y = y.Normalized();
        if (y.SqrLength() < 0.5f)
            y = std::abs(x.y) < 0.9f ? Cross(Vec3{0, 0, 1}, x).Normalized() : Vec3{1, 0, 0};
        Vec3 z = Cross(x, y);
        // btMatrix3x3 takes its values row by row, so the axes end up as columns. The cone-twist
        // constraint twists about the frame's x.
        frameA.setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
    }
    // Chosen so both frames coincide in the world now, which makes the present pose the rest pose.
    // With A at (0, 4, 0), anchor (0, 1, 0) and B at (0, 5, 0), both unrotated, B's origin comes
    // out as (0, 0, 0).
    btTransform frameB = rbB.getWorldTransform().inverse() * (ra.getWorldTransform() * frameA);
    if (cj) {
        auto c = std::make_unique<btConeTwistConstraint>(ra, rbB, frameA, frameB);
        c->setLimit(std::max(0.0f, cj->swing1Limit) * kDeg2Rad, std::max(0.0f, cj->swing2Limit) * kDeg2Rad,
                    std::max(0.0f, cj->twistLimit) * kDeg2Rad);
        j.constraint = std::move(c);
    } else {
        j.constraint = std::make_unique<btFixedConstraint>(ra, rbB, frameA, frameB);
    }
    // Bullet's second argument switches collisions between the linked bodies off, hence the
    // negation.
    world.addConstraint(j.constraint.get(), !joint.enableCollision);
}

void Physics::Impl::SortBodiesByDepth() {
    bool sorted = true;
    for (size_t i = 0; i < bodies.size(); ++i) {
        int d = 0;
        // Depth is the number of ancestors. Parents must write their poses before their children,
        // because moving a parent afterwards would carry the child away from the pose it was
        // given.
        for (Transform* t = bodies[i]->rb->transform().parent(); t; t = t->parent()) ++d;
        bodies[i]->depth = d;
        if (i && bodies[i - 1]->depth > d) sorted = false;
    }
    // Skipped when the order already holds. Bodies of equal depth keep their order, and only the
    // owning pointers move, so plain pointers to slots stay valid.
    if (!sorted)
        std::stable_sort(bodies.begin(), bodies.end(), [](auto& x, auto& y) { return x->depth < y->depth; });
}

}  // namespace eng
