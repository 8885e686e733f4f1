#include "engine/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/render/Camera.h"

namespace eng {

namespace {

constexpr float kTouchDistance = 0.01f;  // manifold points closer than this count as touching
constexpr float kMinDim = 0.001f;

btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 V(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion Bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat Q(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
bool Same(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool Near(Vec3 a, Vec3 b) {
    return (a - b).SqrLength() < 1e-8f;
}
bool Near(Quat a, Quat b) {
    return std::abs(Dot(a, b)) > 1 - 1e-6f;
}
std::string Fmt(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}
Vec3 Abs(Vec3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

/// A positive, finite dimension; `fixed` is set when the authored value was not.
float SafeDim(float v, bool& fixed) {
    if (!std::isfinite(v)) {
        fixed = true;
        return 1;
    }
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

namespace detail {

/// What a Bullet collision object stands for; its user pointer.
struct Proxy {
    BodySlot* body = nullptr;          // the rigidbody it moves with (compound or follower trigger)
    ColliderSlot* collider = nullptr;  // set for single-collider objects (statics, triggers)
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;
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
    Vec3 preVelocity;  // before the last step: what the contact started with
};

struct JointSlot {
    Joint* j = nullptr;
    Ref<Joint> ref;
    std::unique_ptr<btTypedConstraint> constraint;
    BodySlot* a = nullptr;
    BodySlot* b = nullptr;
    int genA = -1, genB = -1;
};

}  // namespace detail

using detail::BodySlot;
using detail::ColliderSlot;
using detail::JointSlot;
using detail::Proxy;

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
    Vec3 point, normal;  // normal points from b towards a
    float impulse = 0;
    float depth = 1e9f;
    int count = 0;
};

struct Physics::Impl {
    Physics& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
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
    std::unordered_map<PairKey, PairState, PairKeyHash> pairs;
    Vec3 appliedGravity{0, -9.81f, 0};

    explicit Impl(Physics& p) : owner(p) {
        filter.impl = this;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(false);
        world.setGravity(Bt(appliedGravity));
    }
    ~Impl() {
        for (auto& j : joints)
            if (j->constraint) world.removeConstraint(j->constraint.get());
        for (auto& b : bodies)
            if (b->inWorld) world.removeRigidBody(b->body.get());
        for (auto& c : colliders)
            if (c->own && c->placed) world.removeCollisionObject(c->own.get());
        joints.clear();
        bodies.clear();
        colliders.clear();
    }

    bool Allow(const Proxy& a, const Proxy& b) const {
        if (a.body && a.body == b.body) return false;
        if (owner.GetIgnoreLayerCollision(a.layer, b.layer)) return false;
        if (!a.trigger && !b.trigger) return a.dynamic || b.dynamic;
        return a.body || b.body;
    }

    BodySlot* SlotOf(Rigidbody* rb) { return rb ? rb->slot_ : nullptr; }

    // ---- bodies ----
    void RemoveJointsOf(BodySlot* s) {
        for (auto& j : joints)
            if (j->constraint && (j->a == s || j->b == s)) {
                world.removeConstraint(j->constraint.get());
                j->constraint.reset();
            }
    }
    void RemoveBody(BodySlot& s) {
        RemoveJointsOf(&s);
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
    void AddBody(BodySlot& s) {
        if (s.inWorld) return;
        world.addRigidBody(s.body.get());
        s.inWorld = true;
        ++s.generation;
    }

    void ApplyBodyProps(BodySlot& s) {
        Rigidbody& rb = *s.rb;
        btRigidBody& body = *s.body;
        float m = rb.mass;
        if (!std::isfinite(m) || m <= 0) {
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
            body.setMassProps(0, btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
            body.setInterpolationWorldTransform(body.getWorldTransform());
        } else {
            body.setCollisionFlags(flags);
            btVector3 inertia(0, 0, 0);
            btCollisionShape* shape = body.getCollisionShape();
            if (shape == &s.empty)
                inertia = btVector3(1, 1, 1) * (0.1f * m);
            else
                shape->calculateLocalInertia(m, inertia);
            body.setMassProps(m, inertia);
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        body.updateInertiaTensor();
        if (s.kinematic || !s.gravityOn) {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        } else {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(Bt(appliedGravity));
        }
        s.proxy.dynamic = !s.kinematic;
    }

    /// Pose of `c`'s shape relative to body `b` (centre included).
    std::pair<Vec3, Quat> LocalPose(ColliderSlot& c, BodySlot& b) {
        Transform& bt = b.rb->transform();
        Transform& ct = c.c->transform();
        Quat br = bt.rotation().Normalized(), cr = ct.rotation().Normalized();
        Vec3 world = ct.position() + cr * Scale(c.center, c.scale);
        Quat inv = br.Conjugate();
        return {inv * (world - bt.position()), (inv * cr).Normalized()};
    }

    void RebuildShape(BodySlot& s) {
        s.needsShape = false;
        bool was = s.inWorld;
        RemoveBody(s);
        s.compound.reset();
        s.childPoses.clear();
        btCollisionShape* shape = &s.empty;
        s.direct = false;
        if (s.solids.size() == 1 && &s.solids[0]->c->object() == &s.rb->object() &&
            s.solids[0]->center == Vec3::Zero()) {
            shape = s.solids[0]->shape.get();
            s.direct = true;
        } else if (!s.solids.empty()) {
            s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.solids.size()));
            for (ColliderSlot* c : s.solids) {
                auto pose = LocalPose(*c, s);
                s.childPoses.push_back(pose);
                s.compound->addChildShape(btTransform(Bt(pose.second), Bt(pose.first)), c->shape.get());
            }
            shape = s.compound.get();
        }
        s.body->setCollisionShape(shape);
        if (!s.solids.empty()) {
            s.body->setFriction(s.solids[0]->c->friction);
            s.body->setRestitution(s.solids[0]->c->bounciness);
        }
        ApplyBodyProps(s);
        if (was || s.rb->isActiveAndEnabled()) AddBody(s);
    }

    // ---- colliders ----
    void Unplace(ColliderSlot& c) {
        if (!c.placed) return;
        c.placed = false;
        if (c.own) {
            world.removeCollisionObject(c.own.get());
            c.own.reset();
        } else if (c.body) {
            auto& v = c.body->solids;
            v.erase(std::remove(v.begin(), v.end(), &c), v.end());
            c.body->needsShape = true;
        }
        c.body = nullptr;
    }

    std::unique_ptr<btCollisionShape> BuildShape(ColliderSlot& c) {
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
                float margin = std::min(0.04f, 0.25f * std::min({size.x, size.y, size.z}));
                box->setMargin(margin);
                shape = std::move(box);
                break;
            }
            case Collider::Shape::Sphere: {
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

    void Place(ColliderSlot& c, BodySlot* body) {
        c.shape = BuildShape(c);
        c.body = body;
        c.placed = true;
        c.proxy = Proxy{body, &c, c.layer, c.trigger, false};
        if (body && !c.trigger) {
            body->solids.push_back(&c);
            body->needsShape = true;
            return;
        }
        c.own = std::make_unique<btCollisionObject>();
        c.own->setCollisionShape(c.shape.get());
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
        PlaceOwn(c, true);
        world.addCollisionObject(c.own.get());
    }

    void PlaceOwn(ColliderSlot& c, bool force) {
        Transform& t = c.c->transform();
        Vec3 p = t.position();
        Quat r = t.rotation();
        if (!force && Near(p, c.lastPos) && Near(r, c.lastRot)) return;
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
        if (c.placed && c.own->getBroadphaseHandle()) world.updateSingleAabb(c.own.get());
    }

    // Active bodies by object, rebuilt each step so finding a collider's body needs no casts.
    std::unordered_map<const SceneObject*, BodySlot*> bodyByObject;

    BodySlot* FindBody(Collider& c) {
        if (bodyByObject.empty()) return nullptr;
        for (Transform* t = &c.transform(); t; t = t->parent()) {
            auto it = bodyByObject.find(&t->object());
            if (it != bodyByObject.end()) return it->second;
        }
        return nullptr;
    }

    // ---- pairs ----
    Collider* ColliderOf(const Proxy& p, int index) {
        if (p.collider && p.collider->own) return p.collider->c;
        BodySlot* b = p.body;
        if (!b || b->solids.empty()) return nullptr;
        if (b->direct || index < 0 || index >= static_cast<int>(b->solids.size())) return b->solids[0]->c;
        return b->solids[index]->c;
    }

    static PairKey KeyOf(Collider* a, Collider* b) {
        const void* ka = a->Anchor().get();
        const void* kb = b->Anchor().get();
        return ka < kb ? PairKey{ka, kb} : PairKey{kb, ka};
    }
};

// ---------------------------------------------------------------- components

namespace {
Physics* Existing(const Component& c) {
    return c.app().GetSystem<Physics>();
}
}  // namespace

void Rigidbody::Describe(Fields<Rigidbody>& f) {
    f("mass", &Rigidbody::mass)("isKinematic", &Rigidbody::isKinematic)("useGravity", &Rigidbody::useGravity)(
        "drag", &Rigidbody::drag)("angularDrag", &Rigidbody::angularDrag);
}
void Rigidbody::Awake() {
    Physics::Of(app()).Track(*this);
}
void Rigidbody::OnEnable() {
    if (auto* p = Existing(*this)) p->MarkDirty();
}
void Rigidbody::OnDisable() {
    if (auto* p = Existing(*this)) p->MarkDirty();
}
void Rigidbody::OnDestroy() {
    if (auto* p = Existing(*this)) p->Untrack(*this);
}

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
    if (slot_->inWorld && !slot_->kinematic && !isKinematic) {
        slot_->body->setLinearVelocity(Bt(v));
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

// ---------------------------------------------------------------- system

Physics::Physics(App& app) : app_(app), impl_(std::make_unique<Impl>(*this)) {
    raycaster_ = std::make_unique<PhysicsRaycaster>(app);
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
    s->body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &s->empty));
    s->proxy.body = s.get();
    s->body->setUserPointer(&s->proxy);
    s->warnedMass = 1;
    rb.slot_ = s.get();
    impl_->bodies.push_back(std::move(s));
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
            BodySlot& s = *v[i];
            impl_->RemoveBody(s);
            for (auto& c : impl_->colliders)
                if (c->body == &s) impl_->Unplace(*c);
            for (auto& j : impl_->joints) {
                if (j->a == &s) j->a = nullptr;
                if (j->b == &s) j->b = nullptr;
            }
            v.erase(v.begin() + static_cast<long>(i));
            break;
        }
    rb.slot_ = nullptr;
    dirty_ = true;
}
void Physics::Untrack(Joint& j) {
    auto& v = impl_->joints;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->j == &j && v[i]->ref) {
            if (v[i]->constraint) impl_->world.removeConstraint(v[i]->constraint.get());
            v.erase(v.begin() + static_cast<long>(i));
            break;
        }
    j.slot_ = nullptr;
}

void Physics::Leaving(Collider& c) {
    dirty_ = true;
    struct Exit {
        Ref<Collider> self, other;
        bool trigger;
        Collision data;
    };
    std::vector<Exit> exits;
    const void* key = c.Anchor().get();
    for (auto it = impl_->pairs.begin(); it != impl_->pairs.end();) {
        if (it->first.a != key && it->first.b != key) {
            ++it;
            continue;
        }
        PairState st = it->second;
        it = impl_->pairs.erase(it);
        if (!st.a || !st.b) continue;
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? st.a.get() : st.b.get();
            Collider* other = side == 0 ? st.b.get() : st.a.get();
            Collision data;
            data.collider = other;
            data.gameObject = &other->object();
            data.rigidbody = other->attachedRigidbody();
            data.point = st.point;
            data.normal = side == 0 ? st.normal : -st.normal;
            exits.push_back({Ref<Collider>(self), Ref<Collider>(other), st.trigger, data});
        }
    }
    for (auto& e : exits) {
        Collider* self = e.self.get();
        if (!self) continue;
        std::vector<SceneObject*> targets{&self->object()};
        if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->object() != &self->object())
            targets.push_back(&rb->object());
        for (SceneObject* o : targets) {
            auto comps = o->GetComponents<Component>();
            std::vector<Ref<Component>> refs(comps.begin(), comps.end());
            Ref<SceneObject> obj(o);
            for (auto& r : refs) {
                if (!r || !obj || !obj->activeInHierarchy() || !e.other) continue;
                if (e.trigger)
                    r->OnTriggerExit(*e.other);
                else
                    r->OnCollisionExit(e.data);
            }
        }
    }
}

void Physics::BeginFrame() {
    if (!raycasterInput_)
        if (Input* in = app_.GetSystem<Input>()) {
            in->AddRaycaster(raycaster_.get());
            raycasterInput_ = in;
        }
}

void Physics::Reconcile() {
    Impl& m = *impl_;
    // Slots whose components went without OnDestroy (never awoken, or torn down).
    std::erase_if(m.joints, [&](auto& j) {
        if (j->ref) return false;
        if (j->constraint) m.world.removeConstraint(j->constraint.get());
        return true;
    });
    for (auto& c : m.colliders)
        if (!c->ref) m.Unplace(*c);
    std::erase_if(m.colliders, [](auto& c) { return !c->ref; });
    for (auto& b : m.bodies)
        if (!b->ref) {
            m.RemoveBody(*b);
            for (auto& c : m.colliders)
                if (c->body == b.get()) m.Unplace(*c);
            for (auto& j : m.joints) {
                if (j->a == b.get()) j->a = nullptr;
                if (j->b == b.get()) j->b = nullptr;
            }
        }
    std::erase_if(m.bodies, [](auto& b) { return !b->ref; });

    // Bodies that left or came back.
    for (auto& b : m.bodies) {
        bool active = b->rb->isActiveAndEnabled();
        if (!active && b->inWorld) {
            m.RemoveBody(*b);
            for (auto& c : m.colliders)
                if (c->body == b.get()) m.Unplace(*c);
        } else if (active && !b->inWorld) {
            b->needsShape = true;
        }
    }

    m.bodyByObject.clear();
    for (auto& b : m.bodies)
        if (b->rb->isActiveAndEnabled()) m.bodyByObject.emplace(&b->rb->object(), b.get());

    // Colliders: placement, shape signature, body membership.
    for (auto& cs : m.colliders) {
        ColliderSlot& c = *cs;
        Collider& col = *c.c;
        if (!col.isActiveAndEnabled()) {
            m.Unplace(c);
            continue;
        }
        BodySlot* body = m.FindBody(col);
        Vec3 dims = col.dims();
        Vec3 center = col.center.IsFinite() ? col.center : Vec3{};
        if (!col.center.IsFinite() && !c.warnedCenter)
            LogWarning("Collider on \"" + col.object().Path() + "\": centre is not finite; using (0, 0, 0)");
        c.warnedCenter = !col.center.IsFinite();
        Vec3 scale = Abs(col.transform().lossyScale());
        int layer = col.object().layer;
        bool same = c.placed && c.body == body && c.kind == col.shape() && Same(c.dims, dims) &&
                    Same(c.center, center) && Near(c.scale, scale) && c.trigger == col.isTrigger &&
                    c.layer == layer;
        if (same) {
            if (c.own) {
                m.PlaceOwn(c, false);
            } else if (body && !body->needsShape && !body->direct && body->compound &&
                       &col.object() != &body->rb->object()) {
                // A child collider moved relative to its body.
                auto it = std::find(body->solids.begin(), body->solids.end(), &c);
                size_t idx = static_cast<size_t>(it - body->solids.begin());
                auto pose = m.LocalPose(c, *body);
                if (idx < body->childPoses.size() && (!Near(pose.first, body->childPoses[idx].first) ||
                                                      !Near(pose.second, body->childPoses[idx].second))) {
                    body->childPoses[idx] = pose;
                    body->compound->updateChildTransform(static_cast<int>(idx),
                                                         btTransform(Bt(pose.second), Bt(pose.first)));
                }
            }
            continue;
        }
        m.Unplace(c);
        c.kind = col.shape();
        c.dims = dims;
        c.center = center;
        c.scale = scale;
        c.trigger = col.isTrigger;
        c.layer = layer;
        m.Place(c, body);
    }

    // Bodies: shapes, settings, kinematic switches.
    for (auto& b : m.bodies) {
        BodySlot& s = *b;
        if (!s.rb->isActiveAndEnabled()) continue;
        int layer = s.rb->object().layer;
        if (s.needsShape || !s.inWorld) {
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
            m.RebuildShape(s);
            s.body->setLinearVelocity(s.kinematic ? btVector3(0, 0, 0) : Bt(s.rb->velocity_));
            s.body->setAngularVelocity(s.kinematic ? btVector3(0, 0, 0) : Bt(s.rb->angularVelocity_));
            continue;
        }
        bool massChanged = !Same(Vec3{s.rb->mass, 0, 0}, Vec3{s.mass, 0, 0});
        if (s.kinematic != s.rb->isKinematic || s.gravityOn != s.rb->useGravity || massChanged ||
            layer != s.layer) {
            bool refilter = s.kinematic != s.rb->isKinematic || layer != s.layer;
            btVector3 v = s.body->getLinearVelocity(), w = s.body->getAngularVelocity();
            s.layer = layer;
            s.proxy.layer = layer;
            m.ApplyBodyProps(s);
            if (!s.kinematic) {
                // Released: keep the velocity it had (its motion, or what was set meanwhile).
                s.body->setLinearVelocity(s.velocitySet ? Bt(s.rb->velocity_) : v);
                s.body->setAngularVelocity(s.angularSet ? Bt(s.rb->angularVelocity_) : w);
            }
            if (refilter) {
                // Bullet files bodies as static or moving when they enter the world.
                m.RemoveBody(s);
                m.AddBody(s);
            }
        }
    }

    // Joints.
    for (auto& js : m.joints) {
        JointSlot& j = *js;
        Joint& joint = *j.j;
        BodySlot* a = nullptr;
        if (auto* rb = joint.GetComponent<Rigidbody>()) a = rb->slot_;
        BodySlot* b = joint.connectedBody ? joint.connectedBody->slot_ : nullptr;
        bool want =
            joint.isActiveAndEnabled() && a && a->inWorld && (!joint.connectedBody || (b && b->inWorld));
        if (j.constraint &&
            (!want || j.a != a || j.b != b || a->generation != j.genA || (b && b->generation != j.genB))) {
            m.world.removeConstraint(j.constraint.get());
            j.constraint.reset();
        }
        if (!want || j.constraint) continue;
        j.a = a;
        j.b = b;
        j.genA = a->generation;
        j.genB = b ? b->generation : -1;
        btRigidBody& ra = *a->body;
        btRigidBody& rbB = b ? *b->body : m.fixedBody;
        Vec3 anchor =
            Scale(joint.anchor.IsFinite() ? joint.anchor : Vec3{}, Abs(joint.transform().lossyScale()));
        btTransform frameA;
        frameA.setIdentity();
        frameA.setOrigin(Bt(anchor));
        if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) {
            Vec3 x = cj->axis.Normalized();
            if (x.SqrLength() < 0.5f) x = {1, 0, 0};
            Vec3 y = cj->swingAxis - x * Dot(cj->swingAxis, x);
            y = y.Normalized();
            if (y.SqrLength() < 0.5f)
                y = std::abs(x.y) < 0.9f ? Cross(Vec3{0, 0, 1}, x).Normalized() : Vec3{1, 0, 0};
            Vec3 z = Cross(x, y);
            frameA.setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
        }
        btTransform frameB = rbB.getWorldTransform().inverse() * (ra.getWorldTransform() * frameA);
        if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) {
            auto c = std::make_unique<btConeTwistConstraint>(ra, rbB, frameA, frameB);
            c->setLimit(std::max(0.0f, cj->swing1Limit) * kDeg2Rad,
                        std::max(0.0f, cj->swing2Limit) * kDeg2Rad,
                        std::max(0.0f, cj->twistLimit) * kDeg2Rad);
            j.constraint = std::move(c);
        } else {
            j.constraint = std::make_unique<btFixedConstraint>(ra, rbB, frameA, frameB);
        }
        m.world.addConstraint(j.constraint.get(), !joint.enableCollision);
    }

    // Parents write their pose before their children do.
    bool sorted = true;
    for (size_t i = 0; i < m.bodies.size(); ++i) {
        int d = 0;
        for (Transform* t = m.bodies[i]->rb->transform().parent(); t; t = t->parent()) ++d;
        m.bodies[i]->depth = d;
        if (i && m.bodies[i - 1]->depth > d) sorted = false;
    }
    if (!sorted)
        std::stable_sort(m.bodies.begin(), m.bodies.end(),
                         [](auto& x, auto& y) { return x->depth < y->depth; });
    dirty_ = false;
}

void Physics::FixedStep(float dt) {
    if (dt <= 0) return;
    Impl& m = *impl_;
    Reconcile();

    if (!Same(gravity, m.appliedGravity)) {
        if (gravity.IsFinite()) {
            m.appliedGravity = gravity;
            m.world.setGravity(Bt(gravity));
            for (auto& b : m.bodies)
                if (b->inWorld && !b->kinematic) b->body->activate(true);
        } else {
            app_.log.Warning("Physics.gravity " + Fmt(gravity) + " is not finite; keeping " +
                             Fmt(m.appliedGravity));
            gravity = m.appliedGravity;
        }
    }

    for (auto& b : m.bodies) {
        BodySlot& s = *b;
        if (!s.inWorld) continue;
        Rigidbody& rb = *s.rb;
        btRigidBody& body = *s.body;
        Transform& t = rb.transform();
        Vec3 p = t.position();
        Quat r = t.rotation();
        bool moved = !Near(p, s.lastPos) || !Near(r, s.lastRot);
        if (moved && (!p.IsFinite() || !r.IsFinite())) {
            if (!s.warnedPose)
                LogWarning("Rigidbody on \"" + rb.object().Path() + "\" has a non-finite pose; keeping " +
                           Fmt(s.lastPos));
            s.warnedPose = true;
            moved = false;
        }
        if (moved) {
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
        if (s.kinematic) {
            rb.force_ = rb.accel_ = rb.impulse_ = rb.velChange_ = rb.torque_ = rb.angImpulse_ = {};
            continue;
        }
        bool push = false;
        if (s.velocitySet) {
            body.setLinearVelocity(Bt(rb.velocity_));
            push = true;
        }
        if (s.angularSet) {
            body.setAngularVelocity(Bt(rb.angularVelocity_));
            push = true;
        }
        if (!(rb.force_ == Vec3{}) || !(rb.accel_ == Vec3{})) {
            body.applyCentralForce(Bt(rb.force_ + rb.accel_ * s.mass));
            push = true;
        }
        if (!(rb.impulse_ == Vec3{}) || !(rb.velChange_ == Vec3{})) {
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
        if (push) body.activate(true);
        float drag = std::isfinite(rb.drag) ? std::max(0.0f, rb.drag) : 0.0f;
        float adrag = std::isfinite(rb.angularDrag) ? std::max(0.0f, rb.angularDrag) : 0.0f;
        if (drag > 0) body.setLinearVelocity(body.getLinearVelocity() * (1 / (1 + drag * dt)));
        if (adrag > 0) body.setAngularVelocity(body.getAngularVelocity() * (1 / (1 + adrag * dt)));
    }

    for (auto& b : m.bodies)
        if (b->inWorld) b->preVelocity = V(b->body->getLinearVelocity());
    m.world.stepSimulation(dt, 0, dt);
    ++steps_;

    for (auto& b : m.bodies) {
        BodySlot& s = *b;
        s.velocitySet = s.angularSet = false;
        if (!s.inWorld) continue;
        if (s.kinematic) {
            s.rb->velocity_ = V(s.body->getLinearVelocity());
            s.rb->angularVelocity_ = V(s.body->getAngularVelocity());
            continue;
        }
        if (!s.body->isActive()) continue;
        const btTransform& x = s.body->getWorldTransform();
        Vec3 p = V(x.getOrigin());
        Quat r = Q(x.getRotation());
        if (!p.IsFinite() || !r.IsFinite()) continue;
        Transform& t = s.rb->transform();
        t.SetPosition(p);
        t.SetRotation(r);
        s.lastPos = t.position();
        s.lastRot = t.rotation();
    }
    Deliver();
}

void Physics::Deliver() {
    Impl& m = *impl_;
    std::unordered_map<PairKey, PairState, PairKeyHash> now;
    now.reserve(m.pairs.size() + 8);
    int n = m.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* man = m.dispatcher.getManifoldByIndexInternal(i);
        int pts = man->getNumContacts();
        if (!pts) continue;
        auto* pa = static_cast<const Proxy*>(man->getBody0()->getUserPointer());
        auto* pb = static_cast<const Proxy*>(man->getBody1()->getUserPointer());
        if (!pa || !pb || !m.Allow(*pa, *pb)) continue;
        bool trigger = pa->trigger || pb->trigger;
        for (int k = 0; k < pts; ++k) {
            const btManifoldPoint& pt = man->getContactPoint(k);
            if (pt.getDistance() > kTouchDistance) continue;
            Collider* ca = m.ColliderOf(*pa, pt.m_index0);
            Collider* cb = m.ColliderOf(*pb, pt.m_index1);
            if (!ca || !cb || ca == cb) continue;
            PairKey key = Impl::KeyOf(ca, cb);
            bool flip = key.a != ca->Anchor().get();
            PairState& st = now[key];
            if (!st.a) {
                st.a = Ref<Collider>(flip ? cb : ca);
                st.b = Ref<Collider>(flip ? ca : cb);
                st.trigger = trigger;
            }
            ++st.count;
            st.impulse += pt.getAppliedImpulse();
            if (pt.getDistance() < st.depth) {
                st.depth = pt.getDistance();
                // Bullet's normal points from body1 towards body0.
                Vec3 nb = V(pt.m_normalWorldOnB);
                st.normal = flip ? -nb : nb;
                st.point = V(flip ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
            }
        }
    }

    enum class Kind { Enter, Stay, Exit };
    struct Event {
        Kind kind;
        bool trigger;
        PairState st;
    };
    std::vector<Event> events;
    for (auto& [key, st] : now) {
        auto it = m.pairs.find(key);
        if (it == m.pairs.end())
            events.push_back({Kind::Enter, st.trigger, st});
        else if (!st.trigger)
            events.push_back({Kind::Stay, false, st});
    }
    for (auto& [key, st] : m.pairs)
        if (!now.count(key)) events.push_back({Kind::Exit, st.trigger, st});
    m.pairs = std::move(now);
    if (events.empty()) return;

    // Velocities from before the step: after it the solver has already stopped the contact.
    auto velocityAt = [](Collider* c) {
        Rigidbody* rb = c->attachedRigidbody();
        if (!rb || !rb->slot_ || !rb->slot_->inWorld) return Vec3{};
        return rb->slot_->kinematic ? V(rb->slot_->body->getLinearVelocity()) : rb->slot_->preVelocity;
    };

    // Handlers may destroy or deactivate anything: everything is re-checked through Refs.
    for (Event& e : events) {
        for (int side = 0; side < 2; ++side) {
            Ref<Collider> selfRef = side == 0 ? e.st.a : e.st.b;
            Ref<Collider> otherRef = side == 0 ? e.st.b : e.st.a;
            Collider* self = selfRef.get();
            Collider* other = otherRef.get();
            if (!self || !other) continue;
            Collision data;
            if (!e.trigger) {
                data.collider = other;
                data.gameObject = &other->object();
                data.rigidbody = other->attachedRigidbody();
                data.point = e.st.point;
                data.normal = side == 0 ? e.st.normal : -e.st.normal;
                data.relativeVelocity = velocityAt(other) - velocityAt(self);
                data.impulse = e.st.impulse;
                data.contactCount = e.st.count;
            }
            std::vector<Ref<SceneObject>> targets;
            targets.emplace_back(&self->object());
            if (Rigidbody* rb = self->attachedRigidbody(); rb && &rb->object() != &self->object())
                targets.push_back(Ref<SceneObject>(&rb->object()));
            for (auto& objRef : targets) {
                if (!objRef) continue;
                auto comps = objRef->GetComponents<Component>();
                std::vector<Ref<Component>> refs(comps.begin(), comps.end());
                for (auto& r : refs) {
                    if (!r || !objRef || !objRef->activeInHierarchy() || !otherRef || !selfRef) continue;
                    if (!e.trigger && (!data.rigidbody || !data.rigidbody->IsAlive()))
                        data.rigidbody = otherRef->attachedRigidbody();
                    switch (e.kind) {
                        case Kind::Enter:
                            if (e.trigger)
                                r->OnTriggerEnter(*otherRef);
                            else
                                r->OnCollisionEnter(data);
                            break;
                        case Kind::Stay:
                            r->OnCollisionStay(data);
                            break;
                        case Kind::Exit:
                            if (e.trigger)
                                r->OnTriggerExit(*otherRef);
                            else
                                r->OnCollisionExit(data);
                            break;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- raycasts

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    Physics::Impl* impl;
    uint32_t mask;
    bool triggers;
    Collider* hitCollider = nullptr;
    RayCallback(Physics::Impl* i, const btVector3& from, const btVector3& to, uint32_t m, bool t)
        : ClosestRayResultCallback(from, to), impl(i), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* p = static_cast<Proxy*>(o->getUserPointer());
        if (!p) return false;
        if (p->trigger && !triggers) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* p = static_cast<Proxy*>(r.m_collisionObject->getUserPointer());
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = impl->ColliderOf(*p, index);
        if (!c || !((mask >> (c->object().layer & 31)) & 1u)) return m_closestHitFraction;
        hitCollider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance,
                                           std::optional<uint32_t> layerMask, QueryTriggers triggers) {
    if (!ray.origin.IsFinite() || !ray.direction.IsFinite() || ray.direction.SqrLength() < 1e-12f ||
        std::isnan(maxDistance) || maxDistance <= 0)
        return std::nullopt;
    Reconcile();
    Vec3 dir = ray.direction.Normalized();
    // An unlimited ray ends just past the farthest corner of everything in the world.
    btVector3 lo, hi;
    impl_->broadphase.getBroadphaseAabb(lo, hi);
    float reach = 1;
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z()};
        reach = std::max(reach, Distance(corner, ray.origin) + 1);
    }
    float length = std::min(maxDistance, reach);
    btVector3 from = Bt(ray.origin), to = Bt(ray.origin + dir * length);
    RayCallback cb(impl_.get(), from, to, layerMask.value_or(DefaultRaycastLayers()),
                   triggers == QueryTriggers::Collide);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hitCollider) return std::nullopt;
    RaycastHit hit;
    hit.point = V(cb.m_hitPointWorld);
    hit.normal = V(cb.m_hitNormalWorld).Normalized();
    hit.distance = cb.m_closestHitFraction * length;
    hit.collider = cb.hitCollider;
    hit.object = &cb.hitCollider->object();
    hit.rigidbody = cb.hitCollider->attachedRigidbody();
    return hit;
}

std::optional<PointerHit> PhysicsRaycaster::Raycast(Vec2 screenPoint) {
    Physics* physics = app_.GetSystem<Physics>();
    Camera* cam = Camera::main(app_);
    if (!physics || !cam) return std::nullopt;
    Ray ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    auto hit = physics->Raycast(ray, cam->farClipPlane);
    if (!hit) return std::nullopt;
    PointerHit out;
    out.object = hit->object;
    out.distance = hit->distance;
    out.worldPosition = hit->point;
    out.worldNormal = hit->normal;
    out.world = true;
    return out;
}

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Add<Rigidbody>("Rigidbody");
    registry.Add<BoxCollider>("BoxCollider");
    registry.Add<SphereCollider>("SphereCollider");
    registry.Add<CapsuleCollider>("CapsuleCollider");
    registry.Add<CharacterJoint>("CharacterJoint");
    registry.Add<FixedJoint>("FixedJoint");
}

}  // namespace eng
