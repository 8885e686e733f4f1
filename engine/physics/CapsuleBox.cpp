// Capsule against box, worked out directly instead of by Bullet's general GJK: the bones of every
// passenger are capsules and almost everything they touch (seats, the car, a belt's plate, the
// ground) is a box, so this pair is most of a level's collision work.
//
// The shapes are Bullet's own: a capsule is its segment grown by its radius, and a box is its core
// (the half extents less the margin) grown by the margin, so its edges are rounded as Bullet rounds
// them. The closest points of the segment and the core box are exact (the squared distance along
// the segment is a piecewise quadratic, minimised piece by piece), and give the one contact a step
// that GJK gives, at the same place (a capsule lying along a face touches at its +axis end, where
// GJK's support mapping lands), so levels play as they did. A segment that reaches into the core
// box (a deep hit) goes to Bullet's GJK and EPA as before.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "engine/physics/PhysicsInternal.h"

namespace eng::detail {

namespace {

constexpr float kParallel = 1e-9f;  // squared direction component below which an axis is flat
constexpr float kTouch = 1e-12f;    // squared distance at which the segment counts as inside

/// Closest point of segment a + t d (t in 0..1) to the box [-h, h]: t, and the squared distance.
struct Closest {
    float t = 0, dist2 = 0;
};

Closest SegmentToBox(const btVector3& a, const btVector3& d, const btVector3& h) {
    // Breakpoints: where the segment crosses a face plane, the distance changes formula.
    std::array<float, 8> ts{};
    int n = 0;
    ts[n++] = 0;
    ts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] * d[i] < kParallel) continue;
        for (float s : {-h[i], h[i]}) {
            const float t = (s - a[i]) / d[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)  // at most eight: an insertion sort
        for (int j = i; j > 0 && ts[j] < ts[j - 1]; --j) std::swap(ts[j], ts[j - 1]);
    Closest best{0, SIMD_INFINITY};
    for (int k = 0; k + 1 < n; ++k) {
        const float lo = ts[k], hi = ts[k + 1];
        const float mid = 0.5f * (lo + hi);
        // On this piece each axis is inside its slab or beyond one face: a quadratic in t.
        float qa = 0, qb = 0, qc = 0;
        for (int i = 0; i < 3; ++i) {
            const float p = a[i] + mid * d[i];
            if (p > h[i] || p < -h[i]) {
                const float off = a[i] - (p > h[i] ? h[i] : -h[i]);
                qa += d[i] * d[i];
                qb += 2 * d[i] * off;
                qc += off * off;
            }
        }
        // Ties go to the end towards t = 1, the capsule's +axis end, which is where GJK's support
        // mapping lands for a capsule lying along a face.
        const float t = qa > 0 ? std::clamp(-qb / (2 * qa), lo, hi) : (qb > 0 ? lo : hi);
        const float f = std::max(0.0f, (qa * t + qb) * t + qc);
        if (f <= best.dist2) best = {t, f};
    }
    return best;
}

btVector3 Clamp(const btVector3& p, const btVector3& h) {
    return {std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
            std::clamp(p.z(), -h.z(), h.z())};
}

class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool boxFirst,
                        btCollisionAlgorithmCreateFunc* deep)
        : btActivatingCollisionAlgorithm(ci, body0, body1),
          manifold_(ci.m_manifold),
          boxFirst_(boxFirst),
          deepFunc_(deep) {}

    ~CapsuleBoxAlgorithm() override {
        if (deep_) {
            deep_->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(deep_);
        }
        if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        if (!manifold_) {
            manifold_ =
                m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
            ownManifold_ = true;
        }
        result->setPersistentManifold(manifold_);
        const btCollisionObjectWrapper* capW = boxFirst_ ? body1 : body0;
        const btCollisionObjectWrapper* boxW = boxFirst_ ? body0 : body1;
        const auto* cap = static_cast<const btCapsuleShape*>(capW->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxW->getCollisionShape());

        const btTransform& capX = capW->getWorldTransform();
        const btTransform& boxX = boxW->getWorldTransform();
        const btVector3 axis = capX.getBasis().getColumn(cap->getUpAxis()) * cap->getHalfHeight();
        const btTransform toBox = boxX.inverse();
        const btVector3 a = toBox(capX.getOrigin() - axis);
        const btVector3 d = toBox(capX.getOrigin() + axis) - a;
        const btScalar margin = box->getMargin();
        const btVector3 core = box->getHalfExtentsWithoutMargin();
        const btScalar grow = cap->getRadius() + margin;

        const btVector3 p = a + d * SegmentToBox(a, d, core).t, q = Clamp(p, core);
        const btScalar dist2 = (p - q).length2();
        if (dist2 < kTouch) {
            Deep(body0, body1, info, result);
            return;
        }
        const btScalar dist = std::sqrt(dist2);
        const btVector3 n = (p - q) / dist;  // from the box towards the capsule, box space
        AddPoint(boxX.getBasis() * n, boxX(q + n * margin), dist - grow, result);
        Finish(result);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
    }

private:
    // One contact: `n` the world normal from the box towards the capsule, `onBox` the point on the
    // box's surface, `depth` the gap (negative: overlap). Bullet wants B's point and B's normal.
    void AddPoint(const btVector3& n, const btVector3& onBox, btScalar depth, btManifoldResult* result) {
        if (!boxFirst_)
            result->addContactPoint(n, onBox, depth);
        else
            result->addContactPoint(-n, onBox + n * depth, depth);
    }

    void Finish(btManifoldResult* result) {
        if (ownManifold_) result->refreshContactPoints();
    }

    void Deep(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
              const btDispatcherInfo& info, btManifoldResult* result) {
        if (!deep_) {
            btCollisionAlgorithmConstructionInfo ci(m_dispatcher, 0);
            ci.m_manifold = manifold_;
            deep_ = deepFunc_->CreateCollisionAlgorithm(ci, body0, body1);
        }
        deep_->processCollision(body0, body1, info, result);
        result->setPersistentManifold(manifold_);
        Finish(result);
    }

    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
    bool boxFirst_;
    btCollisionAlgorithmCreateFunc* deepFunc_;
    btCollisionAlgorithm* deep_ = nullptr;
};

}  // namespace

btCollisionAlgorithm* CapsuleBoxFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                               const btCollisionObjectWrapper* body0,
                                                               const btCollisionObjectWrapper* body1) {
    // Outside the dispatcher's pool, which is sized for Bullet's own algorithms; the dispatcher
    // frees what is not from its pool with btAlignedFree.
    void* mem = btAlignedAlloc(sizeof(CapsuleBoxAlgorithm), 16);
    return new (mem) CapsuleBoxAlgorithm(ci, body0, body1, m_swapped, deep);
}

}  // namespace eng::detail
