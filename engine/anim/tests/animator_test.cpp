/*
 * Checks the Animator end to end by loading a small object tree from JSON and reading the animated
 * values back. The fixture's SetUp builds the tree and advances one 0.05 s frame, so each test
 * starts from a settled default state. The tests then change state with SetBool or Play, step time
 * with RunSeconds, and compare the knob's transform and tint with values worked out from the keys.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/testkit/TestKit.h"
#include "engine/tween/Tweens.h"

namespace eng::test {
namespace {

// Gives the "Color" clip something to write to, and keeps the last colour for the tests to read.
struct Tintable : Component, Colorable {
    Color c = Color::White();
    Color GetColor() const override { return c; }
    void SetColor(Color v) override { c = v; }
};

// The joystick: Idle holds the knob still; Run pulses it while "isRunning" is set. The cursor's
// "clicked" state squashes and darkens it once.
const char* kJoystick = R"({
  "name": "Joystick",
  "children": [{"name": "Knob", "components": [{"type": "Tintable"}]}],
  "components": [{"type": "Animator", "defaultState": "Idle",
    "states": [
      {"name": "Idle", "clips": [{"target": "Knob", "property": "LocalScale", "keys": [{"time": 0, "value": [1, 1, 1]}]}]},
      {"name": "Run", "loop": true, "clips": [
        {"target": "Knob", "property": "LocalScale",
         "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [2, 2, 2]}, {"time": 1, "value": [1, 1, 1]}]},
        {"target": "Knob", "property": "LocalPosition", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]}]},
      {"name": "clicked", "clips": [
        {"target": "Knob", "property": "Color", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.2, "value": [0, 0, 0, 0.5]}]},
        {"property": "LocalEuler", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.2, "value": [0, 0, 90]}]}]}],
    "parameters": [{"name": "isRunning"}],
    "transitions": [{"from": "Idle", "to": "Run", "param": "isRunning", "value": true},
                    {"from": "Run", "to": "Idle", "param": "isRunning", "value": false}]}]
})";

class AnimatorTest : public ::testing::Test {
protected:
    // Declared before `app`, because members are initialised in order and that reference is taken
    // from it.
    TestApp t;
    App& app = t.app();
    Animator* anim = nullptr;
    Transform* knob = nullptr;
    Tintable* tint = nullptr;

    void SetUp() override {
        // Component types must be registered before InstantiateJson, which looks them up by the
        // names in the JSON.
        RegisterAnimComponents(app.registry);
        app.registry.Add<Tintable>("Tintable");
        auto j = ParseJson(kJoystick);
        ASSERT_TRUE(j);
        SceneObject* root = app.InstantiateJson(*j, nullptr, "test");
        ASSERT_TRUE(root);
        anim = root->GetComponent<Animator>();
        knob = root->transform().Find("Knob");
        tint = knob->object().GetComponent<Tintable>();
        t.dt = 0.05;
        t.Frame();
    }
};

TEST_F(AnimatorTest, BoolParameterSwitchesStatesAndLoopingClipsWrap) {
    EXPECT_EQ(anim->currentState(), "Idle");
    anim->SetBool("isRunning", true);
    // No frame runs between the call and the check: the switch must happen inside SetBool.
    EXPECT_EQ(anim->currentState(), "Run");
    t.RunSeconds(0.25);
    // At 0.25 s the scale is halfway from 1 to 2, and x is a quarter of 10. One frame moves them
    // by 0.1 and 0.5, so these tolerances reject a whole frame of drift.
    EXPECT_NEAR(knob->localScale.x, 1.5f, 0.06f);
    EXPECT_NEAR(knob->localPosition.x, 2.5f, 0.3f);
    t.RunSeconds(1.0);  // a full loop later: the same pose again
    EXPECT_NEAR(knob->localScale.x, 1.5f, 0.11f);
    EXPECT_TRUE(anim->IsPlaying());
    anim->SetBool("isRunning", false);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_FLOAT_EQ(knob->localScale.x, 1);
    EXPECT_FALSE(anim->GetBool("isRunning"));
}

TEST_F(AnimatorTest, PlayRestartsAOneShotStateThatHoldsItsLastFrame) {
    anim->Play("clicked");
    t.RunSeconds(0.5);
    EXPECT_EQ(anim->currentState(), "clicked");
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_NEAR(tint->c.a, 0.5f, 1e-4);  // 3-number colours mean opaque, 4 give alpha
    EXPECT_NEAR(tint->c.r, 0, 1e-4);
    // This clip names no target, so it turns the Animator's own object, not the knob.
    EXPECT_NEAR(anim->transform().localEulerAngles().z, 90, 0.01f);
    anim->Play("clicked");
    // Play applies the first key at once, before another frame.
    EXPECT_NEAR(tint->c.r, 1, 1e-4);
    EXPECT_TRUE(anim->IsPlaying());
    anim->Play("missing");
    EXPECT_EQ(anim->currentState(), "clicked");
}

}  // namespace
}  // namespace eng::test
