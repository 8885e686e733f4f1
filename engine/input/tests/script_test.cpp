/*
 * Runs small JSON scripts through Input and checks which object hears which pointer events. A
 * locator turns an object into a screen point, the script presses there, and HalvesRaycaster maps
 * the point back to an object whose Clicks component logs what arrives. The fixture tests cover
 * runs that tap, drag and time out; the last test feeds in steps that cannot work and checks the
 * log, the quit request and that nothing later runs. Scripts only advance while frames run, so
 * results are read after stepping the app.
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
    // Always a hit, and y plays no part; only the object is filled in, so distance stays 0 and the
    // hit does not count as a world hit.
    std::optional<PointerHit> Raycast(Vec2 p) override { return PointerHit{p.x < 540 ? a : b}; }
};

// Logs calls in arrival order. OnDrag is not overridden, so drag frames leave no entry in
// `events`.
struct Clicks final : Component {
    std::vector<std::string> events;
    // Without this, routing would pass over the component and look for a handler further up the
    // ancestors.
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
        // Asked before the default camera projection, so no camera is needed. The points fall
        // either side of 540: 100 hits A, 900 hits B.
        input->AddLocator([](SceneObject& o) {
            return std::optional<Vec2>(Vec2{o.name == "A" ? 100.0f : 900.0f, 500});
        });
    }
};

// The third tap gives raw coordinates; x = 100 is left of 540, so A gets a second full sequence.
TEST_F(ScriptTest, BackToBackTapsEachClickTheirTarget) {
    ASSERT_TRUE(
        input->LoadScript(R"({ "steps": [ { "tap": "A" }, { "tap": "B" }, { "tap": [100, 500] } ] })"));
    t.Frames(10);
    EXPECT_FALSE(input->scriptRunning());
    EXPECT_FALSE(input->scriptFailed());
    EXPECT_EQ(a->events, (std::vector<std::string>{"down", "up", "click", "down", "up", "click"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"down", "up", "click"}));
}

// The release goes to the object that took the press, so A gets "up" although the pointer is then
// over B, and B hears nothing.
TEST_F(ScriptTest, DragPressesOnTheFirstAndReleasesOnTheSecondWithoutAClick) {
    ASSERT_TRUE(
        input->LoadScript(R"({ "steps": [ { "drag": { "from": "A", "to": "B", "seconds": 0.2 } } ] })"));
    t.Frames(30);
    EXPECT_EQ(a->events, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(b->events.empty());
}

// The 0.5 s timeout expires within the 1 s run; the tap on A behind it must stay unplayed. Steps
// are numbered from 1 in the log.
TEST_F(ScriptTest, WaitForTimesOutAndFailsTheRun) {
    ASSERT_TRUE(
        input->LoadScript(R"({ "steps": [ { "waitFor": "Missing", "timeout": 0.5 }, { "tap": "A" } ] })"));
    t.RunSeconds(1);
    EXPECT_TRUE(input->scriptFailed());
    EXPECT_TRUE(t->log.Contains("Script: step 1: waitFor \"Missing\" timed out"));
    EXPECT_TRUE(a->events.empty());
}

// A step that fails, for a missing target or a member of the wrong type, names itself in one
// line, ends the run (the app's quit) and runs nothing after it; none of them throws out of the
// frame.
// One App per case (only one may run at a time), hence no fixture.
TEST(ScriptFailure, AFailedStepEndsTheRunAtOnce) {
    // `logged` is matched after the "Script: step 2: " prefix; steps are echoed as compact JSON,
    // so `{ "jump": 1 }` appears as `{"jump":1}`.
    const struct {
        const char* step;
        const char* logged;
    } cases[] = {
        {R"({ "tap": "Missing" })", R"(tap target not found: "Missing")"},
        {R"({ "drag": { "from": "Missing", "to": "B" } })", R"(drag start not found: "Missing")"},
        {R"({ "press": "Missing" })", "press target not found"},
        {R"({ "jump": 1 })", R"(unknown step {"jump":1})"},
        {R"({ "wait": "1" })", R"(cannot be read: {"wait":"1"})"},
        {R"({ "waitFor": "Missing", "timeout": "soon" })",
         R"(cannot be read: {"waitFor":"Missing","timeout":"soon"})"},
        {R"({ "waitFor": "B", "active": "yes" })", R"(cannot be read: {"waitFor":"B","active":"yes"})"},
        {R"({ "drag": 5 })", R"(cannot be read: {"drag":5})"},
        {R"({ "key": 5 })", R"(cannot be read: {"key":5})"},
        {R"({ "pause": "yes" })", R"(cannot be read: {"pause":"yes"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        test::TestApp app;
        auto& in = app->AddSystem(std::make_unique<Input>(app.app()));
        auto& target = app->CreateObject("B");
        auto& clicks = target.AddComponent<Clicks>();
        HalvesRaycaster everywhere;
        // Both halves lead to B, so a stray press at any point would show up in `clicks`.
        everywhere.a = everywhere.b = &target;
        in.AddRaycaster(&everywhere);
        // Answers for any object, so a "not found" message has to come from looking up the name.
        in.AddLocator([](SceneObject&) { return std::optional<Vec2>(Vec2{900, 500}); });
        // The bad step sits second, between a wait and a valid tap: loading must still succeed,
        // and the failure surfaces only when the step is reached.
        ASSERT_TRUE(in.LoadScript(std::string(R"({ "steps": [ { "wait": 0.1 }, )") + c.step +
                                  R"(, { "tap": "B" } ] })"));
        app.Frames(3);
        EXPECT_FALSE(app->quitRequested());  // still waiting on the first step
        app.RunSeconds(0.5);
        EXPECT_TRUE(in.scriptFailed());
        EXPECT_TRUE(app->quitRequested());
        // Counts the lines so that a failure repeated every frame, or a second failing step, would
        // be caught.
        int stepLines = 0;
        for (const LogLine& l : app->log.Lines()) stepLines += l.text.starts_with("Script: step") ? 1 : 0;
        EXPECT_EQ(stepLines, 1);
        EXPECT_TRUE(app->log.Contains(std::string("Script: step 2: ") + c.logged));
        EXPECT_TRUE(clicks.events.empty());
    }
}

}  // namespace
