/*
 * Tests the curve maths on its own first, then the path and positioner components inside a running
 * TestApp. The curve tests cover even spacing by arc length, passing through the points, and
 * degenerate input. The component tests share a fixture with a path on one object and a positioner
 * on another, and check world placement, clamping, a destroyed path and edited points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/spline/Spline.h"
#include "engine/testkit/TestKit.h"

namespace eng::test {
namespace {

double Dist(DVec3 a, Vec3 b) {
    return (a - DVec3::From(b)).Length();
}

// Fractions are of the arc length, not of the point count: unevenly spaced points on a line still
// give evenly spaced positions, to double precision.
TEST(CatmullRomCurve, FractionsAreEvenDistancesAlongTheCurve) {
    // The gaps are 1, 9 and 30, so a fraction of the point count would show at once: halfway by
    // count lies between z = 1 and z = 10, halfway by length is z = 20.
    CatmullRomCurve line({{0, 0, 0}, {0, 0, 1}, {0, 0, 10}, {0, 0, 40}});
    EXPECT_NEAR(line.Length(), 40, 1e-9);
    for (int j = 0; j <= 10; ++j) {
        SCOPED_TRACE(j);
        DVec3 p = line.PointAt(j / 10.0);
        EXPECT_NEAR(p.z, 4.0 * j, 1e-6);
        EXPECT_NEAR(p.x, 0, 1e-12);
    }
    DVec3 dir = line.TangentAt(0.5);
    EXPECT_NEAR(dir.z, 1, 1e-9);
}

TEST(CatmullRomCurve, PassesThroughEveryPointOfAWindingRoad) {
    // The third and fourth points are about 0.54 apart between much longer gaps, the spacing that
    // tempts a curve to loop.
    std::vector<Vec3> road{{0, 0, 0}, {3, 0, 4}, {-2, 0, 9}, {-2.2f, 0, 9.5f}, {4, 0, 15}, {0, 0, 22}};
    CatmullRomCurve curve(road);
    double polyline = 0;
    for (size_t i = 1; i < road.size(); ++i) polyline += Dist(DVec3::From(road[i - 1]), road[i]);
    // A curve through the same points cannot be shorter than the straight lines joining them.
    EXPECT_GE(curve.Length(), polyline - 1e-9);
    EXPECT_LT(curve.Length(), polyline * 1.5) << "the curve loops or overshoots";
    for (Vec3 p : road) {
        double best = 1e9;
        // The curve is under 44 units long, so 20000 steps are at most about 0.0022 apart and the
        // nearest sample to a point on it lies within about 0.0011, inside the 2e-3 limit.
        for (int k = 0; k <= 20000; ++k) best = std::min(best, Dist(curve.PointAt(k / 20000.0), p));
        EXPECT_LT(best, 2e-3) << p.x << "," << p.z;
    }
    EXPECT_LT(Dist(curve.PointAt(0), road.front()), 1e-12);
    EXPECT_LT(Dist(curve.PointAt(1), road.back()), 1e-9);
}

TEST(CatmullRomCurve, DegenerateInputAndFractionsStayFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        Vec3 start;
    } cases[] = {{"no points", {}, {0, 0, 0}},
                 {"one point", {{1, 2, 3}}, {1, 2, 3}},
                 {"two equal points", {{1, 0, 1}, {1, 0, 1}}, {1, 0, 1}},
                 {"a repeated middle point", {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 9}}, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatmullRomCurve curve(c.points);
        // Covers not-a-number, below the range, both ends, inside and past the end.
        for (double f : {nan, -1.0, 0.0, 0.25, 0.5, 1.0, 7.0}) {
            DVec3 p = curve.PointAt(f);
            DVec3 d = curve.TangentAt(f);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << f;
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << f;
        }
        EXPECT_LT(Dist(curve.PointAt(nan), c.start), 1e-9) << "not-a-number reads as the start";
        EXPECT_LT(Dist(curve.PointAt(-1), c.start), 1e-9);
    }
    CatmullRomCurve line({{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 9}});
    EXPECT_NEAR(line.PointAt(7).z, 9, 1e-9) << "past the end clamps to the end";
    EXPECT_NEAR(line.PointAt(0.5).z, 4.5, 1e-4);
}

// The path's object sits away from the origin so that local and world results differ: the last
// point, local (10, 0, 10), is (110, 0, 60) in the world. Members are built in declaration order,
// so the app must come before the objects made from it.
struct Positioner : ::testing::Test {
    TestApp t;
    SceneObject& part = t->CreateObject("Part");
    SplinePath& path = part.AddComponent<SplinePath>();
    SceneObject& car = t->CreateObject("Car");
    SplinePositioner& positioner = car.AddComponent<SplinePositioner>();
    Positioner() {
        part.transform().localPosition = {100, 0, 50};
        path.points = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    }
};

TEST_F(Positioner, PlacesItsObjectOnTheAssignedPathInWorldSpaceFacingAlong) {
    car.transform().localPosition = {-5, -5, -5};
    positioner.SetPosition(0.25);
    EXPECT_EQ(car.transform().localPosition, Vec3(-5, -5, -5)) << "no path: the object stays";
    // The 0.25 set while there was no path was remembered, and assigning the path moves the object
    // there.
    positioner.SetPath(&path);
    Vec3 at = car.transform().position();
    Vec3 expected = path.PointAt(0.25);
    EXPECT_NEAR(at.x, expected.x, 1e-4);
    EXPECT_NEAR(at.z, expected.z, 1e-4);
    EXPECT_NEAR(at.x, 100, 1.0) << "a quarter of the way is near the first straight, in world space";
    EXPECT_GT(car.transform().forward().z, 0.9f);
    positioner.SetPosition(1);
    EXPECT_NEAR(car.transform().position().x, 110, 1e-4);
    EXPECT_NEAR(car.transform().position().z, 60, 1e-4);
    EXPECT_GT(car.transform().forward().x, 0.9f) << "at the end it faces along the last turn";
}

TEST_F(Positioner, ClampsItsPositionAndRefusesNotANumber) {
    positioner.SetPath(&path);
    positioner.SetPosition(1.5);
    EXPECT_EQ(positioner.GetPosition(), 1.0);
    positioner.SetPosition(-0.5);
    EXPECT_EQ(positioner.GetPosition(), 0.0);
    positioner.SetPosition(0.5);
    positioner.SetPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(positioner.GetPosition(), 0.5);
    // std::to_string prints six decimals, hence 0.500000.
    EXPECT_TRUE(t->log.Contains("SplinePositioner: position is not a number; kept at 0.500000"));
}

TEST_F(Positioner, ADestroyedPathLeavesTheObjectWhereItIs) {
    positioner.SetPath(&path);
    positioner.SetPosition(0.5);
    Vec3 before = car.transform().position();
    t->Destroy(&part);
    t.Frame();
    positioner.SetPosition(0.9);
    EXPECT_EQ(car.transform().position(), before);
    // The new position is still stored although nothing moves.
    EXPECT_EQ(positioner.GetPosition(), 0.9);
}

TEST_F(Positioner, EditedPointsTakeEffectOnTheNextQuery) {
    positioner.SetPath(&path);
    // SetPath has already built the curve from the old points, so this exercises the rebuild. Half
    // of 20 plus the object's 50 gives z = 60.
    path.points = {{0, 0, 0}, {0, 0, 20}};
    positioner.SetPosition(0.5);
    EXPECT_NEAR(car.transform().position().z, 60, 1e-4);
    EXPECT_NEAR(path.Length(), 20, 1e-9);
}

}  // namespace
}  // namespace eng::test
