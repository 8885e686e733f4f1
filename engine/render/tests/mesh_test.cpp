/*
 * Runs every mesh generator listed below through the same structural checks: matching array sizes,
 * valid indices, expected bounds, unit normals and consistent winding. A second test pins the
 * triangle counts for given tessellations and measures the rounding of a rounded box. The shapes
 * are expected to be centred on the origin, which the bounds and the outward-normal check depend
 * on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Mesh.h"

namespace eng {
namespace {

// One generator call with the results expected of it; make is a function, so the mesh is built
// inside the test that uses it.
struct MeshCase {
    const char* name;
    std::function<Mesh()> make;
    Vec3 min, max;  // expected bounds
    bool convex;    // normals point away from the centre (else: all equal `flatNormal`)
    Vec3 flatNormal;
};

class MeshGenerators : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshGenerators, GeometryIsWellFormed) {
    const MeshCase& c = GetParam();
    Mesh m = c.make();
    // These size and index checks are fatal because the loops below index the arrays without
    // further checks.
    ASSERT_GT(m.vertexCount(), 0u);
    ASSERT_EQ(m.normals.size(), m.vertexCount());
    ASSERT_EQ(m.uvs.size(), m.vertexCount());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertexCount());

    Vec3 lo, hi;
    m.Bounds(lo, hi);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], c.min[a], 1e-4f) << "axis " << a;
        EXPECT_NEAR(hi[a], c.max[a], 1e-4f) << "axis " << a;
    }
    for (size_t i = 0; i < m.vertexCount(); ++i) {
        EXPECT_NEAR(m.normals[i].Length(), 1.0f, 1e-4f) << "vertex " << i;
        // For a convex shape around the origin, the position itself points outward, so a positive
        // dot product means the normal does too. Flat shapes pass through the origin, where that
        // test would give 0, and are compared with one fixed normal instead.
        if (c.convex)
            EXPECT_GT(Dot(m.normals[i], m.positions[i]), 0) << "vertex " << i << " normal points inward";
        else
            EXPECT_NEAR(Distance(m.normals[i], c.flatNormal), 0, 1e-5f);
    }
    // Winding: every triangle has area and its geometric normal agrees with its vertex normals.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
             cc = m.positions[m.indices[t + 2]];
        // The cross product's length is twice the triangle's area, so a value near zero means that
        // corners coincide or lie on one line.
        Vec3 n = Cross(b - a, cc - a);
        ASSERT_GT(n.Length(), 1e-9f) << "degenerate triangle " << t / 3;
        // The sum is left unnormalised because only the sign of the dot product matters.
        Vec3 vn = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
        EXPECT_GT(Dot(n, vn), 0) << "triangle " << t / 3 << " wound against its normals";
    }
}

// Bounds reach half the size each way from the origin. A capsule's height includes its caps:
// height 3 gives y from -1.5 to 1.5, and with radius 0.5 the straight part is 2 long. The capsule
// of height 0.5 is shorter than its own diameter and is expected to come out as a sphere of radius
// 0.5.
INSTANTIATE_TEST_SUITE_P(
    Primitives, MeshGenerators,
    ::testing::Values(
        MeshCase{"Box",
                 [] {
                     // Three different side lengths, so that swapped axes would show up in the
                     // bounds.
                     return MakeBox({2, 1, 4});
                 },
                 {-1, -0.5f, -2},
                 {1, 0.5f, 2},
                 true,
                 {}},
        MeshCase{"RoundedBox",
                 [] {
                     // Rounding cuts into the box and does not grow it, so the bounds are still
                     // those of the full size.
                     return MakeRoundedBox({2, 1, 1}, 0.2f, 3);
                 },
                 {-1, -0.5f, -0.5f},
                 {1, 0.5f, 0.5f},
                 true,
                 {}},
        // Radius larger than half the smallest side is clamped: a fully rounded short axis.
        MeshCase{"RoundedBoxClamped",
                 [] {
                     return MakeRoundedBox({1, 1, 1}, 5, 2);
                 },
                 {-0.5f, -0.5f, -0.5f},
                 {0.5f, 0.5f, 0.5f},
                 true,
                 {}},
        MeshCase{"Sphere",
                 [] { return MakeSphere(0.5f, 16, 8); },
                 {-0.5f, -0.5f, -0.5f},
                 {0.5f, 0.5f, 0.5f},
                 true,
                 {}},
        MeshCase{"Capsule",
                 [] { return MakeCapsule(0.5f, 3, 16, 4); },
                 {-0.5f, -1.5f, -0.5f},
                 {0.5f, 1.5f, 0.5f},
                 true,
                 {}},
        MeshCase{"CapsuleNoStraightPart",
                 [] { return MakeCapsule(0.5f, 0.5f, 12, 3); },
                 {-0.5f, -0.5f, -0.5f},
                 {0.5f, 0.5f, 0.5f},
                 true,
                 {}},
        MeshCase{"Cylinder", [] { return MakeCylinder(1, 2, 12); }, {-1, -1, -1}, {1, 1, 1}, true, {}},
        MeshCase{"Plane",
                 [] {
                     // The two sizes run along x and z: 10 gives x from -5 to 5, and 4 gives z
                     // from -2 to 2.
                     return MakePlane({10, 4}, 3);
                 },
                 {-5, 0, -2},
                 {5, 0, 2},
                 false,
                 {0, 1, 0}},
        MeshCase{"Ring", [] { return MakeRing(0.5f, 1, 16); }, {-1, 0, -1}, {1, 0, 1}, false, {0, 1, 0}},
        MeshCase{"Quad",
                 [] {
                     // This one stands upright in the xy plane and faces -z, unlike the plane and
                     // the ring, which face up.
                     return MakeQuad({2, 1});
                 },
                 {-1, -0.5f, 0},
                 {1, 0.5f, 0},
                 false,
                 {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshGenerators, CountsFollowTheTessellation) {
    // Six faces of two triangles each.
    EXPECT_EQ(MakeBox({1, 1, 1}).triangleCount(), 12u);
    EXPECT_EQ(MakeQuad({1, 1}).triangleCount(), 2u);
    // 4 by 4 cells of two triangles make 32.
    EXPECT_EQ(MakePlane({1, 1}, 4).triangleCount(), 32u);
    EXPECT_EQ(MakeRing(0.5f, 1, 10).triangleCount(), 20u);
    // Sphere: two pole fans of one triangle per segment, quads elsewhere.
    EXPECT_EQ(MakeSphere(1, 8, 4).triangleCount(), 8u * 2 + 8u * 2 * 2);
    // The side has 8 quads, or 16 triangles, and the two caps add 8 triangles each, for 32 in all.
    EXPECT_EQ(MakeCylinder(1, 1, 8).triangleCount(), 8u * 2 + 8u * 2);
    // Rounded corners really are round: corner vertices sit on the corner sphere.
    Mesh rb = MakeRoundedBox({2, 2, 2}, 0.5f, 4);
    Vec3 lo, hi;
    rb.Bounds(lo, hi);
    for (size_t i = 0; i < rb.vertexCount(); ++i) {
        Vec3 p = rb.positions[i];
        // Half the side minus the radius is 1 - 0.5 = 0.5, so clamping finds the nearest point of
        // the inner box. A face point (1, 0.2, 0) clamps to (0.5, 0.2, 0), exactly one radius
        // away, so the check holds for faces and edges as well as corners.
        Vec3 core{std::clamp(p.x, -0.5f, 0.5f), std::clamp(p.y, -0.5f, 0.5f), std::clamp(p.z, -0.5f, 0.5f)};
        EXPECT_NEAR(Distance(p, core), 0.5f, 1e-4f);
    }
}

}  // namespace
}  // namespace eng
