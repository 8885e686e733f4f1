// The truck level's Go timeline: the five-second countdown, the leaning gravity of the first
// second, the per-frame drive force, the win test at five seconds and the brake that always ends
// with a parked (kinematic) truck, on a small hand-made truck.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/Physics.h"
#include "game/levels/Belt.h"
#include "game/levels/LevelTruck.h"
#include "game/levels/tests/LevelWorld.h"

namespace {

// A frictionless truck on a long road, turned to drive toward world -z, with one loose crate on
// its bed and one belt.
std::string TruckJson(float kamyonSpeed) {
    // Heights fit together without gaps: the road's top is at 0, the truck's box reaches from 0 to
    // 1 and the crate from 1.0 to 1.6. Change one and the others must follow, or the load starts
    // off the bed or inside it.
    return R"({ "name": "Level", "transform": { "euler": [0, 180, 0] },
  "components": [ { "type": "LevelTruck", "truck": {"ref": "Truck", "component": "Rigidbody"},
      "ropesHolder": {"ref": "Ropes"}, "bucklesHolder": {"ref": "Buckles"}, "objectsHolder": {"ref": "Objects"},
      "kamyonSpeed": )" +
           std::to_string(kamyonSpeed) + R"( } ],
  "children": [
    { "name": "Road", "transform": { "position": [0, -0.5, 0] },
      "components": [ { "type": "BoxCollider", "size": [40, 1, 600] } ] },
    { "name": "Truck", "transform": { "position": [0, 0.5, 0] },
      "components": [ { "type": "Rigidbody", "isKinematic": true, "mass": 1000, "angularDrag": 5 },
                      { "type": "BoxCollider", "size": [2, 1, 4], "friction": 0 } ] },
    { "name": "Ropes", "children": [ )" +
           leveltest::BeltJson("Belt1", -0.8, 0) + R"( ] },
    { "name": "Buckles", "children": [ )" +
           leveltest::BuckleJson("Buckle1", 0.8, 0) + R"( ] },
    { "name": "Objects", "children": [ { "name": "Crate", "tag": "Objects", "transform": { "position": [0, 1.3, 0] },
        "components": [ { "type": "Rigidbody", "isKinematic": true, "mass": 20 },
                        { "type": "BoxCollider", "size": [0.6, 0.6, 0.6] } ] } ] } ] })";
}

// Fixture for a truck with a kamyonSpeed of 6000. Both roads are in place before the level is
// built, the truck's hidden and the car's shown, so that the switch made at the level's start can
// be seen. Tests begin after one frame, before Go.
struct TruckTest : ::testing::Test {
    leveltest::LevelWorld w;
    LevelTruck* level = nullptr;
    eng::Text* label = nullptr;
    eng::SceneObject* truckRoad = nullptr;
    eng::SceneObject* carRoad = nullptr;

    void SetUp() override {
        truckRoad = &w.t->CreateObject("TruckRoad");
        truckRoad->SetActive(false);
        carRoad = &w.t->CreateObject("CarRoad");
        w.gm->environements = {truckRoad, carRoad};
        eng::SceneObject* root = w.Build(TruckJson(6000));
        ASSERT_NE(root, nullptr);
        level = root->GetComponent<LevelTruck>();
        label = w.panel->countDownText.get();
        w.t.Frame();
    }
    eng::Physics& physics() { return eng::Physics::Of(w.t.app()); }
    eng::Rigidbody& truck() { return *level->truck; }
    /// Run until the brake has parked the truck (bounded: a brake that never ends fails here).
    bool RunUntilParked() {
        // The truck is kinematic before Go as well, so this is of use only after Go; earlier it
        // returns true at once. When 60 s pass it returns false.
        return w.t.RunUntil([&] { return truck().isKinematic; }, 60);
    }
};

TEST_F(TruckTest, StartShowsTheTruckRoadAndCollectsTheLoadAndBelts) {
    EXPECT_EQ(w.gm->gameState, GameState::play);
    EXPECT_TRUE(truckRoad->activeSelf());
    EXPECT_FALSE(carRoad->activeSelf());
    ASSERT_EQ(level->objects.size(), 1u);
    EXPECT_EQ(level->objects[0]->name, "Crate");
    ASSERT_EQ(level->belts.size(), 1u);
    ASSERT_EQ(level->Belts().size(), 1u);
    EXPECT_EQ(level->Belts()[0], level->belts[0].get());
    EXPECT_EQ(level->countDownText.get(), label);
    EXPECT_TRUE(truck().isKinematic);
}

TEST_F(TruckTest, GoCountsFiveToOneLeansGravityForOneSecondAndWinsAtFive) {
    w.Go();
    EXPECT_EQ(w.gm->gameState, GameState::countdown);
    EXPECT_TRUE(label->object().activeSelf());
    EXPECT_EQ(label->text, "5");
    // The lean points to +z, against the drive toward -z, so it pulls the load toward the truck's
    // rear while it sets off.
    EXPECT_NEAR(physics().gravity.z, 2.5f, 1e-6f);
    EXPECT_NEAR(physics().gravity.y, -9.81f, 1e-6f);
    EXPECT_FALSE(truck().isKinematic);
    EXPECT_FALSE(level->objects[0]->GetComponent<eng::Rigidbody>()->isKinematic);
    // Belts and buckles ride on the truck; the load stays a free body outside it.
    EXPECT_NE(level->transform().Find("Truck/Ropes/Belt1"), nullptr);
    EXPECT_NE(level->transform().Find("Truck/Buckles/Buckle1"), nullptr);
    EXPECT_NE(level->transform().Find("Objects/Crate"), nullptr);
    w.player.RunToClock(0.95);
    EXPECT_NEAR(physics().gravity.z, 2.5f, 1e-6f);
    const char* texts[] = {"4", "3", "2", "1"};
    // At t = 1 + i the label shows 4 - i: "4" at 1 s down to "1" at 4 s. Gravity is checked each
    // time, so it must stay upright once the first second is over.
    for (int i = 0; i < 4; ++i) {
        w.player.RunToClock(1.0 + i);
        EXPECT_EQ(label->text, texts[i]) << "at t = " << 1 + i;
        EXPECT_NEAR(label->transform().localScale.x, 1.0f, 0.1f);
        EXPECT_NEAR(physics().gravity.z, 0, 1e-6f);
    }
    w.player.RunToClock(4.95);
    EXPECT_EQ(w.gm->gameState, GameState::countdown);
    w.player.RunToClock(5.0);
    EXPECT_FALSE(label->object().activeSelf());
    EXPECT_EQ(w.gm->gameState, GameState::pause);
}

TEST_F(TruckTest, TheForcePushesAlongTheTrucksForwardOnlyForFiveSeconds) {
    w.Go();
    w.player.RunToClock(1.0);
    const float v1 = truck().velocity().z;
    EXPECT_LT(v1, -1.0f) << "the truck faces world -z and is pushed that way";
    w.player.RunToClock(4.9);
    const float v49 = truck().velocity().z;
    // Speeds along -z are negative, so a lower value means a faster truck: it must gain more than
    // 5 units/s between 1 s and 4.9 s.
    EXPECT_LT(v49, v1 - 5.0f);
    EXPECT_NEAR(truck().velocity().x, 0, 0.05f);
    EXPECT_GT(level->driveWindowEnd(), 0);
    w.player.RunToClock(5.02);
    // Past the window nothing pushes any more: the speed stops growing.
    const float v502 = truck().velocity().z;
    w.player.RunToClock(5.08);
    // Still being pushed, the truck would go further below v502; a rise is allowed, since the
    // brake works that way.
    EXPECT_GE(truck().velocity().z, v502 - 0.01f);
}

TEST_F(TruckTest, TheBrakeRaisesTheSpeedByHalfAUnitEveryTenthOfASecond) {
    w.Go();
    w.player.RunToClock(5.0);
    ASSERT_TRUE(level->braking());
    // The brake's first step sets the speed it read at t = 5, then each step 0.5 more.
    w.player.RunToClock(5.1);
    const float first = truck().velocity().z;
    w.player.RunToClock(5.2);
    // From 5.1 s to 5.2 s is one brake step and to 5.6 s five, so 5 * 0.5 = 2.5. A speed toward -z
    // is negative, so adding slows the truck: -20 becomes -19.5.
    EXPECT_NEAR(truck().velocity().z, first + 0.5f, 0.02f);
    w.player.RunToClock(5.6);
    EXPECT_NEAR(truck().velocity().z, first + 2.5f, 0.02f);
    ASSERT_TRUE(RunUntilParked());
    EXPECT_FALSE(level->braking());
    const eng::Vec3 parked = truck().transform().position();
    for (int i = 0; i < 30; ++i) w.t.Frame();
    EXPECT_NEAR((truck().transform().position() - parked).Length(), 0, 1e-4f);
}

// The loss ends the game at once, yet the routine runs on, because the gravity reset at 1 s and
// the brake at 5 s both hang on it.
TEST_F(TruckTest, ALossInTheFirstSecondLeavesGravityLeaningUntilOneSecondAndStillBrakesToAStop) {
    w.Go();
    w.player.RunToClock(0.3);
    w.gm->GameOver();
    EXPECT_FALSE(label->object().activeSelf());
    EXPECT_EQ(w.gm->gameState, GameState::pause);
    w.player.RunToClock(0.95);
    EXPECT_NEAR(physics().gravity.z, 2.5f, 1e-6f) << "the loss does not stop the routine early";
    w.player.RunToClock(1.0);
    EXPECT_NEAR(physics().gravity.z, 0, 1e-6f);
    w.player.RunToClock(5.0);
    EXPECT_EQ(w.gm->gameState, GameState::pause);
    EXPECT_TRUE(RunUntilParked()) << "a lost truck brakes and parks too";
}

TEST(TruckBrake, AlwaysEndsKinematicWhateverTheSpeedAtTheEnd) {
    // Won or lost, fast or slow, or already rolling backward (toward +z) when the countdown ends.
    struct Case {
        const char* name;
        float kamyonSpeed;
        bool lose;
        float pushBackAt5;  // a z velocity forced just before the countdown ends (0: none)
    };
    const Case cases[] = {{"won", 6000, false, 0},
                          {"lost", 6000, true, 0},
                          {"no drive force", 0, false, 0},
                          {"rolling toward +z", 6000, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that no leaned gravity, game state or parked truck carries
        // over.
        leveltest::LevelWorld w;
        eng::SceneObject* root = w.Build(TruckJson(c.kamyonSpeed));
        ASSERT_NE(root, nullptr);
        auto* level = root->GetComponent<LevelTruck>();
        w.t.Frame();
        w.Go();
        if (c.lose) w.gm->GameOver();
        // The push is set 0.02 s before the end, which leaves the drive force too little time to
        // turn the truck back toward -z before the brake looks at its speed.
        w.player.RunToClock(4.98);
        if (c.pushBackAt5 != 0) level->truck->SetVelocity({0, 0, c.pushBackAt5});
        w.player.RunToClock(5.0);
        // The brake only adds speed toward +z, so a truck already moving that way would never slow
        // to zero; it must be parked at once instead.
        if (c.pushBackAt5 != 0) {
            EXPECT_TRUE(level->truck->isKinematic) << "a truck moving toward +z stops at once";
        }
        EXPECT_TRUE(w.t.RunUntil([&] { return level->truck->isKinematic; }, 60));
        EXPECT_EQ(w.gm->gameState, GameState::pause);
    }
}

// Destroyed at 0.5 s, the level never reaches its own reset at 1 s. Gravity belongs to the app's
// physics and outlives the level, so it must be put back as the level goes. After the destruction,
// level and truck() must not be used.
TEST_F(TruckTest, ALevelDestroyedWhileTheTruckPullsAwayHandsOnNormalGravity) {
    w.Go();
    w.player.RunToClock(0.5);
    ASSERT_NEAR(physics().gravity.z, 2.5f, 1e-6f);
    w.t->Destroy(&level->object());
    w.t.Frame();
    EXPECT_NEAR(physics().gravity.z, 0, 1e-6f);
    EXPECT_NEAR(physics().gravity.y, -9.81f, 1e-6f);
}

// The JSON gives no truck and no holders, so drive, brake and reparenting have nothing to act on,
// while the countdown must still run to the win. The 6 s limit leaves one second over the five.
TEST(TruckEmpty, ALevelWithoutTruckOrHoldersCountsDownAndWins) {
    leveltest::LevelWorld w;
    eng::SceneObject* root =
        w.Build(R"({ "name": "Level", "components": [ { "type": "LevelTruck", "kamyonSpeed": 100 } ] })");
    ASSERT_NE(root, nullptr);
    auto* level = root->GetComponent<LevelTruck>();
    w.t.Frame();
    EXPECT_TRUE(level->objects.empty());
    EXPECT_TRUE(level->Belts().empty());
    level->OnGoButtonPressed();
    EXPECT_TRUE(w.t.RunUntil([&] { return w.gm->gameState == GameState::pause; }, 6));
}

}  // namespace
