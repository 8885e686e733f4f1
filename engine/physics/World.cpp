// Bullet objects in and out of the world: bodies and their shapes, colliders as solids of a body,
// as static solids or as triggers.
#include <algorithm>

#include "engine/physics/PhysicsInternal.h"

namespace eng {

using namespace detail;

namespace {

/// A positive, finite dimension; `fixed` is set when the authored value was not.
float SafeDim(float v, bool& fixed) {
    // This test has to come first: NaN fails both comparisons below and infinity passes them, so
    // either would otherwise be returned as a dimension.
    if (!std::isfinite(v)) {
        fixed = true;
        return 1;
    }
    // A flipped value still goes through the minimum below, so -1 becomes 1 while a tiny negative
    // ends at kMinDim.
    if (v < 0) {
        fixed = true;
        v = -v;
    }
    if (v < kMinDim) {
        fixed = true;
        return kMinDim;
    }
    return v;
}

}  // namespace

Physics::Impl::Impl(Physics& p) : owner(p) {
    filter.impl = this;
    // Bullet's own algorithm for each order of the pair is kept in `deep`, because the
    // registration below replaces it in the dispatcher's table.
    capsuleBox.deep = config.getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    boxCapsule.deep = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE);
    // Bullet looks algorithms up by the ordered pair of shape types, so box-first needs its own
    // entry, marked as having the capsule second.
    boxCapsule.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // With this off, a step refreshes the bounding boxes of active objects only. Whoever moves an
    // object by hand must refresh its box, as PlaceOwn does.
    world.setForceUpdateAllAabbs(false);
    world.setGravity(Bt(appliedGravity));
    // Chosen by measurement over every authored level and each listed mistake, at 60 and 20 frames
    // a second: 3 iterations or fewer saves crates that must fall, 4 and up play as Bullet's 10
    // did, and so does stopping once the impulses have settled (their squared change summed over
    // every row) at any threshold up to 1. Six, stopping at 1e-3, keeps a wide margin on both and
    // costs about two thirds of the old step where bodies rest against each other.
    btContactSolverInfo& solver = world.getSolverInfo();
    solver.m_numIterations = 6;
    solver.m_leastSquaresResidualThreshold = 1e-3f;
}

Physics::Impl::~Impl() {
    // The world holds plain pointers to objects the slots own, so everything leaves it before any
    // slot is freed. Constraints go first because they refer to the bodies.
    for (auto& j : joints)
        if (j->constraint) world.removeConstraint(j->constraint.get());
    for (auto& b : bodies)
        if (b->inWorld) world.removeRigidBody(b->body.get());
    // Only static solids and triggers have an object of their own in the world; a body's solids
    // lend it just a shape.
    for (auto& c : colliders)
        if (c->own && c->placed) world.removeCollisionObject(c->own.get());
    // Each list is cleared before the one it points into: constraints use bodies, and bodies use
    // shapes held by the collider slots.
    joints.clear();
    bodies.clear();
    colliders.clear();
}

// ---- bodies ----
void Physics::Impl::RemoveJointsOf(BodySlot* s) {
    // Only the constraint goes. The joint slot stays, so SyncJoint can build a new one once both
    // ends are in the world again.
    for (auto& j : joints)
        if (j->constraint && (j->a == s || j->b == s)) {
            world.removeConstraint(j->constraint.get());
            j->constraint.reset();
        }
}
void Physics::Impl::RemoveBody(BodySlot& s) {
    RemoveJointsOf(&s);
    // The velocities are copied only while the component still exists, since an orphaned slot has
    // none to write to. A kinematic body's velocity is not saved.
    if (s.inWorld && s.ref && !s.kinematic) {
        // Kept for when it comes back (a shape rebuild, a reactivation).
        s.rb->velocity_ = V(s.body->getLinearVelocity());
        s.rb->angularVelocity_ = V(s.body->getAngularVelocity());
    }
    if (s.inWorld) {
        world.removeRigidBody(s.body.get());
        s.inWorld = false;
    }
}
void Physics::Impl::AddBody(BodySlot& s) {
    if (s.inWorld) return;
    world.addRigidBody(s.body.get());
    s.inWorld = true;
    // Each entry into the world gets a new number. SyncJoint compares it with the one stored at
    // creation to notice that a body has left and returned since.
    ++s.generation;
}

// Copies the component's settings into the slot and the Bullet body. The collision shape must
// already be set, because the inertia is computed from it.
void Physics::Impl::ApplyBodyProps(BodySlot& s) {
    Rigidbody& rb = *s.rb;
    btRigidBody& body = *s.body;
    float m = rb.mass;
    if (!std::isfinite(m) || m <= 0) {
        // One warning per bad value: the last one reported is remembered. NaN never equals itself,
        // so it needs the separate isnan test or it would be logged again and again.
        if (!(s.warnedMass == m || (std::isnan(m) && std::isnan(s.warnedMass))))
            LogWarning("Rigidbody on \"" + rb.object().Path() + "\": mass " + std::to_string(m) +
                       " is not positive; using 1");
        s.warnedMass = m;
        m = 1;
    }
    s.mass = m;
    s.kinematic = rb.isKinematic;
    s.gravityOn = rb.useGravity;
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (s.kinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Mass 0 means infinite mass to Bullet, so contacts and forces cannot push a kinematic
        // body.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
        // Bullet derives a kinematic body's velocity from the difference between these two
        // transforms, so making them equal starts it at rest instead of with a jump.
        body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
        body.setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = body.getCollisionShape();
        // The empty shape has no volume to compute from, and a zero inertia would stop the body
        // from turning at all. A mass of 2 gets 0.2 about each axis.
        if (shape == &s.empty)
            inertia = btVector3(1, 1, 1) * (0.1f * m);
        else
            shape->calculateLocalInertia(m, inertia);
        body.setMassProps(m, inertia);
        // The forced form is needed because plain setActivationState refuses to leave
        // DISABLE_DEACTIVATION, which a body that was kinematic until now still has.
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    // Without the flag, adding the body to the world or changing the world's gravity would
    // overwrite the zero set here.
    if (s.kinematic || !s.gravityOn) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    } else {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(Bt(appliedGravity));
    }
    s.proxy.dynamic = !s.kinematic;
}

// Pose of the collider's centre in the body's frame. Positions are subtracted in world units and
// the shape is already scaled, so the body's own scale is not divided out. A part at world (0,
// 3.5, 0) on an unrotated body at (0, 4, 0) gives (0, -0.5, 0).
std::pair<Vec3, Quat> Physics::Impl::LocalPose(ColliderSlot& c, BodySlot& b) {
    Transform& bt = b.rb->transform();
    Transform& ct = c.c->transform();
    Quat br = bt.rotation().Normalized(), cr = ct.rotation().Normalized();
    Vec3 world = ct.position() + cr * Scale(c.center, c.scale);
    Quat inv = br.Conjugate();
    return {inv * (world - bt.position()), (inv * cr).Normalized()};
}

void Physics::Impl::RebuildShape(BodySlot& s) {
    s.needsShape = false;
    // Read before RemoveBody clears the flag, since it decides at the end whether the body goes
    // back in.
    bool was = s.inWorld;
    RemoveBody(s);
    s.compound.reset();
    s.childPoses.clear();
    btCollisionShape* shape = &s.empty;
    s.direct = false;
    // A lone solid on the body's own object with no centre offset has an identity local pose, so
    // its shape serves without a compound. An offset needs the compound, because a Bullet shape
    // sits at the body's origin.
    if (s.solids.size() == 1 && &s.solids[0]->c->object() == &s.rb->object() &&
        s.solids[0]->center == Vec3::Zero()) {
        shape = s.solids[0]->shape.get();
        s.direct = true;
    } else if (!s.solids.empty()) {
        s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.solids.size()));
        for (ColliderSlot* c : s.solids) {
            auto pose = LocalPose(*c, s);
            // childPoses, solids and the compound's children share one index, which
            // UpdateChildPose relies on.
            s.childPoses.push_back(pose);
            s.compound->addChildShape(btTransform(Bt(pose.second), Bt(pose.first)), c->shape.get());
        }
        shape = s.compound.get();
    }
    s.body->setCollisionShape(shape);
    if (!s.solids.empty()) {
        // A Bullet body has a single friction and restitution, so the first solid's values stand
        // for the whole compound.
        s.body->setFriction(s.solids[0]->c->friction);
        s.body->setRestitution(s.solids[0]->c->bounciness);
    }
    ApplyBodyProps(s);
    if (was || s.rb->isActiveAndEnabled()) AddBody(s);
}

void Physics::Impl::DetachBody(BodySlot& s) {
    RemoveBody(s);
    for (auto& c : colliders)
        if (c->body == &s) Unplace(*c);
    // The slot is about to be erased, so no joint may keep a pointer to it. RemoveBody has already
    // taken the constraints out.
    for (auto& j : joints) {
        if (j->a == &s) j->a = nullptr;
        if (j->b == &s) j->b = nullptr;
    }
}

// ---- colliders ----
void Physics::Impl::Unplace(ColliderSlot& c) {
    if (!c.placed) return;
    c.placed = false;
    if (c.own) {
        world.removeCollisionObject(c.own.get());
        c.own.reset();
    } else if (c.body) {
        // The body is only marked here. SyncBodies rebuilds it later, so several colliders changed
        // in one pass cost one rebuild.
        auto& v = c.body->solids;
        v.erase(std::remove(v.begin(), v.end(), &c), v.end());
        c.body->needsShape = true;
    }
    c.body = nullptr;
}

// Works from the values SyncCollider stored in the slot. `dims` is read by kind: the three sides
// of a box, the radius of a sphere in x, or a capsule's radius, height and direction in x, y and
// z.
std::unique_ptr<btCollisionShape> Physics::Impl::BuildShape(ColliderSlot& c) {
    Collider& col = *c.c;
    bool fixed = false;
    Vec3 s = c.scale;
    Vec3 d = c.dims;
    std::unique_ptr<btCollisionShape> shape;
    switch (c.kind) {
        case Collider::Shape::Box: {
            Vec3 size{SafeDim(d.x * s.x, fixed), SafeDim(d.y * s.y, fixed), SafeDim(d.z * s.z, fixed)};
            if (fixed)
                LogWarning(col.TypeName() + " on \"" + col.object().Path() + "\": size " + Fmt(d) +
                           " is not positive; using " + Fmt(size));
            auto box = std::make_unique<btBoxShape>(Bt(size * 0.5f));
            // The margin lies inside the box, so it must stay below the smallest half extent. A
            // side of 0.1 gives a margin of 0.025 out of a half extent of 0.05; from 0.16 upwards
            // the limit of 0.04 applies.
            float margin = std::min(0.04f, 0.25f * std::min({size.x, size.y, size.z}));
            box->setMargin(margin);
            shape = std::move(box);
            break;
        }
        case Collider::Shape::Sphere: {
            // A sphere cannot be stretched, so the largest scale wins: radius 0.5 under scale (1,
            // 3, 2) becomes 1.5.
            float r = SafeDim(d.x * std::max({s.x, s.y, s.z}), fixed);
            if (fixed)
                LogWarning(col.TypeName() + " on \"" + col.object().Path() + "\": radius " +
                           std::to_string(d.x) + " is not positive; using " + std::to_string(r));
            shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case Collider::Shape::Capsule: {
            int dir = static_cast<int>(d.z);
            if (dir < 0 || dir > 2) {
                LogWarning("CapsuleCollider on \"" + col.object().Path() + "\": direction " +
                           std::to_string(dir) + " is not 0, 1 or 2; using 1");
                dir = 1;
            }
            float axisScale = s[dir];
            float radScale =
                dir == 0 ? std::max(s.y, s.z) : (dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
            float r = SafeDim(d.x * radScale, fixed);
            float h = SafeDim(d.y * axisScale, fixed);
            if (fixed)
                LogWarning("CapsuleCollider on \"" + col.object().Path() + "\": radius " +
                           std::to_string(d.x) + ", height " + std::to_string(d.y) +
                           " not positive; using radius " + std::to_string(r) + ", height " +
                           std::to_string(std::max(h, 2 * r)));
            // Bullet's capsule height leaves out the round ends. Radius 0.5 and height 2 give a
            // cylinder of 1; height 0.6 would give -0.4 and is clamped to 0, which is a sphere.
            float cyl = std::max(0.0f, h - 2 * r);
            if (dir == 0)
                shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (dir == 1)
                shape = std::make_unique<btCapsuleShape>(r, cyl);
            else
                shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            break;
        }
    }
    return shape;
}

// Expects an unplaced slot whose kind, dims, centre, scale, trigger flag and layer are already
// filled in. A solid of a body only joins its list; static solids and triggers get an object of
// their own.
void Physics::Impl::Place(ColliderSlot& c, BodySlot* body) {
    c.shape = BuildShape(c);
    c.body = body;
    c.placed = true;
    c.proxy = Proxy{body, &c, c.layer, c.trigger, false};
    hooksStale = true;
    if (body && !c.trigger) {
        body->solids.push_back(&c);
        body->needsShape = true;
        return;
    }
    c.own = std::make_unique<btCollisionObject>();
    c.own->setCollisionShape(c.shape.get());
    // Points into the slot itself, so the slot must stay at its address while the object is in the
    // world.
    c.own->setUserPointer(&c.proxy);
    c.own->setFriction(c.c->friction);
    c.own->setRestitution(c.c->bounciness);
    if (c.trigger) {
        // Triggers follow their Transform and stay awake so sleeping bodies inside still count.
        c.own->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c.own->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        c.own->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    c.lastPos = c.c->transform().position();
    c.lastRot = c.c->transform().rotation();
    // Forced, because the last pose was just set to the current one and an unforced call would
    // return without placing anything.
    PlaceOwn(c, true);
    world.addCollisionObject(c.own.get());
}

void Physics::Impl::PlaceOwn(ColliderSlot& c, bool force) {
    Transform& t = c.c->transform();
    Vec3 p = t.position();
    Quat r = t.rotation();
    if (!force && Near(p, c.lastPos) && Near(r, c.lastRot)) return;
    // A placed collider stays where it was. On first placement there may be no good earlier pose,
    // so each non-finite part falls back to its default.
    if (!p.IsFinite() || !r.IsFinite()) {
        if (!c.warnedPose)
            LogWarning("Collider on \"" + c.c->object().Path() + "\" has a non-finite pose; keeping " +
                       Fmt(c.lastPos));
        c.warnedPose = true;
        if (!force) return;
        p = c.lastPos.IsFinite() ? c.lastPos : Vec3{};
        r = c.lastRot.IsFinite() ? c.lastRot : Quat{};
    }
    r = r.Normalized();
    c.lastPos = p;
    c.lastRot = r;
    btTransform x(Bt(r), Bt(p + r * Scale(c.center, c.scale)));
    c.own->setWorldTransform(x);
    c.own->setInterpolationWorldTransform(x);
    // Queries can come between steps, so the bounding box is refreshed at once. During first
    // placement there is no broadphase handle yet, and adding the object computes the box.
    if (c.placed && c.own->getBroadphaseHandle()) world.updateSingleAabb(c.own.get());
}

// Active bodies by object are indexed each step (bodyByObject), so this needs no casts.
BodySlot* Physics::Impl::FindBody(Collider& c) {
    if (bodyByObject.empty()) return nullptr;
    // The nearest listed body wins, starting at the collider's own object. Inactive bodies are not
    // in the index, so the walk passes them and may reach one further up; null means the collider
    // is static.
    for (Transform* t = &c.transform(); t; t = t->parent()) {
        auto it = bodyByObject.find(&t->object());
        if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
}

}  // namespace eng
