#pragma once
// Spline: a smooth curve through authored points, and the path components built on it.
//
// The curve is a centripetal Catmull-Rom chain (alpha 0.5): it passes through every point, and
// unlike the uniform form it never loops or cusps between points that are close together. The
// two ends are extended by mirrored points, so the curve starts and ends along its first and
// last segments. Positions along the curve are fractions of its arc length (0 the first point, 1
// the last), found in double precision through a length table, so equal steps of the fraction
// are equal distances along the road.
//
//   SplinePath       a component holding the points in its object's local space
//   SplinePositioner a component that places its own object at a fraction of an assigned path

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class ComponentRegistry;

/// Double-precision point, for the curve maths only.
struct DVec3 {
    double x = 0, y = 0, z = 0;
    DVec3 operator+(DVec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    DVec3 operator-(DVec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    DVec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double Length() const;
    Vec3 ToVec3() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
    static DVec3 From(Vec3 v) { return {v.x, v.y, v.z}; }
};

/// The curve through `points`. Fewer than two points: a single point (or the origin), length 0.
class CatmullRomCurve {
public:
    CatmullRomCurve() = default;
    explicit CatmullRomCurve(const std::vector<Vec3>& points, int samplesPerSegment = 48);

    /// Arc length, in the points' units.
    double Length() const { return table_.empty() ? 0 : table_.back(); }
    /// Point at `fraction` of the arc length (clamped to 0..1; not-a-number reads as 0).
    DVec3 PointAt(double fraction) const;
    /// Unit direction of travel at `fraction`; zero for a curve of no length.
    DVec3 TangentAt(double fraction) const;
    const std::vector<Vec3>& points() const { return points_; }

private:
    /// Segment index and its own parameter (0..1) for an arc-length fraction.
    void Locate(double fraction, size_t& segment, double& t) const;
    DVec3 Segment(size_t i, double t) const;
    /// Point at a parameter over the whole chain (0 .. segment count).
    DVec3 At(double u) const;
    std::vector<Vec3> points_;
    std::vector<DVec3> control_;  // points with one mirrored point at each end
    std::vector<double> table_;   // cumulative length at each sample, samples_ per segment
    int samples_ = 48;
};

/// A path through `points`, given in this object's local space.
class SplinePath : public Component {
public:
    std::vector<Vec3> points;

    static void Describe(Fields<SplinePath>& f);

    /// Arc length in local units (the curve is rebuilt when `points` changed).
    double Length() const;
    /// World position at an arc-length fraction (clamped to 0..1).
    Vec3 PointAt(double fraction) const;
    /// Local position at an arc-length fraction.
    Vec3 LocalPointAt(double fraction) const;
    /// World direction of travel at an arc-length fraction (unit length, or zero).
    Vec3 DirectionAt(double fraction) const;
    const CatmullRomCurve& curve() const;

private:
    mutable CatmullRomCurve curve_;
    mutable std::vector<Vec3> builtFrom_;
    mutable bool built_ = false;
};

/// Places its own object at `position` (a fraction, 0 to 1) along an assigned path, facing along
/// the path when `orient` is set. An unassigned or destroyed path leaves the object where it is.
class SplinePositioner : public Component {
public:
    Ref<SplinePath> path;
    bool orient = true;

    static void Describe(Fields<SplinePositioner>& f);

    /// Follow `newPath` from now on (nullptr: none); the object moves to the current position on it.
    void SetPath(SplinePath* newPath);
    /// Move to `fraction` of the path, clamped to 0..1; a not-a-number fraction is refused (logged).
    void SetPosition(double fraction);
    double GetPosition() const { return position_; }

    void Awake() override { Apply(); }

private:
    void Apply();
    double position_ = 0;
};

/// SplinePath and SplinePositioner.
void RegisterSplineComponents(ComponentRegistry& registry);

}  // namespace eng
