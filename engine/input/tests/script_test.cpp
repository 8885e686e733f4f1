/*
 * Plays JSON input scripts through Input in a test app and checks which pointer events reach which
 * object. The fixture joins two objects to a raycaster that splits the screen at x = 540 and to a
 * locator that gives each object a point in its own half, so named targets resolve without a
 * camera. Each test loads a script, runs frames, then compares the recorded events.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/testkit/TestKit.h"

namespace {

using namespace eng;

// Everything left of x = 540 is "A", the rest "B".
struct HalvesRaycaster final : PointerRaycaster {
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    int Order() const override { return 0; }
    std::optional<PointerHit> Raycast(Vec2 p) override { return PointerHit{p.x < 540 ? a : b}; }
};

// Drags are not recorded, so held frames leave no trace in the expected lists.
struct Clicks final : Component {
    std::vector<std::string> events;
    bool WantsPointer() const override { return true; }
    void OnPointerDown(const PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(const PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(const PointerEventData&) override { events.push_back("click"); }
};

struct ScriptTest : ::testing::Test {
    test::TestApp t;
    Input* input = nullptr;
    HalvesRaycaster ray;
    Clicks *a = nullptr, *b = nullptr;
    void SetUp() override {
        input = &t->AddSystem(std::make_unique<Input>(t.app()));
        auto& oa = t->CreateObject("A");
        auto& ob = t->CreateObject("B");
        a = &oa.AddComponent<Clicks>();
        b = &ob.AddComponent<Clicks>();
        ray.a = &oa;
        ray.b = &ob;
        input->AddRaycaster(&ray);
        // The points must agree with the raycaster: 100 lies left of 540 and hits A, 900 hits B.
        input->AddLocator([](SceneObject& o) {
            return std::optional<Vec2>(Vec2{o.name == "A" ? 100.0f : 900.0f, 500});
        });
    }
};

TEST_F(ScriptTest, BackToBackTapsEachClickTheirTarget) {
    ASSERT_TRUE(
        input->LoadScript(R"({ "steps": [ { "tap": "A" }, { "tap": "B" }, { "tap": [100, 500] } ] })"));
    t.Frames(10);
    EXPECT_FALSE(input->scriptRunning());
    EXPECT_FALSE(input->scriptFailed());
    EXPECT_EQ(a->events, (std::vector<std::string>{"down", "up", "click", "down", "up", "click"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(ScriptTest, DragPressesOnTheFirstAndReleasesOnTheSecondWithoutAClick) {
    ASSERT_TRUE(
        input->LoadScript(R"({ "steps": [ { "drag": { "from": "A", "to": "B", "seconds": 0.2 } } ] })"));
    t.Frames(30);
    // The up goes to the pressed object although the pointer is over B by then.
    EXPECT_EQ(a->events, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(b->events.empty());
}

TEST_F(ScriptTest, WaitForTimesOutAndFailsTheRun) {
    ASSERT_TRUE(
        input->LoadScript(R"({ "steps": [ { "waitFor": "Missing", "timeout": 0.5 }, { "tap": "A" } ] })"));
    t.RunSeconds(1);
    EXPECT_TRUE(input->scriptFailed());
    EXPECT_TRUE(t->log.Contains("Script: step 1: waitFor \"Missing\" timed out"));
    // The failed first step ends the run, so the tap never happens.
    EXPECT_TRUE(a->events.empty());
}

}  // namespace
