#pragma once
// Physics: rigid bodies, colliders, triggers, joints, layers and raycasts over Bullet.
//
// One fixed step (Physics::FixedStep, 0.02 s of game time, driven by the frame loop):
//   1. bring the world up to date with the scene (colliders added, removed, resized, re-parented;
//      rigidbody settings changed; kinematic/dynamic switches)
//   2. kinematic bodies take their Transform's world pose; Bullet derives their velocity from the
//      pose change, so a moving floor carries what stands on it
//   3. forces queued since the last step are applied, Bullet steps once with dt
//   4. dynamic bodies write their pose to their Transform
//   5. touching pairs are compared with the last step; enter/stay/exit events go to every
//      component of both objects (and of the rigidbody objects, for child colliders)
//
// Leaving rule: when a collider leaves the world while it touches or overlaps something (its
// component disabled, its object deactivated or destroyed), OnTriggerExit / OnCollisionExit are
// sent at that moment to the components that are still active, on both sides. So a passenger
// destroyed inside a buckle's trigger frees the buckle at once.
//
// Raycasts and the pointer include trigger colliders by default (buckles are triggers) and skip
// the "Ignore Raycast" layer.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace eng {

class Collider;
class Rigidbody;
class Physics;

namespace detail {
struct ColliderSlot;
struct BodySlot;
struct JointSlot;
}  // namespace detail

/// What a collision event tells one side about the other.
struct Collision {
    Collider* collider = nullptr;       ///< the other collider
    SceneObject* gameObject = nullptr;  ///< the other object
    Rigidbody* rigidbody = nullptr;     ///< the other's rigidbody (nullptr for a static collider)
    Vec3 point;                         ///< deepest contact point, world space
    Vec3 normal;                        ///< contact normal, pointing from the other towards this side
    Vec3 relativeVelocity;              ///< the other's velocity minus this side's, at the contact
    float impulse = 0;                  ///< total impulse of the last step
    int contactCount = 0;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class QueryTriggers { Collide, Ignore };

class Rigidbody : public Component {
public:
    float mass = 1;
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0;  ///< linear, per second: v *= 1 / (1 + drag * dt)
    float angularDrag = 0.05f;

    static void Describe(Fields<Rigidbody>& f);

    /// Linear velocity. For a kinematic body: the velocity of its Transform's motion in the last
    /// step. A body switched to dynamic keeps the velocity it had.
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    /// Radians per second.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);
    /// Queued; everything added before a fixed step acts together in that step.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void WakeUp();
    bool IsSleeping() const;
    /// Body pose in the physics world (equals the Transform after each step).
    Vec3 position() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Physics;
    bool velocityPending() const;
    detail::BodySlot* slot_ = nullptr;
    Vec3 velocity_, angularVelocity_;  // kept while the body is out of the world
    Vec3 force_, accel_, impulse_, velChange_, torque_, angImpulse_;
};

class Collider : public Component {
public:
    Vec3 center;
    bool isTrigger = false;
    float friction = 0.6f;
    float bounciness = 0;

    template <class T>
    static void DescribeCollider(Fields<T>& f) {
        f("center", &Collider::center)("isTrigger", &Collider::isTrigger)("friction", &Collider::friction)(
            "bounciness", &Collider::bounciness);
    }

    /// The rigidbody this collider moves with (on this object or the nearest parent).
    Rigidbody* attachedRigidbody() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    enum class Shape { Box, Sphere, Capsule };
    virtual Shape shape() const = 0;
    /// Shape dimensions in local units: box size, or (radius, height, direction).
    virtual Vec3 dims() const = 0;

private:
    friend class Physics;
    detail::ColliderSlot* slot_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 size = Vec3::One();
    static void Describe(Fields<BoxCollider>& f) {
        DescribeCollider(f);
        f("size", &BoxCollider::size);
    }
    Shape shape() const override { return Shape::Box; }
    Vec3 dims() const override { return size; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void Describe(Fields<SphereCollider>& f) {
        DescribeCollider(f);
        f("radius", &SphereCollider::radius);
    }
    Shape shape() const override { return Shape::Sphere; }
    Vec3 dims() const override { return {radius, 0, 0}; }
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;   ///< end to end, caps included
    int direction = 1;  ///< axis: 0 x, 1 y, 2 z
    static void Describe(Fields<CapsuleCollider>& f) {
        DescribeCollider(f);
        f("radius", &CapsuleCollider::radius)("height", &CapsuleCollider::height)(
            "direction", &CapsuleCollider::direction);
    }
    Shape shape() const override { return Shape::Capsule; }
    Vec3 dims() const override { return {radius, height, static_cast<float>(direction)}; }
};

/// Base of joints: connects this object's Rigidbody to `connectedBody` (or to the world when
/// empty). Frames are taken from the poses at the moment the joint is made.
class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vec3 anchor;  ///< in this body's local space
    bool enableCollision = false;

    template <class T>
    static void DescribeJoint(Fields<T>& f) {
        f("connectedBody", &Joint::connectedBody)("anchor", &Joint::anchor)("enableCollision",
                                                                            &Joint::enableCollision);
    }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// True while the constraint is in the world.
    bool IsConnected() const;

private:
    friend class Physics;
    detail::JointSlot* slot_ = nullptr;
};

/// Ball joint with a swing cone and a twist limit (ragdoll bones).
class CharacterJoint : public Joint {
public:
    Vec3 axis{1, 0, 0};       ///< twist axis, local
    Vec3 swingAxis{0, 1, 0};  ///< local
    float twistLimit = 20;    ///< degrees either way
    float swing1Limit = 40;   ///< degrees about swingAxis
    float swing2Limit = 40;   ///< degrees about the third axis
    static void Describe(Fields<CharacterJoint>& f) {
        DescribeJoint(f);
        f("axis", &CharacterJoint::axis)("swingAxis", &CharacterJoint::swingAxis)(
            "twistLimit", &CharacterJoint::twistLimit)("swing1Limit", &CharacterJoint::swing1Limit)(
            "swing2Limit", &CharacterJoint::swing2Limit);
    }
};

class FixedJoint : public Joint {
public:
    static void Describe(Fields<FixedJoint>& f) { DescribeJoint(f); }
};

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    Rigidbody* rigidbody = nullptr;
};

/// Colliders under the pointer, through the main camera.
class PhysicsRaycaster final : public PointerRaycaster {
public:
    explicit PhysicsRaycaster(App& app) : app_(app) {}
    int Order() const override { return 100; }
    std::optional<PointerHit> Raycast(Vec2 screenPoint) override;

private:
    App& app_;
};

class Physics final : public System {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    explicit Physics(App& app);
    ~Physics() override;
    /// The App's Physics system, added on first use.
    static Physics& Of(App& app);

    /// World gravity; read and written at any time, takes effect at the next step.
    Vec3 gravity{0, -9.81f, 0};

    void BeginFrame() override;
    void FixedStep(float dt) override;

    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    /// Every layer except "Ignore Raycast".
    uint32_t DefaultRaycastLayers() const;

    /// Nearest hit along `ray` within `maxDistance` (kInfinity: no limit) on `layerMask`.
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                      std::optional<uint32_t> layerMask = std::nullopt,
                                      QueryTriggers triggers = QueryTriggers::Collide);

    int stepCount() const { return steps_; }
    int bodyCount() const;

    // ---- used by the physics components ----
    void Track(Collider& c);
    void Track(Rigidbody& rb);
    void Track(Joint& j);
    void Untrack(Collider& c);
    void Untrack(Rigidbody& rb);
    void Untrack(Joint& j);
    /// A collider stops taking part: exits now, removal at the next step.
    void Leaving(Collider& c);
    void MarkDirty() { dirty_ = true; }

    struct Impl;

private:
    friend class Rigidbody;
    void LoadMatrix();
    void Reconcile();
    void Deliver();

    App& app_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<PhysicsRaycaster> raycaster_;
    Input* raycasterInput_ = nullptr;
    uint32_t ignore_[32] = {};
    bool dirty_ = true;
    int steps_ = 0;
};

/// Register Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, CharacterJoint, FixedJoint.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace eng
