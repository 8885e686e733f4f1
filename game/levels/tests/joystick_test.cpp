// The virtual joystick through the real pointer: the dead zone, the base dragged after the knob a
// fifth of the excess per frame, the knob confined to a 230 x 230 square with useStatic, and the
// release that always sends both pictures home and fades them, character or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Graphic.h"
#include "game/levels/JoystickController.h"
#include "game/ui/ScreenPlacement.h"

namespace {

// A base of 330 reference pixels (radius 0.35 x 330 = 115.5) at the screen's centre, its knob,
// and a character with a run flag. Headless screens are 1080 x 1920: one pixel per reference pixel.
const char* kScene = R"([
  { "name": "Character", "children": [ { "name": "Body", "components": [ { "type": "Animator",
      "parameters": [ { "name": "isRunning" } ], "states": [ { "name": "Idle" } ] } ] } ] },
  { "name": "Canvas", "rect": {}, "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Joystick", "rect": { "sizeDelta": [0, 0] }, "children": [
      { "name": "Base", "rect": { "sizeDelta": [330, 330] }, "transform": { "scale": [0.75, 0.75, 1] },
        "components": [ { "type": "Image", "color": [1, 1, 1, 0] },
          { "type": "JoystickController", "maxSpeed": 4, "joystickArea": { "ref": "/Canvas/Joystick/Base" },
            "joystickController": { "ref": "/Canvas/Joystick/Knob" }, "player": { "ref": "/Character" },
            "playerRotateTransform": { "ref": "/Character/Body" },
            "animator": { "ref": "/Character/Body", "component": "Animator" } } ] },
      { "name": "Knob", "rect": { "sizeDelta": [150, 150] }, "transform": { "scale": [0.75, 0.75, 1] },
        "components": [ { "type": "Image", "color": [1, 1, 1, 0] } ] } ] } ] } ])";

// Runs kScene in a fresh headless app for each test and drives it by setting the pointer and then
// stepping frames. The data directory is declared before the app, so it is destroyed after it and
// outlives the platform service that was built on it.
struct Joystick : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    JoystickController* joy = nullptr;
    eng::Transform* base = nullptr;
    eng::Transform* knob = nullptr;
    eng::SceneObject* character = nullptr;
    const eng::Vec2 centre{540, 960};

    // The platform service is set before the engine is installed, and the scene is built after
    // both. Character comes first in the array, so it exists before the Canvas whose controller
    // refers to it by path. The closing frame lets the controller start, so tests can read its
    // radius and initialPosition at once.
    void SetUp() override {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
        auto j = eng::ParseJson(kScene);
        ASSERT_TRUE(j);
        for (const eng::Json& o : *j) ASSERT_NE(t->InstantiateJson(o, nullptr, "test"), nullptr);
        base = &t->Find("Canvas/Joystick/Base")->transform();
        knob = &t->Find("Canvas/Joystick/Knob")->transform();
        character = t->Find("Character");
        joy = base->object().GetComponent<JoystickController>();
        ASSERT_NE(joy, nullptr);
        t.Frame();
    }
    eng::Vec2 Screen(eng::Transform& tr) { return ui_place::ScreenPosition(tr, t.app()); }
    // Sets the pointer again before every frame. The first call after a lift is the press, and
    // later ones are the drag.
    void Hold(eng::Vec2 at, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            input->SetPointer(true, at);
            t.Frame();
        }
    }
    // Steps a single frame, so a test can check what the release itself changes before any time
    // passes.
    void Lift(eng::Vec2 at) {
        input->SetPointer(false, at);
        t.Frame();
    }
    // Reads the flag on the animator, which is separate from the controller's own isRunning(); the
    // dead zone test checks both.
    bool Running() { return t->Find("Character/Body")->GetComponent<eng::Animator>()->GetBool("isRunning"); }
    float Alpha(eng::Transform& tr) { return tr.object().GetComponent<eng::Image>()->color.a; }
};

// The radius comes from the unscaled width of 330, giving 115.5; the base's 0.75 scale plays no
// part. The threshold of 0.4 is a tenth of the scene's maxSpeed of 4.
TEST_F(Joystick, StartMeasuresTheRadiusAndTheThreshold) {
    EXPECT_NEAR(joy->joystickMaxRadius(), 0.35f * 330, 0.01f);
    EXPECT_NEAR(joy->speedThreshold(), 0.4f, 1e-6f);
    EXPECT_NEAR((joy->initialPosition - centre).Length(), 0, 0.01f);
}

TEST_F(Joystick, ATenthOfTheRadiusOrLessMovesNothingAndStopsTheRun) {
    const float r = joy->joystickMaxRadius();
    Hold(centre);
    // About 10.4 pixels, just under the tenth of the radius at 11.55. Twenty frames would let even
    // a slight creep add up.
    Hold(centre + eng::Vec2{0.09f * r, 0}, 20);
    EXPECT_NEAR(character->transform().position().Length(), 0, 1e-5f);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(joy->isRunning());
    // Past the dead zone it runs, toward the deflection (screen right is world +x).
    Hold(centre + eng::Vec2{0.5f * r, 0}, 20);
    EXPECT_TRUE(Running());
    EXPECT_GT(character->transform().position().x, 0.1f);
    EXPECT_NEAR(character->transform().position().z, 0, 1e-3f);
}

// The finger is 346.5 pixels out, so the first excess is 346.5 - 115.5 = 231 and the base moves
// 46.2. The next excess is 184.8 and the step 36.96: each frame leaves four fifths of the gap.
TEST_F(Joystick, ThePulledBaseFollowsTheKnobByAFifthOfTheExcessEachFrame) {
    const float r = joy->joystickMaxRadius();
    const eng::Vec2 far = centre + eng::Vec2{3 * r, 0};
    Hold(centre);
    Hold(far);  // the knob is at the finger now; the base moves from the next frame on
    for (int frame = 0; frame < 4; ++frame) {
        // Read before the frame runs, so each step is compared with its own starting gap and
        // errors don't carry over.
        const eng::Vec2 before = Screen(*base);
        const float excess = (far - before).Length() - r;
        Hold(far);
        EXPECT_NEAR((Screen(*base) - before).Length(), excess * 0.2f, 0.05f) << "frame " << frame;
        EXPECT_NEAR(Screen(*base).y, centre.y, 1e-3f);
    }
    EXPECT_NEAR((Screen(*knob) - far).Length(), 0, 0.01f);
}

// Each axis is clamped on its own: (500, 300) ends at (115, 115), a corner farther out than the
// radius, while (60, -50) stays as it is.
TEST_F(Joystick, WithUseStaticTheBaseStaysAndTheKnobKeepsToTheSquare) {
    joy->useStatic = true;
    Hold(centre);
    for (eng::Vec2 pull : {eng::Vec2{500, 300}, eng::Vec2{-400, -900}, eng::Vec2{60, -50}}) {
        SCOPED_TRACE(pull.x);
        Hold(centre + pull, 5);
        EXPECT_NEAR((Screen(*base) - centre).Length(), 0, 1e-3f);
        EXPECT_NEAR(knob->localPosition.x, std::clamp(pull.x, -115.0f, 115.0f), 1e-3f);
        EXPECT_NEAR(knob->localPosition.y, std::clamp(pull.y, -115.0f, 115.0f), 1e-3f);
        EXPECT_EQ(knob->localPosition.z, 0);
    }
}

TEST_F(Joystick, ReleasingSendsBothPicturesHomeAndFadesThemEvenWithoutACharacter) {
    for (bool withCharacter : {true, false}) {
        SCOPED_TRACE(withCharacter);
        // The reference is not restored, so the pass with a character has to come first.
        if (!withCharacter) joy->player = eng::Ref<eng::SceneObject>();
        input->SetPointer(true, centre);
        t.Frame();
        // About 447 pixels from the centre, far beyond the radius, so the base has a real way to
        // travel home.
        if (withCharacter) Hold(centre + eng::Vec2{400, 200}, 10);  // the base has been dragged along
        t.RunSeconds(0.2);
        // Without a character the flag keeps the value left by the first pass's release.
        EXPECT_EQ(joy->mouseUp, !withCharacter) << "a press registers only with a character";
        Lift(centre + eng::Vec2{400, 200});
        EXPECT_TRUE(joy->mouseUp);
        EXPECT_FALSE(joy->isRunning());
        // The flags are checked in the release frame, but the pictures only after this wait. They
        // must then be back at the scene's authored alpha of 0 and scale of 0.75.
        t.RunSeconds(0.3);
        EXPECT_NEAR((Screen(*base) - joy->initialPosition).Length(), 0, 0.01f);
        EXPECT_NEAR((Screen(*knob) - joy->initialPosition).Length(), 0, 0.01f);
        EXPECT_NEAR(Alpha(*base), 0, 1e-4f);
        EXPECT_NEAR(Alpha(*knob), 0, 1e-4f);
        EXPECT_NEAR(base->localScale.x, 0.75f, 1e-4f);
        EXPECT_NEAR(knob->localScale.x, 0.75f, 1e-4f);
    }
}

// Loads a built scene instead of kScene. The finger climbs from y 420 to 710 in steps of 10 with x
// fixed, and is never lifted, so the character is checked in mid-drag. Screen up maps to world +z.
TEST(JoystickScene, TheDemoSceneRunsItsCharacterFromADrag) {
    eng::test::TempDir data;
    eng::test::TestApp t;
    t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
    app::EngineSetup setup;
    setup.network = false;
    eng::Input* input = app::InstallEngine(t.app(), setup).input;
    ASSERT_TRUE(t->LoadSceneNow(4));
    t.Frame();
    eng::SceneObject* character = t->Find("Character");
    ASSERT_NE(character, nullptr);
    ASSERT_NE(t->FindFirstObjectOfType<JoystickController>(), nullptr);
    for (int i = 0; i < 30; ++i) {
        input->SetPointer(true, eng::Vec2{540, 420 + 10.0f * i});
        t.Frame();
    }
    EXPECT_GT(character->transform().position().z, 0.5f) << "dragging up the screen runs forward";
}

}  // namespace
