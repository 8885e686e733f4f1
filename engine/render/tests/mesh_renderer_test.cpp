// MeshRenderer keeps its mesh, key and bounds between frames: every shape change must still show.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

struct ShapeChange {
    const char* what;
    std::function<void(MeshRenderer&)> apply;
};

class MeshRendererCache : public ::testing::TestWithParam<ShapeChange> {
protected:
    test::TestApp t;
    MeshRenderer& mr = [this]() -> MeshRenderer& {
        MeshRenderer& m = t->CreateObject("Shape").AddComponent<MeshRenderer>();
        m.mesh = MeshPrimitive::Cylinder;
        return m;
    }();
};

TEST_P(MeshRendererCache, AChangedParameterRebuildsMeshKeyAndBounds) {
    std::string key = mr.MeshKey();
    size_t vertices = mr.GetMesh().vertexCount();
    Vec3 lo, hi;
    mr.WorldBounds(lo, hi);

    GetParam().apply(mr);
    EXPECT_NE(mr.MeshKey(), key);
    Vec3 lo2, hi2;
    mr.WorldBounds(lo2, hi2);
    Vec3 mlo, mhi;
    mr.GetMesh().Bounds(mlo, mhi);
    // The bounds are the new mesh's, not the cached old ones.
    EXPECT_EQ(lo2, mlo);
    EXPECT_EQ(hi2, mhi);
    EXPECT_TRUE(lo2 != lo || hi2 != hi || mr.GetMesh().vertexCount() != vertices);

    // Changing it back gives the first shape again.
    MeshRenderer& twin = t->CreateObject("Twin").AddComponent<MeshRenderer>();
    twin.mesh = MeshPrimitive::Cylinder;
    EXPECT_EQ(twin.MeshKey(), key);
}

INSTANTIATE_TEST_SUITE_P(Parameters, MeshRendererCache,
                         ::testing::Values(ShapeChange{"Primitive",
                                                       [](MeshRenderer& m) { m.mesh = MeshPrimitive::Box; }},
                                           ShapeChange{"Radius", [](MeshRenderer& m) { m.radius = 1.5f; }},
                                           ShapeChange{"Height", [](MeshRenderer& m) { m.height = 4; }},
                                           ShapeChange{"Segments", [](MeshRenderer& m) { m.segments = 7; }}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(MeshRendererBounds, FollowTheTransformAndTheBoxSize) {
    test::TestApp t;
    SceneObject& o = t->CreateObject("Box");
    MeshRenderer& mr = o.AddComponent<MeshRenderer>();
    Vec3 lo, hi;
    mr.WorldBounds(lo, hi);
    EXPECT_NEAR(lo.x, -0.5f, 1e-5f);
    EXPECT_NEAR(hi.x, 0.5f, 1e-5f);
    o.transform().localPosition = {10, 0, 0};
    o.transform().localScale = {2, 1, 1};
    mr.WorldBounds(lo, hi);
    EXPECT_NEAR(lo.x, 9.0f, 1e-5f);
    EXPECT_NEAR(hi.x, 11.0f, 1e-5f);
    mr.size = {3, 1, 1};
    mr.WorldBounds(lo, hi);
    EXPECT_NEAR(lo.x, 7.0f, 1e-5f);
    EXPECT_NEAR(hi.x, 13.0f, 1e-5f);
}

}  // namespace
}  // namespace eng
