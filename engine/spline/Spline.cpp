/*
 * Fits a smooth curve through points, answers where a given fraction of its length lies, and lets
 * scene objects ride on it. The constructor builds padded control points and a table of summed
 * chord lengths; a query goes through Locate, which turns the fraction into a segment and
 * parameter, and then Segment, which evaluates the point. SplinePath caches such a curve and
 * converts results to float and world space. SplinePositioner reads the path in Apply, which runs
 * on Awake, SetPath and SetPosition, so editing the points alone does not move its object.
 */
#include "engine/spline/Spline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace eng {

double DVec3::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

namespace {

double Knot(DVec3 a, DVec3 b) {
    // Centripetal spacing; coincident points still get a step so the maths never divides by 0.
    return std::max(std::sqrt((b - a).Length()), 1e-6);
}

// Equals a at t = ta and b at t = tb, and extrapolates beyond them, as Segment needs for its outer
// control points. ta and tb must differ; Knot's minimum step sees to that.
DVec3 Mix(DVec3 a, double ta, DVec3 b, double tb, double t) {
    return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
}

}  // namespace

CatmullRomCurve::CatmullRomCurve(const std::vector<Vec3>& points, int samplesPerSegment)
    : points_(points), samples_(std::max(samplesPerSegment, 1)) {
    // Control points and table stay empty here, so Segment, At and Locate must not be called;
    // PointAt and TangentAt return early instead.
    if (points_.size() < 2) return;
    control_.reserve(points_.size() + 2);
    DVec3 first = DVec3::From(points_[0]), second = DVec3::From(points_[1]);
    DVec3 last = DVec3::From(points_.back()), beforeLast = DVec3::From(points_[points_.size() - 2]);
    control_.push_back(first * 2 - second);
    for (Vec3 p : points_) control_.push_back(DVec3::From(p));
    control_.push_back(last * 2 - beforeLast);

    const size_t segments = points_.size() - 1;
    table_.reserve(segments * static_cast<size_t>(samples_) + 1);
    table_.push_back(0);
    DVec3 previous = Segment(0, 0);
    // k starts at 1 because a segment starts where the previous one ended, already in the table.
    // Three segments of 48 samples give 145 entries.
    for (size_t s = 0; s < segments; ++s)
        for (int k = 1; k <= samples_; ++k) {
            DVec3 p = Segment(s, static_cast<double>(k) / samples_);
            table_.push_back(table_.back() + (p - previous).Length());
            previous = p;
        }
}

DVec3 CatmullRomCurve::Segment(size_t i, double u) const {
    // Barry and Goldman's pyramid over the four control points around segment i.
    DVec3 p0 = control_[i], p1 = control_[i + 1], p2 = control_[i + 2], p3 = control_[i + 3];
    // Segment i runs from p1 to p2, so u = 0..1 maps to t1..t2, while p0 and p3 just shape the
    // bend. Knots grow by the square root of the distance: points 4 apart are 2 apart here.
    double t0 = 0, t1 = t0 + Knot(p0, p1), t2 = t1 + Knot(p1, p2), t3 = t2 + Knot(p2, p3);
    double t = t1 + (t2 - t1) * u;
    DVec3 a1 = Mix(p0, t0, p1, t1, t), a2 = Mix(p1, t1, p2, t2, t), a3 = Mix(p2, t2, p3, t3, t);
    DVec3 b1 = Mix(a1, t0, a2, t2, t), b2 = Mix(a2, t1, a3, t3, t);
    return Mix(b1, t1, b2, t2, t);
}

DVec3 CatmullRomCurve::At(double u) const {
    const size_t segments = points_.size() - 1;
    size_t segment = std::min(static_cast<size_t>(std::max(u, 0.0)), segments - 1);
    return Segment(segment, std::clamp(u - static_cast<double>(segment), 0.0, 1.0));
}

void CatmullRomCurve::Locate(double fraction, size_t& segment, double& t) const {
    if (!(fraction > 0)) fraction = 0;  // also not-a-number
    fraction = std::min(fraction, 1.0);
    const size_t segments = points_.size() - 1;
    const double total = Length();
    double u = 0;  // sample parameter over the whole chain, 0..segments
    if (total <= 0) {
        u = fraction * static_cast<double>(segments);
    } else {
        double target = fraction * total;
        // Finds the last entry not above the target, which passes over samples of zero length. At
        // fraction 1 that is the final entry, with no sample after it, hence the cap at size - 2.
        auto it = std::upper_bound(table_.begin(), table_.end(), target);
        size_t k = it == table_.begin() ? 0 : static_cast<size_t>(it - table_.begin()) - 1;
        k = std::min(k, table_.size() - 2);
        // Within the sample, find the parameter whose chord from the sample's start has the
        // length still to go (bisection: the chord grows along a sample this short).
        const double need = target - table_[k];
        const double u0 = static_cast<double>(k) / samples_, u1 = static_cast<double>(k + 1) / samples_;
        const DVec3 start = At(u0);
        double lo = u0, hi = u1;
        // Forty halvings shrink a sample 1/48 wide to about 2e-14.
        for (int i = 0; i < 40 && need > 0; ++i) {
            double mid = 0.5 * (lo + hi);
            ((At(mid) - start).Length() < need ? lo : hi) = mid;
        }
        u = need > 0 ? 0.5 * (lo + hi) : u0;
    }
    // At the very end u equals the segment count; the cap turns that into the last segment with t
    // = 1.
    segment = std::min(static_cast<size_t>(u), segments - 1);
    t = std::clamp(u - static_cast<double>(segment), 0.0, 1.0);
}

DVec3 CatmullRomCurve::PointAt(double fraction) const {
    if (points_.empty()) return {};
    if (points_.size() == 1) return DVec3::From(points_[0]);
    size_t segment = 0;
    double t = 0;
    Locate(fraction, segment, t);
    return Segment(segment, t);
}

DVec3 CatmullRomCurve::TangentAt(double fraction) const {
    if (points_.size() < 2 || Length() <= 0) return {};
    size_t segment = 0;
    double t = 0;
    Locate(fraction, segment, t);
    constexpr double h = 1e-4;
    // The probes stay within the segment, so the difference becomes one-sided at its ends.
    DVec3 d = Segment(segment, std::min(t + h, 1.0)) - Segment(segment, std::max(t - h, 0.0));
    double l = d.Length();
    return l > 0 ? d * (1.0 / l) : DVec3{};
}

// ---------------------------------------------------------------- SplinePath

void SplinePath::Describe(Fields<SplinePath>& f) {
    f("points", &SplinePath::points);
}

const CatmullRomCurve& SplinePath::curve() const {
    // points is public and can change without notice, so each query compares it with the copy the
    // curve was built from.
    if (!built_ || builtFrom_ != points) {
        curve_ = CatmullRomCurve(points);
        builtFrom_ = points;
        built_ = true;
    }
    return curve_;
}

double SplinePath::Length() const {
    return curve().Length();
}

Vec3 SplinePath::LocalPointAt(double fraction) const {
    return curve().PointAt(fraction).ToVec3();
}

Vec3 SplinePath::PointAt(double fraction) const {
    return transform().TransformPoint(LocalPointAt(fraction));
}

Vec3 SplinePath::DirectionAt(double fraction) const {
    return transform().TransformDirection(curve().TangentAt(fraction).ToVec3()).Normalized();
}

// ---------------------------------------------------------------- SplinePositioner

void SplinePositioner::Describe(Fields<SplinePositioner>& f) {
    f("path", &SplinePositioner::path)("orient", &SplinePositioner::orient)("position",
                                                                            &SplinePositioner::position_);
}

void SplinePositioner::SetPath(SplinePath* newPath) {
    path = Ref<SplinePath>(newPath);
    Apply();
}

void SplinePositioner::SetPosition(double fraction) {
    // Checked before the clamp because std::clamp would let a NaN through into position_.
    if (std::isnan(fraction)) {
        app().log.Warning("SplinePositioner: position is not a number; kept at " + std::to_string(position_));
        return;
    }
    position_ = std::clamp(fraction, 0.0, 1.0);
    Apply();
}

void SplinePositioner::Apply() {
    if (!path) return;
    transform().SetPosition(path->PointAt(position_));
    if (!orient) return;
    Vec3 dir = path->DirectionAt(position_);
    // A path of no length gives a zero direction, so the current rotation is kept.
    if (dir.SqrLength() > 0) transform().SetRotation(Quat::LookRotation(dir));
}

void RegisterSplineComponents(ComponentRegistry& registry) {
    registry.Add<SplinePath>("SplinePath");
    registry.Add<SplinePositioner>("SplinePositioner");
}

}  // namespace eng
