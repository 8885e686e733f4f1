// The car level's Go timeline, crash window, shake and crash detection, on small hand-made levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/CameraNoise.h"
#include "game/levels/GameOver.h"
#include "game/levels/LevelCar.h"
#include "game/levels/Ragdoll.h"
#include "game/levels/tests/LevelWorld.h"

namespace {

// A car with one loose box, a three-bone passenger, a noisy camera rig and a drive tween.
const char* kCar = R"({ "name": "Level",
  "components": [ { "type": "LevelCar", "ropesHolder": {"ref": "Ropes"}, "bucklesHolder": {"ref": "Buckles"},
      "objectsHolder": {"ref": "Objects"}, "anim": {"ref": "Car", "component": "GoAnimation"},
      "ragdolls": [ {"ref": "Car/Passenger", "component": "Ragdoll"} ], "_virtualCamera": {"ref": "Rig"} } ],
  "children": [
    { "name": "Rig", "components": [ { "type": "CameraNoise" } ] },
    { "name": "Car", "components": [ { "type": "GoAnimation", "keys": [ {"time": 0, "offset": [0, 0, 0]},
        {"time": 2.5, "offset": [0, 0, 10]} ] } ],
      "children": [ { "name": "Passenger", "transform": { "position": [0, 20, 0] },
        "components": [ { "type": "Ragdoll", "kemikler": [ {"ref": "Car/Passenger/B0", "component": "Rigidbody"},
            {"ref": "Car/Passenger/B1", "component": "Rigidbody"}, {"ref": "Car/Passenger/B2", "component": "Rigidbody"},
            {"ref": "Car/Passenger/B3", "component": "Rigidbody"}, {"ref": "Car/Passenger/B4", "component": "Rigidbody"} ] } ],
        "children": [
          { "name": "B0", "transform": { "position": [0, 0, 0] }, "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider", "radius": 0.1 } ] },
          { "name": "B1", "transform": { "position": [0, 0.3, 0] }, "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider", "radius": 0.1 } ] },
          { "name": "B2", "transform": { "position": [0, 0.6, 0] }, "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider", "radius": 0.1 } ] },
          { "name": "B3", "transform": { "position": [0.5, 0.6, 0] }, "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider", "radius": 0.1 } ] },
          { "name": "B4", "transform": { "position": [0, 0.9, 0] }, "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider", "radius": 0.1 } ] } ] } ] },
    { "name": "Ropes" }, { "name": "Buckles" },
    { "name": "Objects", "children": [ { "name": "Box", "tag": "Objects", "transform": { "position": [3, 20, 0] },
        "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider", "size": [0.3, 0.3, 0.3] } ] } ] } ] })";

// Fixture for the timeline tests: it builds kCar in a new LevelWorld and runs one frame, so a test
// begins in the play state before Go and can still change gravity, the frame time or the scene.
struct CarTest : ::testing::Test {
    leveltest::LevelWorld w;
    LevelCar* level = nullptr;
    eng::Text* label = nullptr;
    void SetUp() override {
        eng::SceneObject* root = w.Build(kCar);
        ASSERT_NE(root, nullptr);
        level = root->GetComponent<LevelCar>();
        label = w.panel->countDownText.get();
        w.t.Frame();
    }
    // Looks a body up by its path below the level root and dereferences the result unchecked, so
    // the path must fit the moment: Go moves the holders under the car, which turns Objects/Box
    // into Car/Objects/Box.
    eng::Rigidbody* Body(const char* path) const {
        return level->transform().Find(path)->object().GetComponent<eng::Rigidbody>();
    }
};

TEST_F(CarTest, StartCollectsHoldersAndTheCountdownLabel) {
    EXPECT_EQ(w.gm->gameState, GameState::play);
    ASSERT_EQ(level->objects.size(), 1u);
    EXPECT_EQ(level->objects[0]->name, "Box");
    EXPECT_TRUE(level->belts.empty());
    EXPECT_EQ(level->countDownText.get(), label);
    EXPECT_NE(level->cameraNoise(), nullptr);
}

TEST_F(CarTest, GoCountsThreeTwoOneAndWinsAtFourSeconds) {
    eng::Physics::Of(w.t.app()).gravity = {0, -9.81f, 2.5f};  // as a truck level may leave it
    w.Go();
    EXPECT_EQ(w.gm->gameState, GameState::countdown);
    EXPECT_TRUE(label->object().activeSelf());
    EXPECT_EQ(label->text, "3");
    w.player.RunToClock(0.5);
    EXPECT_GT(label->transform().localScale.x, 1.2f);
    EXPECT_LT(label->transform().localScale.x, 2.0f);
    w.player.RunToClock(1.0);
    EXPECT_EQ(label->text, "2");
    EXPECT_NEAR(label->transform().localScale.x, 1.0f, 0.1f);
    // The leftover lean is still there after one second and gone at the check at two, so the level
    // clears the z part itself somewhere between those times.
    EXPECT_NEAR(eng::Physics::Of(w.t.app()).gravity.z, 2.5f, 1e-6f);
    w.player.RunToClock(2.0);
    EXPECT_EQ(label->text, "1");
    EXPECT_NEAR(eng::Physics::Of(w.t.app()).gravity.z, 0, 1e-6f);
    w.player.RunToClock(3.9);
    EXPECT_EQ(label->text, "1");  // the last number is held for two seconds
    EXPECT_EQ(w.gm->gameState, GameState::countdown);
    w.player.RunToClock(4.0);
    EXPECT_FALSE(label->object().activeSelf());
    EXPECT_EQ(w.gm->gameState, GameState::pause);
}

TEST_F(CarTest, GoReparentsHoldersUnderTheCarAndPlaysTheDrive) {
    eng::Transform& car = level->transform().Find("Car")->object().transform();
    w.Go();
    for (const char* h : {"Car/Objects", "Car/Ropes", "Car/Buckles"})
        EXPECT_NE(level->transform().Find(h), nullptr) << h;
    EXPECT_NEAR(level->transform().Find("Car/Objects/Box")->object().transform().position().x, 3, 1e-4f);
    w.player.RunToClock(1.25);
    // Half of the 2.5 s tween gives 10 * 0.5 * 0.5 = 2.5 units under an InQuad ease, so 0.5 is a
    // loose bound that merely proves the car is moving.
    EXPECT_GT(car.localPosition.z, 0.5f);
    w.player.RunToClock(2.6);
    EXPECT_NEAR(car.localPosition.z, 10, 1e-4f);
    // The passenger went limp at Go.
    EXPECT_FALSE(Body("Car/Passenger/B3")->isKinematic);
}

// Records where the car body stands after every physics step (its FixedUpdate runs after the
// drive's, so it sees each step's placement).
struct StepRecorder final : eng::Component {
    eng::Transform* car = nullptr;
    std::vector<float> z;
    void FixedUpdate() override { z.push_back(car->localPosition.z); }
};

TEST_F(CarTest, SlowFramesStillMoveTheCarOneStepAtATimeUpToAHardStop) {
    // At 20 frames a second each frame holds two or three physics steps. A drive placed only up to
    // the tween's last time stalls a step and doubles the next, and a snap to the last key at the
    // end is a jump of two steps: the seat backs would strike the riders at twice the car's speed.
    w.t.dt = 0.05;
    eng::Transform& car = level->transform().Find("Car")->object().transform();
    auto& rec = w.t->CreateObject("Recorder").AddComponent<StepRecorder>();
    rec.car = &car;
    w.Go();
    w.player.RunToClock(3.0);
    // Three seconds at 0.05 s a frame are 60 frames, and two or three steps in each give 120 to
    // 180 samples. An empty list would pass the loop below untested and make back() invalid.
    ASSERT_GT(rec.z.size(), 100u);
    const float step = w.t->time.fixedDeltaTime;
    // The ease places the car at 10 * (t / 2.5)^2, which is steepest at the last key. No step may
    // be longer than this speed times the step time: with a step of 0.02 s, 0.16 units.
    const float topSpeed = 2 * 10 / 2.5f;  // InQuad over 10 units in 2.5 s ends at 8 units/s
    float biggest = 0;
    int stalls = 0;
    for (size_t i = 1; i < rec.z.size(); ++i) {
        float d = rec.z[i] - rec.z[i - 1];
        biggest = std::max(biggest, d);
        // Steps near both ends are left out: the ease starts almost flat, and after the last key
        // the car rightly stands still, so a zero difference there is no stall.
        if (rec.z[i] > 0.5f && rec.z[i] < 9.5f && d <= 0) ++stalls;
    }
    // The one percent covers float rounding; a snap of two steps would be about twice the limit
    // and fail.
    EXPECT_LE(biggest, topSpeed * step * 1.01f);
    EXPECT_EQ(stalls, 0) << "the car stood still for a step mid-drive";
    EXPECT_NEAR(rec.z.back(), 10, 1e-4f);
    EXPECT_NEAR(car.localPosition.z, 10, 1e-4f);
}

TEST_F(CarTest, CrashAtOneSecondHidesTheLabelAndNoWinFollows) {
    // A win ends in pause just as a loss does, so the state alone cannot tell them apart; the
    // stored level number, taken before Go, shows that no win was counted.
    int level0 = w.dm->GetLevel();
    w.Go();
    w.player.RunToClock(1.0);
    w.gm->GameOver();
    EXPECT_FALSE(label->object().activeSelf());
    w.player.RunToClock(2.0);
    EXPECT_EQ(label->text, "1");  // the routine still writes on the hidden label
    EXPECT_FALSE(label->object().activeSelf());
    w.player.RunToClock(4.5);
    EXPECT_EQ(w.gm->gameState, GameState::pause);
    EXPECT_EQ(w.dm->GetLevel(), level0);
}

TEST_F(CarTest, ShakeFallsLinearlyFromTenToExactlyZero) {
    eng::CameraNoise* noise = level->cameraNoise();
    w.Go();
    w.player.RunToClock(2.5);
    // The gain follows 10 * (3.5 - t) from 2.5 s to 3.5 s, so 3.0 s gives 5. The tolerance takes
    // in a frame of delay: 1/60 s lowers the gain by about 0.17.
    EXPECT_NEAR(noise->amplitudeGain, 10, 0.2f);
    w.player.RunToClock(3.0);
    EXPECT_NEAR(noise->amplitudeGain, 5, 0.2f);
    w.player.RunToClock(3.5);
    EXPECT_EQ(noise->amplitudeGain, 0.0f);
    w.player.RunToClock(4.5);
    EXPECT_EQ(noise->amplitudeGain, 0.0f);
}

TEST_F(CarTest, CrashWindowSetsVelocitiesOnEveryFrameForHalfASecond) {
    w.Go();
    w.player.RunToClock(2.55);
    eng::Rigidbody* box = Body("Car/Objects/Box");
    eng::Rigidbody* pelvis = Body("Car/Passenger/B0");
    eng::Rigidbody* chest = Body("Car/Passenger/B2");
    eng::Rigidbody* head = Body("Car/Passenger/B4");
    EXPECT_FALSE(box->isKinematic);
    // Each pass checks the speeds left by the frame before, then runs the next. Stopping one frame
    // time early keeps the checks off the frame that releases the bodies. A missed rewrite would
    // show: 0.02 s of gravity takes 0.2 off the y speed, far more than EXPECT_FLOAT_EQ allows.
    for (int i = 0; i < 20 && w.t->time.time < level->crashWindowEnd() - w.t.dt; ++i) {
        // Gravity pulls between frames; the window puts the speeds back each frame.
        EXPECT_FLOAT_EQ(box->velocity().y, 1) << i;
        EXPECT_FLOAT_EQ(box->velocity().z, 3) << i;
        EXPECT_FLOAT_EQ(pelvis->velocity().y, 2) << i;
        EXPECT_FLOAT_EQ(pelvis->velocity().z, 5) << i;
        EXPECT_FLOAT_EQ(chest->velocity().z, 7) << i;
        EXPECT_FLOAT_EQ(head->velocity().z, 7) << i;
        w.t.Frame();
    }
    w.player.RunToClock(3.3);
    // With the window closed at about 3.0 s, 0.3 s of free fall turns the upward 1 into about 1 -
    // 9.81 * 0.3 = -1.9; kCar has no floor to stop the box.
    EXPECT_LT(box->velocity().y, 0.5f);  // released: falling freely
    EXPECT_LT(Body("Car/Passenger/B1")->velocity().z, 7);
}

// The level names no car tween, riders or camera, and its holders have no children, so the
// timeline must cope with their absence while the countdown still reaches the win.
TEST(CarEmpty, ALevelWithEmptyHoldersCountsDownAndWins) {
    leveltest::LevelWorld w;
    eng::SceneObject* root = w.Build(R"({ "name": "Level",
        "components": [ { "type": "LevelCar", "ropesHolder": {"ref": "Ropes"}, "bucklesHolder": {"ref": "Buckles"},
            "objectsHolder": {"ref": "Objects"} } ],
        "children": [ { "name": "Ropes" }, { "name": "Buckles" }, { "name": "Objects" } ] })");
    auto* level = root->GetComponent<LevelCar>();
    w.t.Frame();
    EXPECT_TRUE(level->objects.empty());
    EXPECT_TRUE(level->belts.empty());
    level->OnGoButtonPressed();
    w.t.RunSeconds(3.9);
    EXPECT_EQ(w.gm->gameState, GameState::countdown);
    w.t.RunSeconds(0.2);
    EXPECT_EQ(w.gm->gameState, GameState::pause);
}

// ---- crash detector ----

struct CountingLevel final : Level {
    int failed = 0;
    void LevelFailed() override { ++failed; }
};

// Fixture for GameOver alone: instead of building a level from JSON it registers a CountingLevel
// as the current one, so that losses reach the counter, and lays a wide slab with the detector
// below the place where Drop puts things.
struct DetectorTest : ::testing::Test {
    leveltest::LevelWorld w;
    CountingLevel* level = nullptr;
    void SetUp() override {
        level = &w.t->CreateObject("Level").AddComponent<CountingLevel>();
        w.gm->currentLevel = level;
        eng::SceneObject& d = w.t->CreateObject("Detector");
        // The slab is 1 high around y = -1, so its top is at -0.5. A sphere from Drop starts with
        // its lowest point at 0.8 and falls 1.3 units, which takes about 0.5 s; the 1.5 s runs
        // leave ample time.
        d.transform().localPosition = {0, -1, 0};
        d.AddComponent<eng::BoxCollider>().size = {10, 1, 10};
        d.AddComponent<GameOver>();
        w.t.Frame();
    }
    eng::SceneObject& Drop(const std::string& tag, float x, bool trigger = false) {
        eng::SceneObject& o = w.t->CreateObject("Thing");
        o.tag = tag;
        o.transform().localPosition = {x, 1, 0};
        o.AddComponent<eng::Rigidbody>();
        o.AddComponent<eng::SphereCollider>().radius = 0.2f;
        (void)trigger;
        return o;
    }
};

// Equal heights make both spheres reach the slab together; the second contact must find the game
// already ended.
TEST_F(DetectorTest, TwoCargoObjectsLandingInOneFrameLoseOnce) {
    Drop("Objects", -1);
    Drop("Objects", 1);
    w.t.RunSeconds(1.5);
    EXPECT_EQ(level->failed, 1);
    EXPECT_EQ(w.gm->gameState, GameState::pause);
}

TEST_F(DetectorTest, ContactWhileFasteningLosesAndAfterTheEndChangesNothing) {
    Drop("Objects", 0);
    w.t.RunSeconds(1.5);
    EXPECT_EQ(level->failed, 1);  // in play, before Go
    Drop("Objects", 2);           // paused now
    w.t.RunSeconds(1.5);
    EXPECT_EQ(level->failed, 1);
}

TEST_F(DetectorTest, UntaggedBodiesNeverLose) {
    for (const char* tag : {"Untagged", "Buckle", "Player"}) Drop(tag, 0);
    // The state is set by hand to a running countdown, so a wrong reaction would show both in the
    // counter and as a change to pause.
    w.gm->gameState = GameState::countdown;
    w.t.RunSeconds(1.5);
    EXPECT_EQ(level->failed, 0);
    EXPECT_EQ(w.gm->gameState, GameState::countdown);
}

TEST_F(DetectorTest, TriggerDetectorsApplyTheSameRule) {
    eng::SceneObject& zone = w.t->CreateObject("Zone");
    zone.transform().localPosition = {5, 1, 0};
    zone.AddComponent<eng::BoxCollider>().isTrigger = true;
    zone.AddComponent<GameOver>();
    eng::SceneObject& cargo = Drop("Objects", 5);
    // Without gravity the cargo stays inside the zone where it was made, so the loss must come
    // from the trigger and not from the slab below.
    cargo.GetComponent<eng::Rigidbody>()->useGravity = false;
    w.t.Frames(3);
    EXPECT_EQ(level->failed, 1);
}

}  // namespace
