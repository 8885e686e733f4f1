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

// Game-supplied meshes: every one is its own GPU mesh, each change is a new version, and the
// bounds culling and shadows use are those of the latest geometry.
TEST(MeshRendererCustom, OwnKeysNewVersionsAndTheLatestBounds) {
    test::TestApp t;
    MeshRenderer& a = t->CreateObject("A").AddComponent<MeshRenderer>();
    MeshRenderer& b = t->CreateObject("B").AddComponent<MeshRenderer>();
    std::string boxKey = a.MeshKey();
    Mesh m = MakeBox({1, 1, 1});
    a.SetCustomMesh(m);
    b.SetCustomMesh(m);
    EXPECT_EQ(a.mesh, MeshPrimitive::Custom);
    EXPECT_NE(a.MeshKey(), b.MeshKey()) << "identical custom meshes still must not share a GPU copy";
    EXPECT_NE(a.MeshKey(), boxKey);
    std::string key = a.MeshKey();
    uint64_t v = a.customVersion();

    for (Vec3& p : m.positions) p = p + Vec3{5, 0, 0};
    a.SetCustomMesh(std::move(m));
    EXPECT_EQ(a.MeshKey(), key) << "a changed mesh keeps its key; the version tells the renderer";
    EXPECT_GT(a.customVersion(), v);
    a.transform().localScale = {2, 1, 1};
    Vec3 lo, hi;
    a.WorldBounds(lo, hi);
    EXPECT_NEAR(lo.x, 9.0f, 1e-5f);
    EXPECT_NEAR(hi.x, 11.0f, 1e-5f);

    a.SetCustomMesh(Mesh{});
    EXPECT_EQ(a.GetMesh().vertexCount(), 0u);
    // Back to a primitive: its own shape and key again, not the custom ones.
    a.mesh = MeshPrimitive::Box;
    EXPECT_EQ(a.MeshKey(), boxKey);
    EXPECT_EQ(a.GetMesh().vertexCount(), MakeBox({1, 1, 1}).vertexCount());
    a.WorldBounds(lo, hi);
    EXPECT_NEAR(hi.x, 1.0f, 1e-5f);
}
}  // namespace
}  // namespace eng
