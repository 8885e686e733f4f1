// Rays through the world: the nearest collider on a layer mask, triggers included or not, and the
// pointer raycaster that casts through the main camera.
#include <algorithm>

#include "engine/physics/PhysicsInternal.h"
#include "engine/render/Camera.h"

namespace eng {

using namespace detail;

namespace {
// Keeps the nearest hit and the collider behind it. The trigger choice is made per Bullet object
// in needsCollision, but the layer is tested per hit in addSingleResult, because one compound body
// can hold colliders from objects on different layers.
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
        // addSingleResult dereferences the user pointer unchecked, so an object without a Proxy
        // has to be dropped here.
        if (!p) return false;
        if (p->trigger && !triggers) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* p = static_cast<Proxy*>(r.m_collisionObject->getUserPointer());
        // For a compound shape Bullet passes the child's index as m_triangleIndex; -1 stands for a
        // hit without shape info.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = impl->ColliderOf(*p, index);
        // Returning the fraction unchanged leaves the search range as it was, so a collider off
        // the mask does not hide one behind it. The & 31 keeps the shift in range.
        if (!c || !((mask >> (c->object().layer & 31)) & 1u)) return m_closestHitFraction;
        hitCollider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance,
                                           std::optional<uint32_t> layerMask, QueryTriggers triggers) {
    // An infinite maxDistance passes this test and is cut down to the reach below.
    if (!ray.origin.IsFinite() || !ray.direction.IsFinite() || ray.direction.SqrLength() < 1e-12f ||
        std::isnan(maxDistance) || maxDistance <= 0)
        return std::nullopt;
    Reconcile();
    Vec3 dir = ray.direction.Normalized();
    // An unlimited ray ends just past the farthest corner of everything in the world.
    btVector3 lo, hi;
    impl_->broadphase.getBroadphaseAabb(lo, hi);
    // The end point must be finite: infinity times a zero direction component would be NaN. With
    // the farthest corner 50 away the reach is 51, so an infinite ray gets length 51 and one of 10
    // stays 10.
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
    // The fraction runs along the cast segment, not maxDistance: 0.25 on a length of 40 gives 10.
    hit.distance = cb.m_closestHitFraction * length;
    hit.collider = cb.hitCollider;
    hit.object = &cb.hitCollider->object();
    hit.rigidbody = cb.hitCollider->attachedRigidbody();
    return hit;
}

// The camera's far plane distance limits the ray, measured from the ray's origin. No system, no
// main camera and no hit all give an empty result.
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

}  // namespace eng
