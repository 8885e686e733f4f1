// ParticleManager: effects by number at a point (under the container made on demand) or in the
// camera, their removal after the delay, and the debug keys, with the game's own effect templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/testkit/TestKit.h"
#include "game/core/GameManager.h"
#include "game/levels/ParticleManager.h"
#include "game/levels/tests/PlayWorld.h"
#include "game/ui/ConfettiBurst.h"

namespace {

struct Effects : ::testing::Test {
    // Declared before the app so that it is destroyed after it: the platform keeps its data in
    // this directory for as long as the app runs.
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    ParticleManager* pm = nullptr;
    eng::Camera* cam = nullptr;

    void SetUp() override {
        // Set before the engine is installed, so the engine starts out with the test's own data
        // directory.
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
        eng::SceneObject& camObj = t->CreateObject("Main Camera");
        camObj.tag = "MainCamera";
        // Away from the origin, so an effect placed at the camera cannot be mistaken for one
        // placed at the origin.
        camObj.transform().localPosition = {1, 5, -6};
        cam = &camObj.AddComponent<eng::Camera>();
        // The order of the list gives the effects their numbers: 0 confetti, 1 dust puff, 2
        // sparkle, 3 smoke. The delay of 2 s is what the removal test measures against.
        auto j = eng::ParseJson(R"({ "name": "ParticleManager", "components": [ { "type": "ParticleManager",
            "destroyDelayDuration": 2, "particleSystemObjects": [ "templates/effects/confetti.json",
            "templates/effects/dust_puff.json", "templates/effects/sparkle.json", "templates/effects/smoke.json" ] } ] })");
        ASSERT_TRUE(j);
        eng::SceneObject* o = t->InstantiateJson(*j, nullptr, "test");
        ASSERT_NE(o, nullptr);
        pm = o->GetComponent<ParticleManager>();
        ASSERT_NE(pm, nullptr);
        ASSERT_EQ(pm->particleSystemObjects.size(), 4u);
        t.Frame();
    }
    // Counts the effects played at a point. Those in the camera hang under the camera instead and
    // are not included, and a container that does not exist yet counts as 0.
    size_t Spawned() const {
        eng::SceneObject* c = pm->container();
        return c ? c->transform().children().size() : 0;
    }
};

TEST_F(Effects, EveryShippedEffectBuildsAndEmitsWhereItIsPlayed) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A different place for each effect: x is 0, 2, 4 and 6. None is within one unit of the
        // origin or of another, so particles left at a wrong place fail the distance check below.
        const eng::Vec3 at{2.0f * i, 1, 3};
        eng::SceneObject* e = pm->PlayParticleEffect(i, at);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(&e->transform().parent()->object(), pm->container());
        std::vector<eng::ParticleSystem*> systems;
        // An effect may be made of several systems, and it is enough that one of them has
        // particles.
        e->GetComponentsInChildren(systems);
        ASSERT_FALSE(systems.empty());
        int alive = 0;
        for (eng::ParticleSystem* ps : systems) {
            alive += ps->particleCount();
            // The burst is fired at the effect's place, not where the template was built.
            for (const eng::Particle& p : ps->particles())
                EXPECT_LT((p.position - ps->transform().position()).Length(), 1.0f);
        }
        EXPECT_GT(alive, 0);
    }
    EXPECT_EQ(pm->container()->name, "ParticlesHolder");
}

TEST_F(Effects, AnIndexOutsideTheListSpawnsNothing) {
    // One below the first index, one past the last valid index 3, and one far outside.
    for (int bad : {-1, 4, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pm->PlayParticleEffect(bad, eng::Vec3::Zero()), nullptr);
        EXPECT_EQ(pm->PlayEffectInCamera(bad), nullptr);
        EXPECT_EQ(Spawned(), 0u);
        EXPECT_TRUE(cam->transform().children().empty());
    }
}

// The manager must notice that its container is gone: it reports none rather than an old pointer,
// and makes a new one at the next effect.
TEST_F(Effects, TheContainerIsMadeAgainOnceItWasDestroyed) {
    pm->PlayParticleEffect(1, eng::Vec3::Zero());
    eng::SceneObject* first = pm->container();
    ASSERT_NE(first, nullptr);
    t->Destroy(first);
    // The destruction is given a frame to take effect before the container is asked for again.
    t.Frame();
    EXPECT_EQ(pm->container(), nullptr);
    ASSERT_NE(pm->PlayParticleEffect(2, eng::Vec3::Zero()), nullptr);
    ASSERT_NE(pm->container(), nullptr);
    EXPECT_EQ(pm->container()->name, "ParticlesHolder");
    // Only the new effect is there, as the first one went with the old container.
    EXPECT_EQ(Spawned(), 1u);
}

TEST_F(Effects, EffectsAtAPointGoAfterTheDelayOnlyWhenAskedCameraEffectsAlways) {
    struct Case {
        bool destroyWithDelay;
        // Of the one effect played at a point: 0 when it is removed after the delay, 1 when it
        // stays.
        size_t pointEffectsLeft;
    };
    for (Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.destroyWithDelay);
        pm->destroyWithDelay = c.destroyWithDelay;
        // Each case starts without a container, so what an earlier case left behind is not
        // counted.
        if (pm->container()) t->Destroy(pm->container());
        t.Frame();
        pm->PlayParticleEffect(3, {0, 1, 0});
        eng::SceneObject* inCam = pm->PlayEffectInCamera(0);
        ASSERT_NE(inCam, nullptr);
        EXPECT_EQ(&inCam->transform().parent()->object(), &cam->object());
        // Parented to the camera and with no offset from it, so it also moves with the camera.
        EXPECT_NEAR((inCam->transform().position() - cam->transform().position()).Length(), 0, 1e-4f);
        // The two checks, at 1.9 and 2.1 s, enclose the delay of 2 s: both effects are still there
        // before it, and the camera's is gone after it in either case.
        t.RunSeconds(1.9);
        EXPECT_EQ(Spawned(), 1u);
        EXPECT_EQ(cam->transform().children().size(), 1u);
        t.RunSeconds(0.2);
        EXPECT_EQ(Spawned(), c.pointEffectsLeft);
        EXPECT_TRUE(cam->transform().children().empty())
            << "camera effects go whatever destroyWithDelay says";
    }
}

TEST_F(Effects, DebugKeysPlayZeroInTheCameraAndOneToThreeAtTheOrigin) {
    input->PressKey("0");
    t.Frame();
    EXPECT_EQ(cam->transform().children().size(), 1u);
    EXPECT_EQ(Spawned(), 0u);
    for (const char* key : {"1", "2", "3"}) {
        input->PressKey(key);
        // A frame after each key, so every press is handled by itself.
        t.Frame();
    }
    ASSERT_EQ(Spawned(), 3u);
    for (eng::Transform* e : pm->container()->transform().children())
        EXPECT_NEAR(e->position().Length(), 0, 1e-5f);
}

TEST(EffectsWithoutManager, TheGamesCallsDoNothing) {
    eng::test::TestApp t;
    // Game code calls these static functions without first asking whether a manager exists, so
    // with none they must return quietly and make no container.
    ParticleManager::Play(ParticleManager::sparkle, eng::Vec3::Zero());
    ParticleManager::PlayInCamera(ParticleManager::confetti);
    t.Frame();
    EXPECT_EQ(t->Find("ParticlesHolder"), nullptr);
}

// A win celebrates once, on the end card: its confetti bursts over the panel, and no particle
// confetti plays in the camera behind the panel's dim to compete with it.
TEST(WinCelebration, OnlyTheEndCardsConfettiPlays) {
    leveltest::PlayWorld w(4);
    // A manager with confetti as effect 0 is added on purpose. Without one, no confetti could play
    // in the camera and the checks at the end would prove nothing.
    auto j = eng::ParseJson(R"({ "name": "ParticleManager", "components": [ { "type": "ParticleManager",
        "particleSystemObjects": [ "templates/effects/confetti.json" ] } ] })");
    ASSERT_TRUE(j);
    ASSERT_NE(w.t->InstantiateJson(*j, nullptr, "test"), nullptr);
    // The script drags from this object, so it must be on screen before the script begins.
    ASSERT_TRUE(w.t.RunUntil([&] { return w.Shown("Level04/Ropes/Belt1/End") != nullptr; }, 5));
    w.t.RunSeconds(0.5);
    // Plays the level through real input: fasten the belt, let it settle, then press Go. The names
    // must match the level's own objects.
    ASSERT_TRUE(w.input->LoadScript(R"({"steps": [
        {"drag": {"from": "Level04/Ropes/Belt1/End", "to": "Level04/Buckles/Buckle1", "seconds": 0.4}},
        {"wait": 0.3}, {"tap": "Canvas/InGamePanel/GoButton"}]})"));
    // Fifteen seconds hold the script, the four-second countdown and the end card's appearance
    // with room to spare.
    ASSERT_TRUE(w.t.RunUntil([&] { return w.Shown("Canvas/EndGamePanel/Card/WinDecor") != nullptr; }, 15));
    w.t.RunSeconds(0.1);
    eng::SceneObject* decor = w.Shown("Canvas/EndGamePanel/Card/WinDecor");
    ASSERT_NE(decor, nullptr);
    auto* burst = decor->GetComponent<ConfettiBurst>();
    ASSERT_NE(burst, nullptr);
    // Time elapsed on the burst shows that it is running and not merely present on the card.
    EXPECT_GT(burst->elapsed(), 0.0f) << "the card's burst plays";
    eng::Camera* cam = eng::Camera::main(w.t.app());
    ASSERT_NE(cam, nullptr);
    for (eng::Transform* child : cam->transform().children())
        EXPECT_NE(child->object().name, "Confetti") << "a second confetti in the camera";
    // Looks beyond the camera's children, so confetti spawned elsewhere in the scene is caught
    // too.
    EXPECT_EQ(w.t->Find("Confetti"), nullptr);
}

}  // namespace
