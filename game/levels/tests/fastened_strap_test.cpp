// Fastened belts in authored car levels as the camera above sees them: the shoulder strap runs over
// the rider's outer shoulder, beside the head, and down the front of the chest to the buckle, in
// every rope skin; pulled out again it hangs as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/levels/Belt.h"
#include "game/levels/BeltEnd.h"
#include "game/levels/BeltStrap.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

using eng::Vec3;

std::string Root(int level) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Level%02d", level);
    return buf;
}

// The bones of one seated rider, and which way the outer side (the belt's anchor) lies.
struct Rider {
    Vec3 chest, head, pelvis;
    float outer = 1;
};

// Is `p` seen from `eye` past the rider's head (the head and its hair, a little grown)?
bool ClearOfHead(Vec3 eye, Vec3 p, const Rider& r) {
    const Vec3 centre = r.head + Vec3{0, 0.03f, -0.02f};
    const Vec3 d = p - eye;
    const float t = std::clamp(eng::Dot(centre - eye, d) / eng::Dot(d, d), 0.0f, 1.0f);
    return (eye + d * t - centre).Length() > 0.16f;
}

BeltStrap* ShownStrap(const Belt& belt) {
    for (const auto& r : belt.ropes)
        if (r && r->activeInHierarchy()) return r->GetComponent<BeltStrap>();
    return nullptr;
}

// Over the outer shoulder (above the chest, between the head and the arm) where the camera sees
// it, and across the front of the torso below the chest.
struct Path {
    bool overShoulder = false, acrossChest = false;
};

Path Trace(const BeltStrap& s, const Rider& r, Vec3 eye) {
    Path out;
    for (const BeltStrap::Ring& ring : s.rings()) {
        const Vec3 p = ring.centre;
        const float side = (p.x - r.chest.x) * r.outer;
        if (side > 0.12f && side < 0.32f && p.y > r.chest.y + 0.08f && std::fabs(p.z - r.chest.z) < 0.2f &&
            ClearOfHead(eye, p, r))
            out.overShoulder = true;
        if (std::fabs(p.x - r.chest.x) < 0.1f && p.z > r.chest.z + 0.15f && p.y > r.pelvis.y &&
            p.y < r.chest.y + 0.05f)
            out.acrossChest = true;
    }
    return out;
}

struct Fastened {
    leveltest::PlayWorld w;
    std::string root;
    explicit Fastened(int level) : w(level), root(Root(level)) {
        EXPECT_TRUE(w.t.RunUntil([&] { return w.Shown(root + "/Ropes/Belt1/End") != nullptr; }, 5));
        w.t.RunSeconds(0.5);
    }
    void Script(const std::string& steps) {
        ASSERT_TRUE(w.input->LoadScript(R"({"steps": [)" + steps + "]}"));
        ASSERT_TRUE(w.t.RunUntil([&] { return !w.input->scriptRunning(); }, 20));
        w.t.RunSeconds(0.3);
    }
    void FastenAll(const bot::LevelSolution& sol) {
        std::string steps;
        for (const auto& [end, buckle] : sol.pairs) {
            if (!steps.empty()) steps += ",";
            steps += R"({"drag": {"from": ")" + root + "/" + end + R"(", "to": ")" + root + "/" + buckle +
                     R"(", "seconds": 0.3}}, {"wait": 0.2})";
        }
        Script(steps);
    }
    Belt* BeltOf(int n) {
        eng::SceneObject* o = w.t->Find(root + "/Ropes/Belt" + std::to_string(n));
        return o ? o->GetComponent<Belt>() : nullptr;
    }
    std::optional<Rider> RiderOf(int n) {
        const std::string p = root + "/Passengers/Passenger" + std::to_string(n) + "/";
        eng::SceneObject *chest = w.t->Find(p + "Chest"), *head = w.t->Find(p + "Head"),
                         *pelvis = w.t->Find(p + "Pelvis");
        eng::SceneObject* sabit = w.t->Find(root + "/Ropes/Belt" + std::to_string(n) + "/Sabit");
        if (!chest || !head || !pelvis || !sabit) return std::nullopt;
        Rider r{chest->transform().position(), head->transform().position(), pelvis->transform().position()};
        r.outer = sabit->transform().position().x < r.chest.x ? -1.0f : 1.0f;
        return r;
    }
    Vec3 Eye() { return eng::Camera::main(w.t.app())->transform().position(); }
};

// One rider; crossed belts in the back row; five seats with a middle one and a suitcase.
TEST(FastenedStrap, RunsOverTheShoulderAndDownTheChestOfEveryBeltedRider) {
    for (int level : {4, 12, 22}) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::optional<bot::LevelSolution> sol = leveltest::SolutionOf(level);
        ASSERT_TRUE(sol);
        Fastened f(level);
        f.FastenAll(*sol);
        int riders = 0;
        for (int n = 1; n <= static_cast<int>(sol->pairs.size()); ++n) {
            std::optional<Rider> r = f.RiderOf(n);
            if (!r) continue;  // a belted load
            ++riders;
            Belt* belt = f.BeltOf(n);
            ASSERT_NE(belt, nullptr);
            BeltStrap* s = ShownStrap(*belt);
            ASSERT_NE(s, nullptr);
            ASSERT_TRUE(belt->transform().Find("End")->object().GetComponent<BeltEnd>()->isConnected) << n;
            const Path p = Trace(*s, *r, f.Eye());
            EXPECT_TRUE(p.overShoulder) << "belt " << n << ": over the shoulder, beside the head";
            EXPECT_TRUE(p.acrossChest) << "belt " << n << ": down the front of the chest";
        }
        EXPECT_GT(riders, 0);
    }
}

// A skin bought while fastened is routed the same way; pulled out, the strap hangs as it did.
TEST(FastenedStrap, ARopeSkinChangedWhileFastenedIsRoutedAndPulledOutItHangsPlain) {
    const std::optional<bot::LevelSolution> sol = leveltest::SolutionOf(4);  // before the level's app
    ASSERT_TRUE(sol);
    Fastened f(4);
    Belt* belt = f.BeltOf(1);
    ASSERT_NE(belt, nullptr);
    BeltStrap* rest = ShownStrap(*belt);
    ASSERT_NE(rest, nullptr);
    std::vector<Vec3> atRest;
    for (const BeltStrap::Ring& ring : rest->rings()) atRest.push_back(ring.centre);

    f.FastenAll(*sol);
    ASSERT_TRUE(belt->transform().Find("End")->object().GetComponent<BeltEnd>()->isConnected);
    std::optional<Rider> r = f.RiderOf(1);
    ASSERT_TRUE(r);
    for (int skin : {3, 7}) {
        belt->ChangeRope(skin);
        f.w.t.Frames(3);
        BeltStrap* s = ShownStrap(*belt);
        ASSERT_NE(s, nullptr);
        const Path p = Trace(*s, *r, f.Eye());
        EXPECT_TRUE(p.overShoulder && p.acrossChest) << "skin " << skin;
    }
    belt->ChangeRope(0);
    f.Script(R"({"drag": {"from": ")" + f.root + R"(/Ropes/Belt1/End", "to": ")" + f.root +
             R"(/Ropes/Belt1/Sabit", "seconds": 0.3}}, {"wait": 1.0})");
    ASSERT_FALSE(belt->transform().Find("End")->object().GetComponent<BeltEnd>()->isConnected);
    BeltStrap* s = ShownStrap(*belt);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->via.empty());
    ASSERT_EQ(s->rings().size(), atRest.size());
    // From the second ring: the reel housing stays turned the way the drag left it, which moves
    // the strap's cut end there a little.
    for (size_t i = 1; i < atRest.size(); ++i)
        EXPECT_NEAR((s->rings()[i].centre - atRest[i]).Length(), 0, 0.01f) << "ring " << i;
}

}  // namespace
