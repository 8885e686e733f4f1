// What the player reads off the board while fastening and after a crash: the buckle rings follow
// the drag, open belt ends call out, and the object a detector catches is marked and framed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/levels/BeltEndLook.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/Belt_Car.h"
#include "game/levels/Buckle.h"
#include "game/levels/BuckleLook.h"
#include "game/levels/CameraRig.h"
#include "game/levels/RoadsideMover.h"
#include "game/levels/ThrownMarker.h"
#include "game/levels/tests/LevelWorld.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

// A buckle as the level template dresses it: the look and its ring.
std::string LookedBuckle(const std::string& name, float x) {
    return R"({ "name": ")" + name + R"(", "tag": "Buckle", "layer": "Buckle",
        "transform": { "position": [)" +
           std::to_string(x) + R"(, 0.5, 0] },
        "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [0.25, 0.25, 0.25] },
                        { "type": "Buckle" },
                        { "type": "BuckleLook", "ring": { "ref": "Ring", "component": "MeshRenderer" } } ],
        "children": [ { "name": "Ring", "components": [ { "type": "MeshRenderer", "mesh": "Ring" } ] } ] })";
}

struct BoardLook : ::testing::Test {
    leveltest::LevelWorld w;
    eng::SceneObject* root = nullptr;
    Belt_Car *a = nullptr, *b = nullptr;
    BuckleLook *k1 = nullptr, *k2 = nullptr;

    void SetUp() override {
        root = w.Build(leveltest::TwoBeltLevel(LookedBuckle("B1", 0), LookedBuckle("B2", 1.6f)));
        ASSERT_NE(root, nullptr);
        a = End("BeltA");
        b = End("BeltB");
        k1 = root->transform().Find("Buckles/B1")->object().GetComponent<BuckleLook>();
        k2 = root->transform().Find("Buckles/B2")->object().GetComponent<BuckleLook>();
        ASSERT_TRUE(a && b && k1 && k2);
        w.t.Frames(2);
    }
    Belt_Car* End(const std::string& belt) const {
        return root->transform().Find("Ropes/" + belt + "/End")->object().GetComponent<Belt_Car>();
    }
    eng::Vec2 At(const eng::Component* c) const { return w.ScreenOf(c->object()); }
    static const eng::MeshRenderer& Ring(const BuckleLook* k) { return *k->ring; }
};

TEST_F(BoardLook, BuckleRingFollowsTheDragFreeReservedTakenAndFreeAgain) {
    EXPECT_EQ(k1->state(), BuckleState::free);
    EXPECT_EQ(Ring(k1).material.color, k1->freeColor);

    w.Drag(At(a), At(k1), 12, false);  // held over B1: it would fasten on release
    ASSERT_TRUE(a->isHeld);
    ASSERT_EQ(a->connectedBuckle.get(), k1->GetComponent<Buckle>());
    EXPECT_EQ(k1->state(), BuckleState::reserved);
    EXPECT_EQ(k2->state(), BuckleState::free);
    EXPECT_EQ(Ring(k1).material.color, k1->reservedColor);
    EXPECT_GT(Ring(k1).transform().localScale.x, k1->freeScale * (1 + k1->breath))
        << "the snap ring stands out";

    w.Release(At(k1));
    w.t.Frame();
    EXPECT_EQ(k1->state(), BuckleState::taken);
    EXPECT_EQ(Ring(k1).material.color, k1->takenColor);

    // Another end passing over a taken buckle leaves it taken.
    w.Drag(At(b), At(k1), 12, false);
    EXPECT_EQ(k1->state(), BuckleState::taken);
    w.Release(At(b) + eng::Vec2{0, -200});
    w.t.RunSeconds(0.3);

    // Pulled out and dropped on nothing: free again once the end has left its trigger.
    w.Drag(At(a), At(a) + eng::Vec2{0, -250});
    w.t.RunSeconds(0.3);
    EXPECT_FALSE(a->isConnected);
    EXPECT_EQ(k1->state(), BuckleState::free);
    EXPECT_EQ(Ring(k1).material.color, k1->freeColor);
}

TEST_F(BoardLook, ReservationMovingToAnotherBuckleFreesTheFirst) {
    w.Drag(At(a), At(k1), 12, false);
    ASSERT_EQ(k1->state(), BuckleState::reserved);
    for (int i = 1; i <= 12; ++i) {  // the finger slides on to B2
        w.input->SetPointer(true, At(k1) + (At(k2) - At(k1)) * (i / 12.0f));
        w.t.Frame();
    }
    EXPECT_EQ(k1->state(), BuckleState::free);
    EXPECT_EQ(k2->state(), BuckleState::reserved);
    w.Release(At(k2));
    w.t.Frame();
    EXPECT_EQ(k2->state(), BuckleState::taken);
}

TEST(BuckleStateOf, AFullBuckleNoEndClaimsStillReadsReserved) {
    eng::test::TestApp t;
    Buckle& k = t->CreateObject("B").AddComponent<Buckle>();
    EXPECT_EQ(BuckleLook::StateOf(k, {nullptr}), BuckleState::free);
    k.isFull = true;
    EXPECT_EQ(BuckleLook::StateOf(k, {}), BuckleState::reserved);
}

// The caught object gets the ring; a second one landing after the loss does not, and the rig
// keeps framing the first.
TEST(ThrownMarking, TheObjectTheDetectorCaughtIsMarkedAndFramed) {
    leveltest::LevelWorld w;
    eng::SceneObject* root = w.Build(R"({ "name": "Level", "children": [
        { "name": "Rig", "transform": { "position": [0, 6, -6], "euler": [45, 0, 0] },
          "components": [ { "type": "CameraRig" } ] },
        { "name": "Detector", "layer": "Detector", "transform": { "position": [0, 0, 0] },
          "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4] }, { "type": "GameOver" } ] },
        { "name": "Objects", "children": [
          { "name": "Loose", "tag": "Objects", "transform": { "position": [0, 2, 0] },
            "components": [ { "type": "Rigidbody", "mass": 1 }, { "type": "SphereCollider", "radius": 0.2 } ] },
          { "name": "Late", "tag": "Objects", "transform": { "position": [1, 5, 0] },
            "components": [ { "type": "Rigidbody", "mass": 1 }, { "type": "SphereCollider", "radius": 0.2 } ] },
          { "name": "Untagged", "transform": { "position": [-1, 1.2, 0] },
            "components": [ { "type": "Rigidbody", "mass": 1 }, { "type": "SphereCollider", "radius": 0.2 } ] } ] } ] })");
    ASSERT_NE(root, nullptr);
    eng::Physics::Of(w.t.app()).gravity = {0, -9.81f, 0};
    w.gm->gameState = GameState::play;
    auto* rig = root->transform().Find("Rig")->object().GetComponent<CameraRig>();
    eng::SceneObject& loose = root->transform().Find("Objects/Loose")->object();
    eng::SceneObject& late = root->transform().Find("Objects/Late")->object();
    eng::SceneObject& untagged = root->transform().Find("Objects/Untagged")->object();
    ASSERT_TRUE(w.t.RunUntil([&] { return w.gm->gameState == GameState::pause; }, 3));
    ThrownMarker* m = loose.GetComponent<ThrownMarker>();
    ASSERT_NE(m, nullptr) << "the caught object carries the ring";
    ASSERT_NE(m->ring(), nullptr);
    EXPECT_TRUE(m->ring()->activeInHierarchy());
    EXPECT_EQ(rig->followed().get(), &loose);
    eng::Vec3 before = w.cam->transform().position();
    w.t.RunSeconds(1.5);  // the late one lands under the loss panel
    EXPECT_EQ(late.GetComponent<ThrownMarker>(), nullptr);
    EXPECT_EQ(untagged.GetComponent<ThrownMarker>(), nullptr);
    EXPECT_EQ(rig->followed().get(), &loose);
    EXPECT_TRUE(m->ring()->activeInHierarchy()) << "kept through the end panel";
    EXPECT_GT((w.cam->transform().position() - before).Length(), 0.1f) << "the camera closes in";
}

TEST_F(BoardLook, OpenEndsPulseHeldEndsShowTheSnapAndFastenedEndsGoQuiet) {
    // Dress end A as the template does: a halo child and the look.
    eng::SceneObject& halo = w.t->CreateObject("Halo", &a->transform());
    auto& mr = halo.AddComponent<eng::MeshRenderer>();
    eng::SceneObject& lapObj = w.t->CreateObject("Lap", a->transform().parent());
    lapObj.SetActive(false);
    auto& lap = lapObj.AddComponent<BeltStrap>();
    lap.anchor = a->Sabit;
    lap.tip = &a->object();
    lap.colors = {eng::Color{1, 0, 0, 1}};
    auto& look = a->object().AddComponent<BeltEndLook>();
    look.halo = &mr;
    look.lap = &lap;
    w.t.Frame();
    float s0 = halo.transform().localScale.x;
    w.t.RunSeconds(0.3);
    EXPECT_TRUE(halo.activeSelf());
    EXPECT_GT(std::abs(halo.transform().localScale.x - s0), 0.01f) << "pulses while it waits";
    w.Drag(At(a), At(k1), 12, false);
    EXPECT_EQ(mr.material.color, look.snapColor);
    EXPECT_FALSE(lapObj.activeSelf()) << "no lap part before it is fastened";
    w.Release(At(k1));
    w.t.Frame();
    EXPECT_FALSE(halo.activeSelf());
    EXPECT_TRUE(lapObj.activeSelf()) << "fastened: the lap part shows across the rider";
    w.Drag(At(a), At(a) + eng::Vec2{0, -250});
    w.t.RunSeconds(0.3);
    EXPECT_FALSE(lapObj.activeSelf());
    EXPECT_TRUE(halo.activeSelf());
}

}  // namespace

namespace {

TEST(RoadsideMover, KeepsMovingAndComesBackWithinItsRange) {
    eng::test::TestApp t;
    eng::SceneObject& o = t->CreateObject("Boat");
    o.transform().localPosition = {-3, 0, 0};
    auto& m = o.AddComponent<RoadsideMover>();
    m.velocity = {0, 0, 2};
    m.range = 10;
    t.Frame();
    float far = 0;
    float last = o.transform().localPosition.z;
    bool wrapped = false;
    for (int i = 0; i < 60 * 8; ++i) {
        t.Frame();
        float z = o.transform().localPosition.z;
        wrapped = wrapped || z < last;
        far = std::max(far, z);
        last = z;
        EXPECT_FLOAT_EQ(o.transform().localPosition.x, -3);
    }
    EXPECT_TRUE(wrapped) << "back at its start after 10 m";
    EXPECT_LE(far, 10.0f);
    EXPECT_GT(far, 9.5f);
}

// Every car level names its body and scenery; neighbours in the list never share both, and the
// list shows at least three of each.
TEST(CarLooks, NeighbouringCarLevelsLookDifferentAndEveryBodyAndSceneryIsUsed) {
    eng::test::TestApp t;
    auto list = eng::ParseJson(*t->ReadContent("resources/LevelList.json"));
    ASSERT_TRUE(list);
    std::set<std::string> bodies, sceneries;
    std::string lastLook;
    for (const eng::Json& file : (*list)["all"]) {
        auto level = eng::ParseJson(*t->ReadContent(file.get<std::string>()));
        ASSERT_TRUE(level) << file;
        std::string body, scenery;
        for (const eng::Json& c : (*level)["children"]) {
            if (!c.contains("template")) continue;
            if (c.value("name", "") == "Car") body = c["template"];
            if (c.value("name", "") == "Scenery") scenery = c["template"];
        }
        if (body.empty()) {  // not a car level
            lastLook.clear();
            continue;
        }
        bodies.insert(body);
        sceneries.insert(scenery);
        EXPECT_NE(body + scenery, lastLook) << file << " looks like the level before it";
        lastLook = body + scenery;
    }
    EXPECT_GE(bodies.size(), 3u);
    EXPECT_GE(sceneries.size(), 3u);
}

}  // namespace

namespace {

// Car level 5 with only the driver belted: the loose passenger is framed from the moment it leaves
// its seat, before the loss panel, and the object the detector catches is the one marked.
TEST(CrashCamera, FollowsTheLooseRiderBeforeThePanelAndEndsOnTheMarkedObject) {
    leveltest::PlayWorld w(5);
    auto level = [] {
        GameManager* gm = GameManager::Instance();
        return gm && gm->currentLevel ? &gm->currentLevel->object() : nullptr;
    };
    ASSERT_TRUE(w.t.RunUntil([&] { return level() != nullptr; }, 5));
    w.t.RunSeconds(0.5);
    auto* rig = level()->GetComponentInChildren<CameraRig>();
    ASSERT_NE(rig, nullptr);
    ASSERT_TRUE(w.input->LoadScript(R"({"steps": [
        {"drag": {"from": "Level05/Ropes/Belt1/End", "to": "Level05/Buckles/Buckle1", "seconds": 0.4}},
        {"wait": 0.3}, {"tap": "Canvas/InGamePanel/GoButton"}]})"));
    ASSERT_TRUE(w.t.RunUntil([&] { return !w.input->scriptRunning(); }, 5));
    ASSERT_TRUE(w.t.RunUntil(
        [&] { return rig->followed() || GameManager::Instance()->gameState == GameState::pause; }, 6));
    ASSERT_TRUE(rig->followed());
    EXPECT_NE(GameManager::Instance()->gameState, GameState::pause) << "framed before the panel";
    EXPECT_NE(rig->followed()->Path().find("/Passengers/Passenger2/"), std::string::npos)
        << rig->followed()->Path();
    ASSERT_TRUE(w.t.RunUntil([] { return GameManager::Instance()->gameState == GameState::pause; }, 3));
    w.t.Frame();
    ASSERT_TRUE(rig->followed());
    EXPECT_NE(rig->followed()->GetComponent<ThrownMarker>(), nullptr) << "ends on the marked object";
}

}  // namespace

namespace {

// A truck level reads like a car level: its hooks ring free, reserved under the held strap end and
// taken once fastened, and the end calls out until it is fastened.
TEST(TruckBoardLook, HooksFollowTheDragAndStrapEndsCallOutLikeCarBelts) {
    leveltest::PlayWorld w(2);
    ASSERT_TRUE(w.t.RunUntil([&] { return w.Shown("Level02/Ropes/Belt1/End") != nullptr; }, 5));
    w.t.RunSeconds(0.5);
    auto look = [&](const std::string& hook) {
        eng::SceneObject* o = w.t->Find("Level02/Buckles/" + hook);
        return o ? o->GetComponent<BuckleLook>() : nullptr;
    };
    BuckleLook *h1 = look("Buckle1"), *h2 = look("Buckle2");
    ASSERT_TRUE(h1 && h2) << "every hook carries the look";
    eng::SceneObject& end = *w.t->Find("Level02/Ropes/Belt1/End");
    auto* endLook = end.GetComponent<BeltEndLook>();
    ASSERT_NE(endLook, nullptr);
    ASSERT_TRUE(endLook->halo);
    EXPECT_TRUE(endLook->halo->object().activeSelf()) << "an open end calls out";
    EXPECT_EQ(h1->state(), BuckleState::free);
    EXPECT_EQ(h1->ring->material.color, h1->freeColor);

    auto run = [&](const std::string& steps) {
        ASSERT_TRUE(w.input->LoadScript(R"({"steps": [)" + steps + "]}"));
        ASSERT_TRUE(w.t.RunUntil([&] { return !w.input->scriptRunning(); }, 10));
        w.t.Frames(2);
    };
    run(R"({"press": "Level02/Ropes/Belt1/End"}, {"wait": 0.1}, {"move": "Level02/Buckles/Buckle1"},
           {"wait": 0.2})");
    EXPECT_EQ(h1->state(), BuckleState::reserved);
    EXPECT_EQ(h1->ring->material.color, h1->reservedColor);
    EXPECT_EQ(h2->state(), BuckleState::free);
    EXPECT_EQ(endLook->halo->material.color, endLook->snapColor);
    run(R"({"release": null}, {"wait": 0.3})");
    EXPECT_EQ(h1->state(), BuckleState::taken);
    EXPECT_EQ(h1->ring->material.color, h1->takenColor);
    EXPECT_FALSE(endLook->halo->object().activeSelf()) << "a fastened end goes quiet";
    run(R"({"drag": {"from": "Level02/Ropes/Belt1/End", "to": "Level02/Ropes/Belt1/Sabit", "seconds": 0.3}},
           {"wait": 1.0})");
    EXPECT_EQ(h1->state(), BuckleState::free) << "pulled out again";
    EXPECT_TRUE(endLook->halo->object().activeSelf());
}

}  // namespace

namespace {

// The outline a ring draws: its corner count and which way its first corner points, turned into
// one corner's sector (a square turned by a quarter is the same square); a round ring has none.
struct Outline {
    int corners = 0;
    float turn = 0;
    bool operator==(const Outline& o) const { return corners == o.corners && std::abs(turn - o.turn) < 1.0f; }
};

Outline OutlineOf(const eng::MeshRenderer& ring) {
    if (ring.mesh != eng::MeshPrimitive::Ring || ring.segments > 12) return {};
    const eng::Vec3 d = ring.transform().localToWorldMatrix().MultiplyVector({1, 0, 0});
    const float sector = 360.0f / static_cast<float>(ring.segments);
    float a = std::fmod(std::atan2(d.z, d.x) * eng::kRad2Deg + 720.0f, sector);
    if (sector - a < 1.0f) a = 0;
    return {ring.segments, a};
}

// Colour is not the only clue: in every car level a belt end's halo and its own buckle's ring draw
// the same outline, no two belts share one, and no decoy's ring draws a belt's.
TEST(BoardClues, EveryBeltEndAndItsOwnBuckleShareAShapeThatNoOtherBeltOrDecoyHas) {
    std::vector<bot::LevelSolution> cars;  // trucks have no clues: their hooks sit at their straps' heights
    {
        eng::test::TestApp t;
        for (bot::LevelSolution& sol : bot::LoadSolutions(t.app())) {
            auto doc = eng::ParseJson(t->ReadContent(sol.file).value_or(""));
            ASSERT_TRUE(doc) << sol.file;
            for (const eng::Json& c : doc->value("components", eng::Json::array()))
                if (c.value("type", "") == "LevelCar") cars.push_back(sol);
        }
    }
    EXPECT_EQ(cars.size(), 12u);
    for (const bot::LevelSolution& sol : cars) {
        leveltest::PlayWorld w(std::stoi(sol.root.substr(5)));
        ASSERT_TRUE(w.t.RunUntil([&] { return w.Shown(sol.root + "/" + sol.pairs[0].first) != nullptr; }, 5))
            << sol.root;
        SCOPED_TRACE(sol.root + " " + sol.title);
        std::vector<Outline> belts;
        std::set<std::string> own;
        for (const auto& [endPath, bucklePath] : sol.pairs) {
            auto* end = w.t->Find(sol.root + "/" + endPath)->GetComponent<BeltEndLook>();
            auto* buckle = w.t->Find(sol.root + "/" + bucklePath)->GetComponent<BuckleLook>();
            ASSERT_TRUE(end && end->halo && buckle && buckle->ring) << endPath;
            const Outline shape = OutlineOf(*end->halo);
            EXPECT_EQ(shape, OutlineOf(*buckle->ring)) << endPath << " and " << bucklePath;
            for (const Outline& other : belts) EXPECT_FALSE(shape == other) << endPath << " shares a shape";
            belts.push_back(shape);
            own.insert(bucklePath);
        }
        std::vector<BuckleLook*> buckles;
        w.t->Find(sol.root + "/Buckles")->GetComponentsInChildren(buckles);
        for (BuckleLook* b : buckles) {
            const std::string path = "Buckles/" + b->object().name;
            if (own.count(path)) continue;
            for (const Outline& belt : belts)
                EXPECT_FALSE(OutlineOf(*b->ring) == belt) << path << " matches a belt";
        }
    }
}

}  // namespace
