/*
 * Tests particle emission, lifetime, curves over life, seeding and quad building. Each test
 * configures a stopped system, then starts it with Play or adds particles directly with Emit, and
 * advances time by app frames or by Simulate. The frame counts assume 60 frames per second.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

struct ParticleFixture : ::testing::Test {
    test::TestApp t;
    // Hands back a system that is stopped and empty but configured; the caller decides how to
    // start it. The scene object owns the component, so the reference is good while that object
    // lives.
    ParticleSystem& Make(std::function<void(ParticleSystem&)> setup) {
        SceneObject& o = t->CreateObject("Fx");
        auto& ps = o.AddComponent<ParticleSystem>();
        ps.Stop(true);  // playOnAwake fired with the defaults; configure, then play
        setup(ps);
        return ps;
    }
};

TEST_F(ParticleFixture, BurstLivesForItsLifetime) {
    auto& ps = Make([](ParticleSystem& p) {
        p.burstCount = 12;
        p.startLifetime = 0.5f;
        p.duration = 0.1f;
    });
    ps.Play();
    // The burst is already there before any frame has run, so Play itself must emit it.
    EXPECT_EQ(ps.particleCount(), 12);
    t.Frames(15);  // 0.25 s
    EXPECT_EQ(ps.particleCount(), 12);
    EXPECT_FALSE(ps.isPlaying());  // one short cycle, no loop
    // 15 + 16 = 31 frames, about 0.517 s.
    t.Frames(16);                  // past 0.5 s
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.IsAlive());
}

TEST_F(ParticleFixture, RateEmitsPerSecondAndLoopRepeatsTheBurst) {
    auto& ps = Make([](ParticleSystem& p) {
        p.rateOverTime = 30;
        p.startLifetime = 10;
        p.duration = 1;
    });
    ps.Play();
    // One full cycle: 30 per second for 1 s gives 30, with one particle of slack for rounding at
    // frame edges. The 10 s lifetime keeps any from expiring during the count.
    t.Frames(60);
    EXPECT_NEAR(ps.particleCount(), 30, 1);
    t.Frames(30);  // cycle over: no more emission
    EXPECT_NEAR(ps.particleCount(), 30, 1);

    auto& looping = Make([](ParticleSystem& p) {
        p.burstCount = 5;
        p.loop = true;
        p.duration = 0.5f;
        p.startLifetime = 10;
    });
    looping.Play();
    t.Frames(61);  // just past 1 s: bursts at 0, 0.5 and 1.0
    // Three bursts of 5, none of them old enough to expire.
    EXPECT_EQ(looping.particleCount(), 15);
    looping.Stop();
    t.Frames(60);
    EXPECT_EQ(looping.particleCount(), 15);  // stopped emitting, the live ones remain
    looping.Stop(true);
    EXPECT_EQ(looping.particleCount(), 0);
}

TEST_F(ParticleFixture, EmitCapsAtMaxAndOverLifeCurvesApply) {
    auto& ps = Make([](ParticleSystem& p) {
        p.maxParticles = 7;
        p.startLifetime = 1;
        p.startSize = {0.4f, 0.4f};
        p.sizeOverLife = {1, 0};
        p.startColor = {1, 0, 0, 1};
        p.endColor = {0, 0, 1, 0};
        p.gravityModifier = 1;
        p.startSpeed = {0, 0};
    });
    // Asks for more than maxParticles allows; the surplus is dropped.
    ps.Emit(20);
    EXPECT_EQ(ps.particleCount(), 7);
    // Half of the 1 s lifetime: size is 0.4 * 0.5 = 0.2, and each changing colour channel is
    // midway between its start and end values.
    ps.Simulate(0.5f);
    const Particle& p = ps.particles()[0];
    EXPECT_NEAR(ps.SizeOf(p), 0.2f, 1e-5f);
    Color c = ps.ColorOf(p);
    EXPECT_NEAR(c.r, 0.5f, 1e-5f);
    EXPECT_NEAR(c.b, 0.5f, 1e-5f);
    EXPECT_NEAR(c.a, 0.5f, 1e-5f);
    // Half a second of gravity at 9.81 gives about -4.9, just past this limit.
    EXPECT_LT(p.velocity.y, -4.8f);  // gravity pulled it down
    EXPECT_LT(p.position.y, 0);
}

TEST(ParticleSystemSeed, ConeStaysInsideItsAngleAndSeedRepeats) {
    // Builds a new app for each run, so the random sequence depends on the seed alone and not on
    // earlier runs.
    auto run = [](uint64_t seed) {
        test::TestApp a({.seed = seed});
        auto& ps = a->CreateObject("Fx").AddComponent<ParticleSystem>();
        ps.Stop(true);
        ps.shape = ParticleShape::Cone;
        ps.coneAngle = 20;
        ps.startSpeed = {2, 4};
        ps.Emit(50);
        std::vector<Vec3> v;
        for (auto& p : ps.particles()) v.push_back(p.velocity);
        return v;
    };
    auto a = run(7), b = run(7), c = run(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    for (Vec3 v : a) {
        float speed = v.Length();
        EXPECT_GE(speed, 2 - 1e-4f);
        EXPECT_LE(speed, 4 + 1e-4f);
        // y / speed is the cosine of the angle from the upward axis; within 20 degrees it is at
        // least about 0.94.
        EXPECT_GE(v.y / speed, std::cos(20 * kDeg2Rad) - 1e-4f);
    }
}

TEST_F(ParticleFixture, BuildsOneCameraFacingQuadPerParticle) {
    auto& ps = Make([](ParticleSystem& p) { p.startSize = {1, 1}; });
    ps.Emit(3);
    SceneObject& camObj = t->CreateObject("Cam");
    // Turned by 90 degrees, the camera's right axis is no longer world x, so quads aligned to the
    // world axes would fail the edge check below.
    camObj.transform().localRotation = Quat::Euler(0, 90, 0);
    auto& cam = camObj.AddComponent<Camera>();
    WorldDrawList list;
    ps.BuildWorldQuads(cam, list);
    // Three quads of six indices each.
    ASSERT_EQ(list.indices.size(), 18u);
    Vec3 edge = list.vertices[1].pos - list.vertices[0].pos;
    EXPECT_NEAR(Dot(edge.Normalized(), camObj.transform().right()), 1, 1e-4f);
    EXPECT_TRUE(list.commands[0].texture);  // the default soft dot
}

}  // namespace
}  // namespace eng
