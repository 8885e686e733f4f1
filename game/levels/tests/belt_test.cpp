// Belt ends driven the way a player does: pointer presses reach the end through the camera ray.
#include <gtest/gtest.h>

#include "game/levels/Belt.h"
#include "game/levels/Belt_Car.h"
#include "game/levels/Belt_Truck.h"
#include "game/levels/Buckle.h"
#include "game/levels/tests/LevelWorld.h"

using leveltest::BeltJson;
using leveltest::BuckleJson;

namespace {

struct BeltTest : ::testing::Test {
    leveltest::LevelWorld w;
    eng::SceneObject* root = nullptr;
    Belt_Car* a = nullptr;
    Belt_Car* b = nullptr;
    Buckle* b1 = nullptr;
    Buckle* b2 = nullptr;

    void SetUp() override {
        root = w.Build(R"({ "name": "Level", "children": [
            { "name": "Ropes", "children": [ )" +
                       BeltJson("BeltA", -1.2f) + "," + BeltJson("BeltB", 0.6f) + R"( ] },
            { "name": "Buckles", "children": [ )" +
                       BuckleJson("B1", 0) + "," + BuckleJson("B2", 1.6f) + R"( ] } ] })");
        ASSERT_NE(root, nullptr);
        a = root->transform().Find("Ropes/BeltA/End")->object().GetComponent<Belt_Car>();
        b = root->transform().Find("Ropes/BeltB/End")->object().GetComponent<Belt_Car>();
        b1 = root->transform().Find("Buckles/B1")->object().GetComponent<Buckle>();
        b2 = root->transform().Find("Buckles/B2")->object().GetComponent<Buckle>();
        w.t.Frames(2);
    }
    eng::Vec2 At(eng::Component* c) const { return w.ScreenOf(c->object()); }
    eng::Vec2 At(eng::SceneObject* o) const { return w.ScreenOf(*o); }
    eng::SceneObject& Col(Belt_Car* e) const { return *e->gorunmezCol; }
};

TEST_F(BeltTest, DropOnBuckleFastensSnapsAndShowsGo) {
    eng::Vec3 rest = a->transform().position();
    w.Drag(At(a), At(b1));
    EXPECT_TRUE(a->isConnected);
    EXPECT_EQ(a->connectedBuckle.get(), b1);
    EXPECT_TRUE(b1->isFull);
    EXPECT_TRUE(Col(a).activeSelf());
    EXPECT_TRUE(w.panel->goButton->activeSelf());
    w.t.RunSeconds(0.1);
    EXPECT_NEAR((a->transform().position() - b1->transform().position()).Length(), 0, 1e-4f);
    EXPECT_TRUE(w.t->log.Contains("Haptic: medium"));
    (void)rest;
}

TEST_F(BeltTest, DragPlaneIsOneUnitNearerAndThirtyPixelsAboveTheFinger) {
    float restDepth = w.cam->WorldToScreenPoint(a->transform().position()).z;
    eng::Vec2 finger = At(a) + eng::Vec2{-80, -50};
    w.Drag(At(a), finger, 6, false);
    eng::Vec3 s = w.cam->WorldToScreenPoint(a->transform().position());
    EXPECT_NEAR(s.z, restDepth - 1, 1e-3f);
    EXPECT_NEAR(s.x, finger.x, 0.05f);
    EXPECT_NEAR(s.y, finger.y + 30, 0.05f);
    EXPECT_TRUE(a->isHeld);
    w.Release(finger);
}

TEST_F(BeltTest, ReleaseOverNothingSlidesBackInAFifthOfASecond) {
    eng::Vec3 rest = a->transform().position();
    w.Drag(At(a), At(a) + eng::Vec2{0, -150});
    EXPECT_FALSE(a->isConnected);
    EXPECT_FALSE(Col(a).activeSelf());
    w.t.RunSeconds(0.1);
    EXPECT_GT((a->transform().position() - rest).Length(), 1e-3f);  // still on its way
    w.t.RunSeconds(0.12);
    EXPECT_NEAR((a->transform().position() - rest).Length(), 0, 1e-4f);
    EXPECT_FALSE(w.panel->goButton->activeSelf());
}

TEST_F(BeltTest, PressingAFastenedEndFreesTheBuckleButItStaysBarredUntilTheTriggerLeaves) {
    w.Drag(At(a), At(b1));
    w.t.RunSeconds(0.2);
    // Press and hold right on the buckle: freed at once, but not reservable again.
    auto hit = w.input->RaycastAll(At(b1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->transform().parent(), &a->transform()) << hit->object->Path();
    w.input->SetPointer(true, At(b1));
    w.t.Frames(3);
    EXPECT_FALSE(a->isConnected);
    EXPECT_FALSE(b1->isFull);
    EXPECT_FALSE(Col(a).activeSelf());
    EXPECT_EQ(a->oldConnectedBuckle.get(), b1);
    EXPECT_FALSE(a->connectedBuckle);
    w.Release(At(b1));
    EXPECT_FALSE(a->isConnected);  // released with no reservation: back to rest
    w.t.RunSeconds(0.3);
    // Back at rest the trigger has left B1, so now it can be taken again.
    EXPECT_FALSE(a->oldConnectedBuckle);
    w.Drag(At(a), At(b1));
    EXPECT_TRUE(a->isConnected);
    EXPECT_EQ(a->connectedBuckle.get(), b1);
}

TEST_F(BeltTest, TwoEndsNeverHoldOneBuckle) {
    w.Drag(At(a), At(b1));
    w.t.RunSeconds(0.2);
    w.Drag(At(b), At(b1) + eng::Vec2{0, 0});
    EXPECT_EQ(a->connectedBuckle.get(), b1);
    EXPECT_FALSE(b->isConnected);
    EXPECT_FALSE(b->connectedBuckle);
    EXPECT_TRUE(b1->isFull);
}

TEST_F(BeltTest, ReleaseAfterSlidingOffTheReservedBuckleStillSnapsIntoIt) {
    // Off the buckle for the ray (0.2 to the side of a 0.25 box), still inside its trigger.
    eng::Vec3 side = w.cam->WorldToScreenPoint(b1->transform().position() + eng::Vec3{0.2f, 0, 0});
    eng::Vec2 off{side.x, side.y};
    ASSERT_FALSE(w.input->RaycastAll(off) && w.input->RaycastAll(off)->object == &b1->object());
    w.Drag(At(a), At(b1), 10, false);
    w.Drag(At(b1), off, 4, false);  // pointer keeps the same press: slides off, nothing else hit
    w.Release(off);
    EXPECT_TRUE(a->isConnected);
    EXPECT_EQ(a->connectedBuckle.get(), b1);
    w.t.RunSeconds(0.1);
    EXPECT_NEAR((a->transform().position() - b1->transform().position()).Length(), 0, 1e-4f);
}

TEST_F(BeltTest, ReservationMovesToTheNextFreeBuckleHit) {
    w.Drag(At(b), At(b1), 10, false);
    EXPECT_TRUE(b1->isFull);
    w.Drag(At(b1), At(b2), 10, false);
    EXPECT_FALSE(b1->isFull);
    EXPECT_TRUE(b2->isFull);
    w.Release(At(b2));
    EXPECT_EQ(b->connectedBuckle.get(), b2);
}

TEST_F(BeltTest, PointerOutsidePlayIsIgnored) {
    for (GameState s : {GameState::countdown, GameState::pause}) {
        w.gm->gameState = s;
        eng::Vec3 rest = a->transform().position();
        w.Drag(At(a), At(b1));
        EXPECT_FALSE(a->isHeld);
        EXPECT_FALSE(a->isConnected);
        EXPECT_FALSE(b1->isFull);
        EXPECT_NEAR((a->transform().position() - rest).Length(), 0, 1e-5f);
    }
}

TEST_F(BeltTest, BeltsFreezeWhenGoIsPressedMidDrag) {
    w.Drag(At(a), At(b1), 10, false);
    EXPECT_TRUE(b1->isFull);
    w.gm->gameState = GameState::countdown;
    eng::Vec3 p = a->transform().position();
    w.Drag(At(b1), At(b2), 6, false);
    EXPECT_NEAR((a->transform().position() - p).Length(), 0, 1e-5f);
    EXPECT_FALSE(b2->isFull);
    w.Release(At(b2));
    EXPECT_TRUE(a->isHeld);  // the release was ignored too
    EXPECT_FALSE(a->isConnected);
}

TEST_F(BeltTest, GoButtonStaysAfterUnfastening) {
    w.Drag(At(a), At(b1));
    w.t.RunSeconds(0.2);
    w.Drag(At(b1), At(a) + eng::Vec2{0, -200});
    w.t.RunSeconds(0.3);
    EXPECT_FALSE(a->isConnected);
    EXPECT_FALSE(b1->isFull);
    EXPECT_TRUE(w.panel->goButton->activeSelf());
}

TEST_F(BeltTest, HeldEndTurnsSabitAndTheInvisibleColliderTowardIt) {
    w.Drag(At(a), At(b2), 10, false);
    eng::Vec3 end = a->transform().position();
    eng::Vec3 s = a->Sabit->transform().position();
    eng::Vec3 wantS = (eng::Vec3{s.x, end.y, s.z + 1} - s).Normalized();
    EXPECT_NEAR((a->Sabit->transform().forward() - wantS).Length(), 0, 1e-3f);
    eng::Vec3 g = a->gorunmezCol->transform().position();
    eng::Vec3 wantG = (eng::Vec3{end.x, end.y, end.z + 6} - g).Normalized();
    EXPECT_NEAR((a->gorunmezCol->transform().forward() - wantG).Length(), 0, 1e-3f);
    w.Release(At(b2));
}

// ---- appearance ----

struct BeltLook : BeltTest {
    Belt* belt() const { return root->transform().Find("Ropes/BeltA")->object().GetComponent<Belt>(); }
};

TEST_F(BeltLook, RopeScaleTable) {
    Belt* bt = belt();
    const eng::Vec3 flat{1.71f, 1.71f, 0.42f};
    for (int i = 0; i < 7; ++i) {
        for (auto& r : bt->ropes) r->transform().localScale = eng::Vec3::One();
        bt->ChangeRope(i);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(bt->ropes[k]->activeSelf(), k == i) << i << " " << k;
        bool wide = i == 0 || i >= 5;
        eng::Vec3 s = bt->ropes[i]->transform().localScale;
        EXPECT_NEAR((s - (wide ? flat : eng::Vec3::One())).Length(), 0, 1e-6f) << "rope " << i;
    }
}

TEST_F(BeltLook, ReelZeroHidesTheReelAndOthersPickTheirPicture) {
    Belt* bt = belt();
    bt->ChangeReels(0);
    EXPECT_FALSE(bt->reel->object().activeSelf());
    bt->ChangeReels(1);
    EXPECT_TRUE(bt->reel->object().activeSelf());
    EXPECT_EQ(bt->reel->sprite.path(), "pictures/reel_1.png");
    bt->ChangeReels(2);
    EXPECT_EQ(bt->reel->sprite.path(), "pictures/reel_2.png");
    bt->ChangeReels(7);  // past the list: logged, nothing breaks
    EXPECT_TRUE(w.t->log.Contains("Belt BeltA: no reel picture 7"));
}

TEST_F(BeltLook, DisablingAndEnablingReappliesTheStoredSkins) {
    Belt* bt = belt();
    w.dm->playerData.ropeIndex = 3;
    w.dm->playerData.reelIndex = 2;
    bt->ChangeRope(1);
    bt->ChangeReels(0);
    bt->object().SetActive(false);
    bt->object().SetActive(true);
    EXPECT_TRUE(bt->ropes[3]->activeSelf());
    EXPECT_FALSE(bt->ropes[1]->activeSelf());
    EXPECT_TRUE(bt->reel->object().activeSelf());
    EXPECT_EQ(bt->reel->sprite.path(), "pictures/reel_2.png");
}

// ---- truck ends ----

TEST(BeltTruck, DragDepthFollowsTheEndAndFasteningShowsTheHintBelowLevelFour) {
    for (int level : {1, 3, 4, 9}) {
        leveltest::LevelWorld w;
        eng::SceneObject& hand = w.t->CreateObject("Hand");
        w.panel->goButtonHand = &hand;
        hand.SetActive(level >= 4);
        w.dm->playerData.level = level;
        std::string belt = BeltJson("BeltT", -1.0f, 0, "");
        belt.replace(belt.find("Belt_Car"), 8, "Belt_Truck");
        eng::SceneObject* root =
            w.Build(R"({ "name": "Level", "children": [ )" + belt + "," + BuckleJson("B1", 0.4f) + "] }");
        w.t.Frames(2);
        auto* end = root->transform().Find("BeltT/End")->object().GetComponent<Belt_Truck>();
        auto* buckle = root->transform().Find("B1")->object().GetComponent<Buckle>();
        float depth = w.cam->WorldToScreenPoint(end->transform().position()).z;
        w.Drag(w.ScreenOf(end->object()), w.ScreenOf(buckle->object()) + eng::Vec2{0, 1}, 8, false);
        // Each report keeps the end's current depth (no offset), so it stays at its rest depth.
        EXPECT_NEAR(w.cam->WorldToScreenPoint(end->transform().position()).z, depth, 0.02f);
        w.Release(w.ScreenOf(buckle->object()));
        EXPECT_TRUE(end->isConnected) << level;
        EXPECT_EQ(hand.activeSelf(), level < 4) << level;
        w.t.RunSeconds(0.15);
        eng::Vec3 g = end->gorunmezCol->transform().position();
        eng::Vec3 want = (end->transform().position() - g).Normalized();
        EXPECT_NEAR((end->gorunmezCol->transform().forward() - want).Length(), 0, 1e-3f) << level;
    }
}

}  // namespace
