// Belt ends driven the way a player does: pointer presses reach the end through the camera ray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/input/EventPump.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "game/levels/Belt.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/Belt_Car.h"
#include "game/levels/Belt_Truck.h"
#include "game/levels/Buckle.h"
#include "game/levels/tests/LevelWorld.h"

using leveltest::BeltJson;
using leveltest::BuckleJson;

namespace {

// Each BeltTest case gets a newly built level with two belt ends and two buckles. The tests move
// ends only through the pointer helpers and then read flags and positions straight off the
// components. The raw pointers below belong to the world in w, so they are good only while w lives
// and nothing destroys those objects. GoogleTest makes a new fixture per test, so a case may leave
// an end held or the game paused without affecting the next.
struct BeltTest : ::testing::Test {
    leveltest::LevelWorld w;
    eng::SceneObject* root = nullptr;
    Belt_Car* a = nullptr;
    Belt_Car* b = nullptr;
    Buckle* b1 = nullptr;
    Buckle* b2 = nullptr;

    void SetUp() override {
        root = w.Build(leveltest::TwoBeltLevel(BuckleJson("B1", 0), BuckleJson("B2", 1.6f)));
        ASSERT_NE(root, nullptr);
        a = root->transform().Find("Ropes/BeltA/End")->object().GetComponent<Belt_Car>();
        b = root->transform().Find("Ropes/BeltB/End")->object().GetComponent<Belt_Car>();
        b1 = root->transform().Find("Buckles/B1")->object().GetComponent<Buckle>();
        b2 = root->transform().Find("Buckles/B2")->object().GetComponent<Buckle>();
        // Rest positions are measured by the tests after these two frames, not straight after the
        // build.
        w.t.Frames(2);
    }
    // Gives the position at the moment of the call, so a target such as At(a) follows the end as
    // it moves. Arguments to Drag are worked out before the drag begins.
    eng::Vec2 At(eng::Component* c) const { return w.ScreenOf(c->object()); }
    eng::Vec2 At(eng::SceneObject* o) const { return w.ScreenOf(*o); }
    eng::SceneObject& Col(Belt_Car* e) const { return *e->gorunmezCol; }
};

// The connection flags, the collider and the go button are checked straight after the release,
// before any more time runs. The end's position is checked later because the snap onto the buckle
// may take up to 0.1 seconds.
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
    // The depth has to be read before the press, since the drag itself brings the end nearer.
    float restDepth = w.cam->WorldToScreenPoint(a->transform().position()).z;
    // With the finger 80 pixels left of and 50 below the starting point, the held end should
    // appear 80 left and 20 below it: -50 plus the 30 pixel lift. Screen y grows upward here.
    eng::Vec2 finger = At(a) + eng::Vec2{-80, -50};
    // The final false keeps the pointer down after the last step, so the held position can be
    // measured before Release.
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
    // The two waits add up to 0.22 seconds, just past the 0.2 second slide, while the first check
    // at 0.1 seconds falls about halfway.
    w.t.RunSeconds(0.12);
    EXPECT_NEAR((a->transform().position() - rest).Length(), 0, 1e-4f);
    EXPECT_FALSE(w.panel->goButton->activeSelf());
}

TEST_F(BeltTest, PressingAFastenedEndFreesTheBuckleButItStaysBarredUntilTheTriggerLeaves) {
    w.Drag(At(a), At(b1));
    w.t.RunSeconds(0.2);
    // Press and hold right on the buckle: freed at once, but not reservable again.
    auto hit = w.input->RaycastAll(At(b1));
    // The end and the buckle now share one place, so the ray must meet a child of the end first.
    // If the buckle were in front, the press below would never pick the end up.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->transform().parent(), &a->transform()) << hit->object->Path();
    w.input->SetPointer(true, At(b1));
    // The pointer stays still over B1 for three frames. That is long enough for the end to take
    // the buckle again if it were not barred.
    w.t.Frames(3);
    EXPECT_FALSE(a->isConnected);
    EXPECT_FALSE(b1->isFull);
    EXPECT_FALSE(Col(a).activeSelf());
    // The freed buckle is remembered apart from the current one: oldConnectedBuckle bars B1 while
    // connectedBuckle is already empty.
    EXPECT_EQ(a->oldConnectedBuckle.get(), b1);
    EXPECT_FALSE(a->connectedBuckle);
    w.Release(At(b1));
    EXPECT_FALSE(a->isConnected);  // released with no reservation: back to rest
    // The 0.2 second slide home fits in this wait, and the trigger must leave B1 on the way for
    // the bar to lift.
    w.t.RunSeconds(0.3);
    // Back at rest the trigger has left B1, so now it can be taken again.
    EXPECT_FALSE(a->oldConnectedBuckle);
    w.Drag(At(a), At(b1));
    EXPECT_TRUE(a->isConnected);
    EXPECT_EQ(a->connectedBuckle.get(), b1);
}

// Two fingers on a phone: the first drags its belt end onto a buckle; the second, landing on the
// other end and moving to the other buckle at the same time, moves nothing.
TEST_F(BeltTest, FirstFingerFastensASecondFingerNeverDragsAnotherEnd) {
    // Raw SDL finger events go through the real event pump here, because the single-pointer
    // helpers cannot express two touches at once.
    eng::EventPump pump(w.t.app());
    const eng::Screen& screen = w.t->Service<eng::Screen>();
    auto finger = [&](Uint32 type, long long id, eng::Vec2 p) {
        SDL_Event e{};
        e.type = type;
        // Both fingers share one touch device, so the finger id alone tells them apart.
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / static_cast<float>(screen.width);
        // SDL gives touch positions as fractions from the top left, while the test's pixels count
        // up from the bottom. A point a quarter of the way up the screen therefore becomes y =
        // 0.75.
        e.tfinger.y = 1 - p.y / static_cast<float>(screen.height);
        pump.HandleEvent(e);
    };
    const eng::Vec3 bRest = b->transform().position();
    finger(SDL_FINGERDOWN, 1, At(a));
    // A frame passes between the two presses, so the first finger is clearly first and both do not
    // arrive in the same input step.
    w.t.Frame();
    finger(SDL_FINGERDOWN, 2, At(b));
    w.t.Frame();
    for (int i = 1; i <= 12; ++i) {
        float u = static_cast<float>(i) / 12;
        // At(a) is read again each frame while the end moves, so the steps are uneven, but at i =
        // 12 the fraction is 1 and the finger is exactly on B1. The second end should not move, so
        // its finger advances by an even twelfth each time.
        finger(SDL_FINGERMOTION, 1, At(a) + (At(b1) - At(a)) * u);
        finger(SDL_FINGERMOTION, 2, At(b) + (At(b2) - At(b)) * u);
        w.t.Frame();
    }
    EXPECT_TRUE(a->isHeld);
    EXPECT_FALSE(b->isHeld);
    // The second finger lifts first and in the same frame as the first. Its release must not be
    // taken for the release of the end being dragged.
    finger(SDL_FINGERUP, 2, At(b2));
    finger(SDL_FINGERUP, 1, At(b1));
    w.t.Frame();
    EXPECT_TRUE(a->isConnected);
    EXPECT_EQ(a->connectedBuckle.get(), b1);
    EXPECT_FALSE(b->isConnected);
    EXPECT_FALSE(b2->isFull);
    EXPECT_NEAR((b->transform().position() - bRest).Length(), 0, 1e-4f);
}

// The second end is dropped where the first already sits. Both sides are checked: the holder keeps
// its buckle, and the refused end is left with no reference to it.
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
    // Guards the premise of the test. The offset of 0.2 is beyond the box's half width of 0.125,
    // so the ray should miss; if it still hit the buckle, the drop below would prove nothing about
    // keeping a reservation.
    ASSERT_FALSE(w.input->RaycastAll(off) && w.input->RaycastAll(off)->object == &b1->object());
    w.Drag(At(a), At(b1), 10, false);
    w.Drag(At(b1), off, 4, false);  // pointer keeps the same press: slides off, nothing else hit
    w.Release(off);
    EXPECT_TRUE(a->isConnected);
    EXPECT_EQ(a->connectedBuckle.get(), b1);
    w.t.RunSeconds(0.1);
    EXPECT_NEAR((a->transform().position() - b1->transform().position()).Length(), 0, 1e-4f);
}

// A held end reserves a buckle before it is dropped, and reserving another gives back the first at
// once. The flags are therefore checked while the pointer is still down, and the connection after
// the release.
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
        // The state is written directly, and nothing puts it back to play between passes; the next
        // pass overwrites it and the fixture ends with the test.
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
    // The state changes while the pointer is down and B1 is reserved, so the rest of the gesture
    // reaches an end that is already held.
    w.gm->gameState = GameState::countdown;
    eng::Vec3 p = a->transform().position();
    w.Drag(At(b1), At(b2), 6, false);
    EXPECT_NEAR((a->transform().position() - p).Length(), 0, 1e-5f);
    EXPECT_FALSE(b2->isFull);
    w.Release(At(b2));
    // Since the release goes unseen, the end stays held and its reservation does not become a
    // connection.
    EXPECT_TRUE(a->isHeld);  // the release was ignored too
    EXPECT_FALSE(a->isConnected);
}

TEST_F(BeltTest, GoButtonStaysAfterUnfastening) {
    w.Drag(At(a), At(b1));
    w.t.RunSeconds(0.2);
    // After the snap the end lies on B1, so At(a) is the buckle's own position and the drop point
    // is 200 pixels below it, away from both buckles.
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
    // The aim point shares Sabit's x, so it pitches up and down but never turns sideways. With the
    // end 0.5 below, the direction is (0, -0.5, 1), or about (0, -0.45, 0.89) once normalized.
    eng::Vec3 wantS = (eng::Vec3{s.x, end.y, s.z + 1} - s).Normalized();
    EXPECT_NEAR((a->Sabit->transform().forward() - wantS).Length(), 0, 1e-3f);
    eng::Vec3 g = a->gorunmezCol->transform().position();
    // This one aims at a point 6 units beyond the end in z, so it turns in both axes, though only
    // slightly for a small move of the end.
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
        // Every variant goes back to scale one first, so the scale read below comes from this
        // ChangeRope call and not from an earlier pass.
        for (auto& r : bt->ropes) r->transform().localScale = eng::Vec3::One();
        bt->ChangeRope(i);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(bt->ropes[k]->activeSelf(), k == i) << i << " " << k;
        // Variants 0, 5 and 6 are the flattened ones; 1 to 4 must come out at scale one.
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
}

TEST_F(BeltLook, BadStoredSkinsFallBackToRopeZeroAndNoReelWithOneWarning) {
    // A damaged save or a store list longer than a belt's variants: every belt of the level still
    // shows its strap, and the log says so once, not once a belt.
    const eng::Vec3 flat{1.71f, 1.71f, 0.42f};
    // Rope 7 is the first index past the seven variants, and the others cover negatives and
    // extreme values. No number repeats within a column, which matters because the log builds up
    // over the cases and each message is counted by its number.
    struct Case {
        int rope, reel;
    } cases[] = {{7, 3}, {-1, -1}, {1000000, 1000000}, {std::numeric_limits<int>::min(), 7}};
    Belt* other = root->transform().Find("Ropes/BeltB")->object().GetComponent<Belt>();
    for (Case c : cases) {
        SCOPED_TRACE(c.rope);
        // The stored values must be in place before the belts are switched on again, as that is
        // when they are applied.
        w.dm->playerData.ropeIndex = c.rope;
        w.dm->playerData.reelIndex = c.reel;
        for (int pass = 0; pass < 2; ++pass)
            for (Belt* bt : {belt(), other}) {
                // The reel is switched on by hand so that finding it hidden afterwards shows the
                // enable did it, not a state left over from the previous pass.
                bt->reel->object().SetActive(true);
                bt->object().SetActive(false);
                bt->object().SetActive(true);
                for (size_t k = 0; k < bt->ropes.size(); ++k)
                    EXPECT_EQ(bt->ropes[k]->activeSelf(), k == 0) << k;
                EXPECT_NEAR((bt->ropes[0]->transform().localScale - flat).Length(), 0, 1e-6f);
                EXPECT_FALSE(bt->reel->object().activeSelf());
            }
        const std::string rope = "Belt: no rope variant " + std::to_string(c.rope) + "; showing rope 0";
        const std::string reel = "Belt: no reel picture " + std::to_string(c.reel) + "; showing no reel";
        // Two belts enabled in two passes make four attempts with the same bad value, yet one line
        // is allowed.
        EXPECT_EQ(w.t->log.Count(rope), 1);
        EXPECT_EQ(w.t->log.Count(reel), 1);
    }
}

TEST_F(BeltLook, DisablingAndEnablingReappliesTheStoredSkins) {
    Belt* bt = belt();
    w.dm->playerData.ropeIndex = 3;
    w.dm->playerData.reelIndex = 2;
    // The belt is first made to show something other than the stored skins, so that re-enabling
    // has a visible effect. Rope 3 and reel 2 coming back also shows that these direct calls leave
    // the stored choice alone.
    bt->ChangeRope(1);
    bt->ChangeReels(0);
    bt->object().SetActive(false);
    bt->object().SetActive(true);
    EXPECT_TRUE(bt->ropes[3]->activeSelf());
    EXPECT_FALSE(bt->ropes[1]->activeSelf());
    EXPECT_TRUE(bt->reel->object().activeSelf());
    EXPECT_EQ(bt->reel->sprite.path(), "pictures/reel_2.png");
}

// ---- the strap ----

// A belt whose rope variants each draw a strap from Sabit to End, the way the belt template sets
// them up; the variant's own scale comes from Belt::ChangeRope.
struct StrapTest : ::testing::Test {
    leveltest::LevelWorld w;
    eng::SceneObject* root = nullptr;
    Belt* belt = nullptr;
    eng::SceneObject* sabit = nullptr;
    eng::SceneObject* end = nullptr;
    // Filled in the order of belt->ropes, so straps[i] sits on rope variant i. An entry dangles
    // once its rope object is destroyed.
    std::vector<BeltStrap*> straps;

    void SetUp() override {
        root = w.Build(R"({ "name": "Level", "children": [ { "name": "Ropes", "children": [ )" +
                       BeltJson("BeltA", -0.6f) + "] } ] }");
        ASSERT_NE(root, nullptr);
        belt = root->transform().Find("Ropes/BeltA")->object().GetComponent<Belt>();
        sabit = &root->transform().Find("Ropes/BeltA/Sabit")->object();
        end = &root->transform().Find("Ropes/BeltA/End")->object();
        for (auto& rope : belt->ropes) {
            BeltStrap& s = rope->AddComponent<BeltStrap>();
            // The two ends and the size are set before any frame runs. Width and thickness are
            // sizes before the variant's scale: at 1.71 the strap comes out 0.12825 by 0.0171.
            s.anchor = sabit;
            s.tip = end;
            s.width = 0.075f;
            s.thickness = 0.01f;
            straps.push_back(&s);
        }
        // Some tests read the rings right after set-up without calling Rebuild, so the straps must
        // have built themselves during these frames.
        w.t.Frames(2);
    }
    BeltStrap& Strap(int i) const { return *straps[static_cast<size_t>(i)]; }
    // The strap's vertices in world space.
    static std::vector<eng::Vec3> World(const BeltStrap& s) {
        std::vector<eng::Vec3> out;
        // Mesh positions are stored in the variant's own scaled space, while rings are compared in
        // world space, so vertices must go through this matrix before the two can be measured
        // together.
        eng::Mat4 m = s.transform().localToWorldMatrix();
        for (eng::Vec3 p : s.strapRenderer()->GetMesh().positions) out.push_back(m.MultiplyPoint3x4(p));
        return out;
    }
    static float Degrees(eng::Vec3 a, eng::Vec3 b) {
        // Rounding can push the dot product of two unit vectors just past 1, and acos would then
        // return NaN, so it is clamped.
        return std::acos(std::clamp(eng::Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)) * eng::kRad2Deg;
    }
};

TEST_F(StrapTest, RunsFromTheAnchorToTheEndAndFollowsADraggedEndEveryFrame) {
    BeltStrap& s = Strap(0);
    ASSERT_GE(s.rings().size(), 5u);
    EXPECT_NEAR((s.rings().front().centre - sabit->transform().position()).Length(), 0, 1e-4f);
    EXPECT_NEAR((s.rings().back().centre - end->transform().position()).Length(), 0, 1e-4f);

    eng::Vec2 from = w.ScreenOf(*end);
    w.input->SetPointer(true, from);
    w.t.Frame();
    for (int i = 1; i <= 6; ++i) {
        // Offsets are counted from the starting point, not from the last frame, so at i = 6 the
        // pointer is 150 pixels left and 120 up.
        w.input->SetPointer(true, from + eng::Vec2{-25.0f * i, 20.0f * i});
        w.t.Frame();
        eng::Vec3 tip = end->transform().position();
        // Both sides are read after the same frame, so the strap has to rebuild after the end has
        // moved. Rebuilding earlier in the frame would leave it one step behind.
        EXPECT_NEAR((s.rings().back().centre - tip).Length(), 0, 1e-4f) << "frame " << i;
        eng::Vec3 lo, hi;
        s.strapRenderer()->WorldBounds(lo, hi);
        EXPECT_TRUE(tip.x > lo.x - 1e-4f && tip.x < hi.x + 1e-4f && tip.y > lo.y - 1e-4f &&
                    tip.y < hi.y + 1e-4f)
            << "the bounds follow the new geometry, frame " << i;
    }
    w.Release(from);
}

TEST_F(StrapTest, FramesNeverFlipHoweverTheStrapRuns) {
    struct Case {
        const char* what;
        eng::Vec3 tip;  // from the anchor
        eng::Vec3 bow;
    };
    const Case cases[] = {
        {"hanging straight down", {0, -1, 0}, {0, 0.12f, 0.18f}},
        {"reversed: straight up", {0, 1, 0}, {0, 0.12f, 0.18f}},
        {"back under the anchor", {0, -0.4f, -0.9f}, {0, 0.12f, 0.18f}},
        {"across, bowed along the strap", {0.8f, 0, 0}, {0.3f, 0, 0}},
        {"a short loop up over the anchor", {0.02f, -0.05f, 0}, {0, 0.3f, 0}},
        {"straight at the camera", {0, 3, -3}, {0, 0.12f, 0.18f}},
    };
    BeltStrap& s = Strap(0);
    eng::Vec3 a = sabit->transform().position();
    for (const Case& c : cases) {
        s.bow = c.bow;
        end->transform().SetPosition(a + c.tip);
        // Rebuild is called directly with no frame in between, so the shape comes from the bow and
        // tip just set and nothing else gets to move the end.
        s.Rebuild();
        // This must be a copy: the second Rebuild below replaces the rings, and the two sets are
        // compared.
        const auto first = s.rings();
        ASSERT_GE(first.size(), 5u) << c.what;
        for (size_t i = 0; i < first.size(); ++i) {
            const BeltStrap::Ring& r = first[i];
            EXPECT_NEAR(r.normal.Length(), 1, 1e-3f) << c.what;
            EXPECT_NEAR(eng::Dot(r.normal, r.tangent), 0, 1e-3f) << c.what;
            EXPECT_NEAR(eng::Dot(r.side, r.tangent), 0, 1e-3f) << c.what;
            if (i > 0) {
                // A flipped frame would show as a jump near 180 degrees between neighbours; 35
                // leaves room for honest bending in the tight loops.
                EXPECT_LT(Degrees(first[i - 1].normal, r.normal), 35) << c.what << " ring " << i;
            }
        }
        // A nudge of the end turns no section round.
        end->transform().SetPosition(a + c.tip + eng::Vec3{0.002f, -0.002f, 0.001f});
        s.Rebuild();
        // The nudge is 0.003 units long and must not change the number of rings, or comparing them
        // index by index would match different places along the strap.
        ASSERT_EQ(s.rings().size(), first.size()) << c.what;
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_LT(Degrees(first[i].normal, s.rings()[i].normal), 10) << c.what << " ring " << i;
    }
}

TEST_F(StrapTest, EveryStyleFacesOutwardSoNothingIsCulledAway) {
    struct Style {
        const char* mesh;
        float twist;
    };
    const Style styles[] = {{"Box", 0},    {"RoundedBox", 0},  {"Cylinder", 0}, {"Capsule", 40},
                            {"Sphere", 0}, {"RoundedBox", 90}, {"Box", 25}};
    BeltStrap& s = Strap(0);
    for (const Style& st : styles) {
        s.mesh = st.mesh;
        s.twist = st.twist;
        s.Rebuild();
        const eng::Mesh& m = s.strapRenderer()->GetMesh();
        ASSERT_GT(m.triangleCount(), 20u) << st.mesh << " " << st.twist;
        std::vector<eng::Vec3> world = World(s);
        // Normals need the inverse transpose because a variant's scale can be uneven, as in (1.71,
        // 1.71, 0.42). The plain matrix would tilt them off the surface.
        eng::Mat4 toWorldNormal = s.transform().localToWorldMatrix().Inverse().Transposed();
        int wrong = 0, outward = 0, inward = 0;
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
            // The cross product of two edges points to the side the winding faces, and its length
            // is twice the triangle's area, so a near-zero length marks a collapsed triangle with
            // no direction to test.
            eng::Vec3 n = eng::Cross(world[i1] - world[i0], world[i2] - world[i0]);
            if (n.Length() < 1e-9f) continue;  // the zero-width seams between links
            // The three vertex normals are summed without normalizing, since only the sign of the
            // dot product is used.
            eng::Vec3 vn = toWorldNormal.MultiplyVector(m.normals[i0] + m.normals[i1] + m.normals[i2]);
            if (eng::Dot(n, vn) <= 0) ++wrong;
        }
        // Away from the centre line, as seen from the middle section.
        const BeltStrap::Ring& r = s.rings()[s.rings().size() / 2];
        for (size_t i = 0; i < world.size(); ++i) {
            // Only vertices in the plane of the middle ring are judged. The 0.2 limit drops parts
            // of the strap that cross the same plane elsewhere, and the lower limit drops points
            // on the centre, which have no outward direction.
            eng::Vec3 d = world[i] - r.centre;
            if (std::fabs(eng::Dot(d, r.tangent)) > 1e-4f || d.Length() > 0.2f || d.Length() < 1e-5f)
                continue;
            (eng::Dot(toWorldNormal.MultiplyVector(m.normals[i]), d) > 0 ? outward : inward)++;
        }
        EXPECT_EQ(wrong, 0) << st.mesh << " " << st.twist << ": triangles wound against their normals";
        EXPECT_EQ(inward, 0) << st.mesh << " " << st.twist;
        // Adding the coordinates tests all three at once, because a NaN or an infinity in one of
        // them makes the sum non-finite.
        for (eng::Vec3 p : world) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z)) << st.mesh;
    }
}

TEST_F(StrapTest, FaceStartsTurnedToTheCamera) {
    BeltStrap& s = Strap(0);
    const BeltStrap::Ring& r = s.rings().front();
    eng::Vec3 view = w.cam->transform().position() - r.centre;
    // A ring can turn only about its tangent, so the part of the view direction along the tangent
    // is removed first. What remains is the best the face could do, and 0.99 allows about 8
    // degrees off it.
    eng::Vec3 across = (view - r.tangent * eng::Dot(view, r.tangent)).Normalized();
    EXPECT_GT(eng::Dot(r.normal, across), 0.99f);
}

TEST_F(StrapTest, TheVariantScaleWidensTheStrapWithoutShearingIt) {
    struct Case {
        int rope;
        const char* mesh;
        float across, through;  // world extents of a cross-section
    };
    // ChangeRope scales variants 0 and 5 up by (1.71, 1.71, 0.42); the others keep scale 1.
    const Case cases[] = {{0, "Box", 0.075f * 1.71f, 0.01f * 1.71f},
                          {1, "Box", 0.075f, 0.01f},
                          {5, "Cylinder", 0.075f * 1.71f, 0.075f * 1.71f},
                          {2, "Cylinder", 0.075f, 0.075f}};
    for (const Case& c : cases) {
        BeltStrap& s = Strap(c.rope);
        s.mesh = c.mesh;
        // ChangeRope shows the variant and sets its scale, and the following frame lets the strap
        // rebuild against that scale before it is measured.
        belt->ChangeRope(c.rope);
        w.t.Frame();
        const BeltStrap::Ring& r = s.rings()[s.rings().size() / 2];
        float side = 0, normal = 0;
        int count = 0;
        for (eng::Vec3 p : World(s)) {
            eng::Vec3 d = p - r.centre;
            if (std::fabs(eng::Dot(d, r.tangent)) > 1e-4f || d.Length() > 0.2f) continue;
            side = std::max(side, std::fabs(eng::Dot(d, r.side)));
            normal = std::max(normal, std::fabs(eng::Dot(d, r.normal)));
            if (std::string(c.mesh) == "Cylinder") {
                // Each vertex must lie at the same radius, 0.064125 on rope 5, even though the
                // variant's z scale is 0.42. Checking the extents alone would miss a squashed
                // section.
                EXPECT_NEAR(d.Length(), c.across / 2, 1e-4f) << "rope " << c.rope << ": round, not squashed";
            }
            ++count;
        }
        // A sheared section would leave the ring's plane and its vertices would be filtered out,
        // so too few of them is itself a failure.
        ASSERT_GT(count, 3) << "rope " << c.rope << ": the section lies square across the strap";
        // The loop kept the greatest distance from the centre, which is half the extent, hence the
        // doubling.
        EXPECT_NEAR(2 * side, c.across, 1e-4f) << "rope " << c.rope;
        EXPECT_NEAR(2 * normal, c.through, 1e-4f) << "rope " << c.rope;
    }
}

TEST_F(StrapTest, OnlyTheShownVariantDrawsAndDestroyingItFreesTheMesh) {
    // Searches the scene afresh on each call and keeps active custom meshes that have triangles,
    // so a renderer left on with an empty mesh does not count as drawing.
    auto drawn = [&] {
        std::vector<eng::MeshRenderer*> out;
        for (eng::MeshRenderer* mr : w.t->FindObjectsOfType<eng::MeshRenderer>())
            if (mr->isActiveAndEnabled() && mr->mesh == eng::MeshPrimitive::Custom &&
                mr->GetMesh().triangleCount() > 0)
                out.push_back(mr);
        return out;
    };
    // The order ends on 6 on purpose: the disabling and destroying below work on the variant that
    // is still shown.
    for (int i : {3, 0, 6}) {
        belt->ChangeRope(i);
        w.t.Frame();
        auto d = drawn();
        ASSERT_EQ(d.size(), 1u) << "rope " << i;
        EXPECT_EQ(&d[0]->object(), belt->ropes[static_cast<size_t>(i)].get()) << "rope " << i;
    }
    Strap(6).SetEnabled(false);
    EXPECT_TRUE(drawn().empty()) << "a disabled strap hides its mesh";
    Strap(6).SetEnabled(true);
    ASSERT_EQ(drawn().size(), 1u);
    // A Ref goes empty when its object is destroyed, which a raw pointer could not report. It has
    // to be taken beforehand, as the strap goes away with the rope.
    eng::Ref<eng::MeshRenderer> mesh = Strap(6).strapRenderer();
    w.t->Destroy(belt->ropes[6].get());
    w.t.Frame();
    EXPECT_FALSE(mesh);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(StrapTest, LiesOverABodyInsteadOfThroughIt) {
    BeltStrap& s = Strap(0);
    // Half the scaled thickness, 0.00855: the centre line must stay this far outside a body for
    // the strap's underside not to sink in.
    const float half = 0.01f * 1.71f / 2;
    // Taken before any body exists, so each body is centred on the path the strap would follow
    // undisturbed.
    eng::Vec3 mid = s.PointAt(0.5f);
    for (const char* shape : {"SphereCollider", "BoxCollider", "CapsuleCollider"}) {
        // One template serves all three shapes. Each reaches 0.15 from the centre, except the
        // capsule along x: half its height is 0.18, which leaves a core reaching 0.18 - 0.15 =
        // 0.03 either way, the source of the clamp below.
        std::string body =
            std::string(R"({ "name": "Body", "layer": "Ignore Raycast", "transform": { "position": [)") +
            std::to_string(mid.x) + "," + std::to_string(mid.y) + "," + std::to_string(mid.z) +
            R"(] }, "components": [ { "type": ")" + shape +
            R"(", "radius": 0.15, "height": 0.36, "direction": 0, "size": [0.3, 0.3, 0.3] } ] })";
        eng::SceneObject* obj = w.Build(body);
        ASSERT_NE(obj, nullptr);
        w.t.Frame();
        const auto& rings = s.rings();
        EXPECT_NEAR((rings.front().centre - sabit->transform().position()).Length(), 0, 1e-4f) << shape;
        EXPECT_NEAR((rings.back().centre - end->transform().position()).Length(), 0, 1e-4f) << shape;
        bool laid = false;
        for (const BeltStrap::Ring& r : rings) {
            eng::Vec3 d = r.centre - mid;
            // Outside the body (a box by its faces, the round ones by their radius).
            float out = std::string(shape) == "BoxCollider"
                            ? std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) - 0.15f
                        : std::string(shape) == "CapsuleCollider"
                            ? (d - eng::Vec3{std::clamp(d.x, -0.03f, 0.03f), 0, 0}).Length() - 0.15f
                            : d.Length() - 0.15f;
            // The centre may come at most 0.001 closer than the half thickness, so the smallest
            // accepted gap is about 0.00755.
            EXPECT_GT(out, half - 1e-3f) << shape;
            // Where it touches, its face lies flat on the body.
            if (out < half + 0.01f && std::string(shape) != "BoxCollider") {
                // For the round shapes the surface direction is the line from the nearest point of
                // the core to the ring: the sphere's centre, or a point on the capsule's short
                // axis.
                eng::Vec3 n = std::string(shape) == "CapsuleCollider"
                                  ? d - eng::Vec3{std::clamp(d.x, -0.03f, 0.03f), 0, 0}
                                  : d;
                // The sign is dropped because either face may lie against the body, and 0.85
                // allows about 32 degrees of tilt.
                EXPECT_GT(std::fabs(eng::Dot(r.normal, n.Normalized())), 0.85f) << shape;
                laid = true;
            }
        }
        // The box takes no part in the contact check above, so laid cannot become true for it.
        if (std::string(shape) != "BoxCollider") {
            EXPECT_TRUE(laid) << shape;
        }
        // The body is removed and a frame run before the next shape, so the strap never drapes
        // over two at once.
        w.t->Destroy(obj);
        w.t.Frame();
    }
    // Without a drape layer it runs straight through.
    s.drapeLayer = "";
    w.Build(R"({ "name": "Body", "layer": "Ignore Raycast", "transform": { "position": [)" +
            std::to_string(mid.x) + "," + std::to_string(mid.y) + "," + std::to_string(mid.z) +
            R"(] }, "components": [ { "type": "SphereCollider", "radius": 0.15 } ] })");
    w.t.Frame();
    float nearest = 1e9f;
    for (const BeltStrap::Ring& r : s.rings()) nearest = std::min(nearest, (r.centre - mid).Length());
    // A ring centre closer than the sphere's radius of 0.15 shows that the strap passes through
    // the body.
    EXPECT_LT(nearest, 0.15f);
}

TEST_F(StrapTest, IsCutOffWhereItEntersTheReelHousingAndTheTongue) {
    BeltStrap& s = Strap(0);
    // The renderers are added after the strap was first built, so it has to notice them on the
    // next frame and shorten itself.
    auto& housing = sabit->AddComponent<eng::MeshRenderer>();
    housing.size = {0.1f, 0.16f, 0.06f};
    auto& tongue = end->AddComponent<eng::MeshRenderer>();
    tongue.size = {0.14f, 0.05f, 0.22f};
    w.t.Frame();
    auto depth = [](const eng::MeshRenderer& box, eng::Vec3 p) {  // 1 on the box's faces, 0 at its centre
        // The point is taken into the box's own space and each axis is divided by its half size;
        // the largest result says how near a face it is. In the housing, 0.16 high, a point 0.04
        // above the centre gives 0.5 and one at 0.08 gives 1.
        eng::Vec3 l = box.transform().InverseTransformPoint(p);
        return std::max({std::fabs(l.x) / (box.size.x / 2), std::fabs(l.y) / (box.size.y / 2),
                         std::fabs(l.z) / (box.size.z / 2)});
    };
    for (const BeltStrap::Ring& r : s.rings()) {
        EXPECT_GT(depth(housing, r.centre), 0.9f);
        EXPECT_GT(depth(tongue, r.centre), 0.9f);
    }
    // With the 0.9 limit above, this pins each end between 0.9 and 1: far enough in to leave no
    // gap at the face, but not deep enough to poke through.
    EXPECT_LT(depth(housing, s.rings().front().centre), 1.0f) << "it starts just inside the housing";
    EXPECT_LT(depth(tongue, s.rings().back().centre), 1.0f) << "and ends just inside the tongue";
}

TEST_F(StrapTest, ChecksAlternateAcrossAndAlongAndStayPutAtTheTongueAsTheStrapIsPulled) {
    BeltStrap& s = Strap(0);
    const eng::Color black{0.08f, 0.08f, 0.08f, 1}, yellow{0.96f, 0.82f, 0, 1};
    s.colors = {black, yellow};
    s.lanes = 2;
    w.t.Frame();
    const eng::Texture* tex = s.strapRenderer()->material.texture.get();
    ASSERT_NE(tex, nullptr);
    auto colourAt = [&](eng::Vec2 uv) {  // nearest texel, wrapping like the GPU
        auto wrap = [](float f, int n) {
            // Subtracting the floor wraps the coordinate, so -0.25 becomes 0.75 and lands on texel
            // 3 of 4. The clamp is needed because rounding can bring a tiny negative value up to
            // exactly 1.
            int i = static_cast<int>(std::floor((f - std::floor(f)) * static_cast<float>(n)));
            return std::clamp(i, 0, n - 1);
        };
        // Row times width plus column gives the texel, and the factor of 4 steps over its four
        // bytes.
        size_t i = (static_cast<size_t>(wrap(uv.y, tex->height())) * static_cast<size_t>(tex->width()) +
                    static_cast<size_t>(wrap(uv.x, tex->width()))) *
                   4;
        return eng::Color{tex->pixels()[i] / 255.0f, tex->pixels()[i + 1] / 255.0f,
                          tex->pixels()[i + 2] / 255.0f, 1};
    };
    // Green separates the two colours clearly: 0.08 for the black and 0.82 for the yellow.
    auto isYellow = [](eng::Color c) { return c.g > 0.5f; };
    // The top face of the section at the tongue: its two long edges sit in different lanes.
    auto topCorners = [&] {
        const BeltStrap::Ring& r = s.rings().back();
        // The vertices kept are near the last ring, in its plane, with normals along the ring's
        // normal and on its upper side. For the flat strap that leaves the two corners of the top
        // face.
        const eng::Mesh& m = s.strapRenderer()->GetMesh();
        std::vector<eng::Vec3> world = World(s);
        eng::Mat4 n = s.transform().localToWorldMatrix().Inverse().Transposed();
        std::vector<eng::Vec2> uvs;
        for (size_t i = 0; i < world.size(); ++i)
            if ((world[i] - r.centre).Length() < 0.2f &&
                std::fabs(eng::Dot(world[i] - r.centre, r.tangent)) < 1e-4f &&
                std::fabs(eng::Dot(n.MultiplyVector(m.normals[i]).Normalized(), r.normal)) > 0.99f &&
                eng::Dot(world[i] - r.centre, r.normal) > 0)
                uvs.push_back(m.uvs[i]);
        return uvs;
    };
    auto before = topCorners();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NE(isYellow(colourAt(before[0])), isYellow(colourAt(before[1]))) << "lanes alternate across";
    // One band further along, each lane has the other colour.
    float band = 1.0f / static_cast<float>(s.colors.size());
    EXPECT_NE(isYellow(colourAt(before[0])), isYellow(colourAt(before[0] + eng::Vec2{0, band})))
        << "bands alternate along";

    end->transform().SetPosition(end->transform().position() + eng::Vec3{0.4f, -0.2f, 0.1f});
    w.t.Frame();
    auto after = topCorners();
    ASSERT_EQ(after.size(), 2u);
    // Corners are matched by index, which relies on the rebuilt mesh listing them in the same
    // order. Colours are compared rather than coordinates, so a shift by whole repeats is
    // accepted.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(isYellow(colourAt(before[i])), isYellow(colourAt(after[i])))
            << "the pattern at the tongue does not slide as the strap comes out of the reel";
}

// ---- truck ends ----

TEST(BeltTruck, DragDepthFollowsTheEndAndFasteningShowsTheHintBelowLevelFour) {
    // Levels 3 and 4 sit on either side of the limit, with 1 and 9 further out. Each level gets
    // its own world, so no hint or connection carries over.
    for (int level : {1, 3, 4, 9}) {
        leveltest::LevelWorld w;
        eng::SceneObject& hand = w.t->CreateObject("Hand");
        w.panel->goButtonHand = &hand;
        // The hand starts in the opposite state to the one expected after fastening: hidden below
        // level 4 and shown from 4 on. Both outcomes therefore need a real change.
        hand.SetActive(level >= 4);
        w.dm->playerData.level = level;
        std::string belt = BeltJson("BeltT", -1.0f, 0, "");
        // Reuses the car belt's JSON by swapping the first "Belt_Car", eight characters long, for
        // the truck type. If the name were missing, replace would throw and the test would fail
        // loudly.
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
        // The truck's collider aims straight at the end itself, unlike the car's, which aims 6
        // units beyond it.
        eng::Vec3 want = (end->transform().position() - g).Normalized();
        EXPECT_NEAR((end->gorunmezCol->transform().forward() - want).Length(), 0, 1e-3f) << level;
    }
}

}  // namespace
