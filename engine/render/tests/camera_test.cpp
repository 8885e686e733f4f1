/*
 * Checks that the camera's conversions between screen and world agree with one another, in
 * perspective and orthographic projection and at several screen sizes. The parameterised test goes
 * from screen to world and back and compares the result with the picking ray; the last test
 * compares the matrices with WorldToScreenPoint.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

// One projection and screen size; the name becomes the suffix of the generated test.
struct CameraCase {
    const char* name;
    bool ortho;
    int width, height;
};

class CameraMaths : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraMaths, ScreenAndWorldRoundTrip) {
    const CameraCase& c = GetParam();
    test::TestApp t;
    Screen& s = t->Service<Screen>();
    s.width = c.width;
    s.height = c.height;
    SceneObject& o = t->CreateObject("Cam");
    o.transform().localPosition = {1, 6, -9};
    o.transform().localRotation = Quat::Euler(28, 10, 0);
    Camera& cam = o.AddComponent<Camera>();
    cam.orthographic = c.ortho;
    cam.orthographicSize = 4;
    cam.fieldOfView = 50;

    // x and y are pixels and z is the depth in front of the camera. The samples include two
    // opposite screen corners, where an error in aspect or field of view shows most.
    for (Vec3 sp :
         {Vec3{0, 0, 5}, Vec3{c.width * 0.5f, c.height * 0.5f, 10}, Vec3{c.width * 0.9f, c.height * 0.2f, 3},
          Vec3{static_cast<float>(c.width), static_cast<float>(c.height), 25}}) {
        Vec3 wp = cam.ScreenToWorldPoint(sp);
        Vec3 back = cam.WorldToScreenPoint(wp);
        EXPECT_NEAR(back.x, sp.x, 1e-2f);
        EXPECT_NEAR(back.y, sp.y, 1e-2f);
        EXPECT_NEAR(back.z, sp.z, 1e-3f);
        // The ray through the point passes through the same world point.
        Ray r = cam.ScreenPointToRay(sp);
        EXPECT_NEAR(r.direction.Length(), 1, 1e-5f);
        // Projecting onto the ray gives the distance along it only for a unit direction, which the
        // check above establishes.
        Vec3 closest = r.GetPoint(Dot(wp - r.origin, r.direction));
        EXPECT_LT(Distance(closest, wp), 1e-3f);
        EXPECT_GT(Dot(wp - r.origin, r.direction), 0);
    }
    // The screen centre looks straight down the camera's forward axis.
    Ray centre = cam.ScreenPointToRay({c.width * 0.5f, c.height * 0.5f, 0});
    EXPECT_LT(Distance(centre.direction, o.transform().forward()), 1e-4f);
    // A point behind the camera reports a negative distance.
    EXPECT_LT(cam.WorldToScreenPoint(o.transform().position() - o.transform().forward() * 2).z, 0);
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraMaths,
                         ::testing::Values(CameraCase{"PerspectivePortrait", false, 1080, 1920},
                                           CameraCase{"PerspectiveLandscape", false, 1920, 1080},
                                           CameraCase{"OrthoPortrait", true, 1080, 1920},
                                           CameraCase{"OrthoSmallWindow", true, 540, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMaths, ProjectionMatrixAgreesWithWorldToScreen) {
    test::TestApp t;
    SceneObject& o = t->CreateObject("Cam");
    o.transform().localPosition = {0, 2, -5};
    o.transform().localRotation = Quat::Euler(15, -20, 0);
    Camera& cam = o.AddComponent<Camera>();
    // The view matrix applies first, then the projection.
    Mat4 vp = cam.projectionMatrix() * cam.worldToCameraMatrix();
    Vec3 wp{0.7f, 0.4f, 1.5f};
    Vec3 ndc = vp.MultiplyPoint(wp);
    Vec3 sp = cam.WorldToScreenPoint(wp);
    // Maps -1..1 to pixels: an x of 0 lands on 540. No screen size is set in this test, so 1080
    // and 1920 rely on the size Screen starts with.
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, sp.x, 0.05f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * 1920, sp.y, 0.05f);
}

}  // namespace
}  // namespace eng
