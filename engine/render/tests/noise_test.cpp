/*
 * Checks that camera noise is an offset around a rest pose: no gain means no movement, gain gives
 * bounded and smooth movement, and turning it off restores the pose exactly. A pose written from
 * outside is expected to become the new rest.
 */
#include <gtest/gtest.h>

#include "engine/render/CameraNoise.h"
#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

// Members initialise in declaration order, so the app exists before the camera, and the pose is
// set before the noise component is added.
struct NoiseFixture : ::testing::Test {
    test::TestApp t;
    SceneObject& cam = t->CreateObject("Cam");
    CameraNoise& noise = [this]() -> CameraNoise& {
        cam.transform().localPosition = {0.3f, 6.1f, -9.7f};
        cam.transform().localRotation = Quat::Euler(28, 5, 0);
        return cam.AddComponent<CameraNoise>();
    }();
};

TEST_F(NoiseFixture, ZeroAmplitudeLeavesThePoseExact) {
    Vec3 p = cam.transform().localPosition;
    Quat r = cam.transform().localRotation;
    noise.frequencyGain = 3;
    t.Frames(120);
    EXPECT_EQ(cam.transform().localPosition, p);
    EXPECT_EQ(cam.transform().localRotation, r);
}

TEST_F(NoiseFixture, GainShakesSmoothlyAndReturnsToRest) {
    Vec3 rest = cam.transform().localPosition;
    Quat restRot = cam.transform().localRotation;
    noise.amplitudeGain = 1;
    float maxOffset = 0, maxStep = 0;
    Vec3 last = rest;
    for (int i = 0; i < 120; ++i) {
        t.Frame();
        Vec3 p = cam.transform().localPosition;
        maxOffset = std::max(maxOffset, Distance(p, rest));
        maxStep = std::max(maxStep, Distance(p, last));
        last = p;
    }
    EXPECT_GT(maxOffset, 0.01f);
    // The limit is the length of the amplitude vector, reached only if all three axes peak
    // together.
    EXPECT_LE(maxOffset, noise.positionAmplitude.Length() + 1e-4f);
    EXPECT_LT(maxStep, maxOffset * 0.5f);  // smooth: no frame jumps across the whole range
    EXPECT_GT(Angle(cam.transform().localRotation, restRot), 0.0f);

    noise.amplitudeGain = 0;
    // The new gain takes effect when the next frame runs.
    t.Frame();
    EXPECT_EQ(cam.transform().localPosition, rest);
    EXPECT_EQ(cam.transform().localRotation, restRot);
}

TEST_F(NoiseFixture, ExternalMoveBecomesTheNewRest) {
    noise.amplitudeGain = 1;
    t.Frames(10);
    cam.transform().localPosition = {5, 5, 5};  // a tween or script moved the camera
    t.Frame();
    EXPECT_EQ(noise.restPosition(), Vec3(5, 5, 5));
    EXPECT_LT(Distance(cam.transform().localPosition, {5, 5, 5}), noise.positionAmplitude.Length() + 1e-4f);
    // Disabling must restore the rest pose at once, as no frame runs before the check.
    noise.SetEnabled(false);
    EXPECT_EQ(cam.transform().localPosition, Vec3(5, 5, 5));
}

}  // namespace
}  // namespace eng
