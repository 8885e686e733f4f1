#pragma once
// Inside the physics library only: the Bullet world, the slots that tie components to Bullet
// objects, the contact bookkeeping, and the conversions the physics sources share. The steps are
// spread over the sources by stage:
//   Components.cpp  the components' own calls (velocity, forces, enable/disable)
//   Physics.cpp     the system: tracking, the layer matrix, the fixed step
//   World.cpp       Bullet objects in and out of the world: bodies, shapes, colliders
//   WorldSync.cpp   the world brought up to date with the scene before a step or a query
//   Contacts.cpp    touching pairs and the enter/stay/exit events they produce
//   Raycasts.cpp    rays through the world and the pointer raycaster

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/physics/Physics.h"

namespace eng {

namespace detail {

inline constexpr float kTouchDistance = 0.01f;  // manifold points closer than this count as touching
inline constexpr float kMinDim = 0.001f;

inline btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 V(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion Bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat Q(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
/// Bit-equal: any authored change, however small, counts.
inline bool Same(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool Near(Vec3 a, Vec3 b) {
    return (a - b).SqrLength() < 1e-8f;
}
inline bool Near(Quat a, Quat b) {
    return std::abs(Dot(a, b)) > 1 - 1e-6f;
}
inline std::string Fmt(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}
inline Vec3 Abs(Vec3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

inline constexpr uint8_t kTriggerHooks = Component::kTriggerEnterHook | Component::kTriggerExitHook;

/// What a Bullet collision object stands for; its user pointer.
struct Proxy {
    BodySlot* body = nullptr;          // the rigidbody it moves with (compound or follower trigger)
    ColliderSlot* collider = nullptr;  // set for single-collider objects (statics, triggers)
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;
    // The physics handlers (Component::k…Hook) of the components its events would reach, and
    // the one tag their trigger handlers all keep to (`anyTag`: none, or several).
    uint8_t hooks = Component::kAllPhysicsHooks;
    bool anyTag = true;
    const char* tag = nullptr;
};

struct ColliderSlot {
    Collider* c = nullptr;
    Ref<Collider> ref;
    BodySlot* body = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> own;  // static solid or trigger
    Proxy proxy;
    bool placed = false;  // in the world (own object) or in a body's solids
    // signature of the built shape
    Collider::Shape kind{};
    Vec3 dims, center, scale;
    bool trigger = false;
    int layer = 0;
    Vec3 lastPos;
    Quat lastRot;
    bool warnedPose = false;
    bool warnedCenter = false;
};

struct BodySlot {
    Rigidbody* rb = nullptr;
    Ref<Rigidbody> ref;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderSlot*> solids;
    std::vector<std::pair<Vec3, Quat>> childPoses;
    bool direct = false;  // body uses solids[0]'s shape itself
    Proxy proxy;
    bool inWorld = false;
    bool needsShape = true;
    bool kinematic = false;
    bool gravityOn = true;
    float mass = 1;
    float warnedMass = 1;
    int layer = 0;
    int generation = 0;
    int depth = 0;
    Vec3 lastPos;
    Quat lastRot;
    bool warnedPose = false;
    bool velocitySet = false, angularSet = false;
    bool listed = false;  // in Impl::bodyByObject
    bool tagged = false;  // a solid's trigger tag was merged into the proxy (Impl::GatherHooks)
    Vec3 preVelocity;     // before the last step: what the contact started with
};

struct JointSlot {
    Joint* j = nullptr;
    Ref<Joint> ref;
    std::unique_ptr<btTypedConstraint> constraint;
    BodySlot* a = nullptr;
    BodySlot* b = nullptr;
    int genA = -1, genB = -1;
};

/// Whether trigger events between `self` and `other` would reach a handler on `self`'s side.
inline bool HearsFrom(const Proxy& self, const Proxy& other) {
    if (!(self.hooks & kTriggerHooks)) return false;
    if (self.anyTag || !self.tag) return true;
    if (other.collider && other.collider->own) return other.collider->c->object().CompareTag(self.tag);
    if (other.body) {
        for (const ColliderSlot* c : other.body->solids)
            if (c->c->object().CompareTag(self.tag)) return true;
        return false;
    }
    return true;
}
/// A pair with a trigger in it is heard when a handler on either side would act on it.
inline bool Heard(const Proxy& a, const Proxy& b) {
    return HearsFrom(a, b) || HearsFrom(b, a);
}

/// Bullet's dispatcher, except that a pair with a trigger in it is not worked out when no handler
/// on either side would act on it: nobody would hear of it, and a trigger pushes nothing. (A belt
/// end's long grip box over the riders and the car, buckles and decoys over a passenger: dozens
/// of shape tests a step.)
struct Dispatcher final : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        auto* pa = static_cast<const Proxy*>(a->getUserPointer());
        auto* pb = static_cast<const Proxy*>(b->getUserPointer());
        if (pa && pb && (pa->trigger || pb->trigger)) return Heard(*pa, *pb);
        return true;
    }
};

/// A touching pair, keyed by the two colliders' anchors in address order.
struct PairKey {
    const void* a;
    const void* b;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const {
        return std::hash<const void*>()(k.a) * 31 ^ std::hash<const void*>()(k.b);
    }
};
struct PairState {
    Ref<Collider> a, b;
    bool trigger = false;
    bool stay = false;     // a side has a collision-stay handler
    bool entered = false;  // first touching in the step it was seen last
    uint64_t seen = 0;     // the last step it touched in
    Vec3 point, normal;    // normal points from b towards a
    float impulse = 0;
    float depth = 1e9f;
    int count = 0;
};
using PairMap = std::unordered_map<PairKey, PairState, PairKeyHash>;

/// One event of a step, for both sides of its pair.
struct ContactEvent {
    enum class Kind { Enter, Stay, Exit };
    Kind kind;
    bool trigger;
    PairState st;
};

}  // namespace detail

namespace detail {
/// Makes the capsule-against-box algorithm (CapsuleBox.cpp); `deep` is Bullet's own convex one,
/// for a capsule whose segment reaches into the box.
struct CapsuleBoxFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* deep = nullptr;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
};
}  // namespace detail

struct Physics::Impl {
    using BodySlot = detail::BodySlot;
    using ColliderSlot = detail::ColliderSlot;
    using JointSlot = detail::JointSlot;
    using Proxy = detail::Proxy;

    Physics& owner;
    btDefaultCollisionConfiguration config;
    detail::CapsuleBoxFunc capsuleBox, boxCapsule;  // before the dispatcher, which keeps them
    detail::Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btEmptyShape fixedShape;
    btRigidBody fixedBody{0, nullptr, &fixedShape};

    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
            auto* a = static_cast<Proxy*>(o0->getUserPointer());
            auto* b = static_cast<Proxy*>(o1->getUserPointer());
            if (!a || !b) return false;
            return impl->Allow(*a, *b);
        }
    } filter;

    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::vector<std::unique_ptr<JointSlot>> joints;
    detail::PairMap pairs;
    Vec3 appliedGravity{0, -9.81f, 0};
    // Active bodies by object, rebuilt each step so finding a collider's body needs no casts.
    std::unordered_map<const SceneObject*, BodySlot*> bodyByObject;
    uint64_t bodiesVersion = 0, indexedVersion = ~0ull;  // bodies added or dropped; as indexed
    size_t listedBodies = 0;
    // The App's components version the proxies' hooks were gathered at; a collider placed since
    // asks for them again.
    uint64_t hooksVersion = ~0ull;
    bool hooksStale = true;

    explicit Impl(Physics& p);
    ~Impl();

    bool Allow(const Proxy& a, const Proxy& b) const {
        if (a.body && a.body == b.body) return false;
        if (owner.GetIgnoreLayerCollision(a.layer, b.layer)) return false;
        if (!a.trigger && !b.trigger) return a.dynamic || b.dynamic;
        return a.body || b.body;
    }

    // ---- bodies and colliders in the world (World.cpp) ----
    void RemoveJointsOf(BodySlot* s);
    /// Out of the world, its velocity kept for when it comes back.
    void RemoveBody(BodySlot& s);
    void AddBody(BodySlot& s);
    /// Mass, kinematic flag and gravity from the component.
    void ApplyBodyProps(BodySlot& s);
    /// The body's shape from its solids: one shape directly, several in a compound.
    void RebuildShape(BodySlot& s);
    /// Out of the world or out of its body's solids.
    void Unplace(ColliderSlot& c);
    std::unique_ptr<btCollisionShape> BuildShape(ColliderSlot& c);
    /// Into a body's solids, or into the world as a static solid or a trigger.
    void Place(ColliderSlot& c, BodySlot* body);
    /// Out of the world, and out of every collider and joint that used it (the slot stays).
    void DetachBody(BodySlot& s);
    /// Pose of `c`'s shape relative to body `b` (centre included).
    std::pair<Vec3, Quat> LocalPose(ColliderSlot& c, BodySlot& b);
    /// A static or trigger collider follows its Transform.
    void PlaceOwn(ColliderSlot& c, bool force);
    /// The active body `c` moves with: on its object or the nearest parent.
    BodySlot* FindBody(Collider& c);

    // ---- bringing the world up to date (WorldSync.cpp) ----
    /// Slots whose components went without OnDestroy (never awoken, or torn down).
    void DropOrphanSlots();
    /// Bodies that left or came back, and the index of the active ones by object.
    void SyncBodyPresence();
    void SyncColliders();
    void SyncCollider(ColliderSlot& c);
    /// A child collider moved relative to its body.
    void UpdateChildPose(ColliderSlot& c, BodySlot& body);
    void SyncBodies();
    /// A body entering the world or taking a new shape starts at its Transform's pose.
    void EnterBody(BodySlot& s);
    /// Kinematic switches, gravity, mass and layer changes of a body in the world.
    void ApplySettingChanges(BodySlot& s);
    void SyncJoints();
    void SyncJoint(JointSlot& j);
    void MakeConstraint(JointSlot& j, BodySlot& a, BodySlot* b);
    /// Parents write their pose before their children do.
    void SortBodiesByDepth();

    // ---- the fixed step (Physics.cpp) ----
    void ApplyGravity();
    /// A Transform moved by the game becomes the body's pose.
    void PushPose(BodySlot& s);
    /// Forces, impulses and velocities queued since the last step, then drag.
    void PushForces(BodySlot& s, float dt);
    void PullPoses();

    // ---- contacts (Contacts.cpp) ----
    Collider* ColliderOf(const Proxy& p, int index);
    static detail::PairKey KeyOf(Collider* a, Collider* b);
    /// The pairs touching after this step, updated in place (`pairs`, stamped `step`).
    void GatherContacts(uint64_t step);
    /// Enter, stay and exit against the pairs of the last step; pairs apart now are dropped.
    std::vector<detail::ContactEvent> DiffPairs(uint64_t step);
    void Dispatch(const std::vector<detail::ContactEvent>& events);
    /// Every proxy's hooks, from the components on each collider's object and on its body's.
    void GatherHooks();
};

}  // namespace eng
