// The cursor overlay for recordings: built only when its setting is on, the cursor kept on the
// screen, each type's normal and pressed pictures (6 and 7 the other way round), and the ring that
// fades over 40 frames from the start and again from every press.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/CursorCanvas.h"
#include "game/ui/ScreenPlacement.h"

namespace {

// One app without network, with the given settings laid over the test platform. The data folder is
// declared before the app, so it is destroyed after it.
struct Overlay {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;

    explicit Overlay(std::vector<std::string> overrides) {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, std::move(overrides))));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
    }
    // Adds the switch the way a scene would, from JSON naming the overlay template. Whether an
    // overlay appears is left to the setting, so the same call serves the test where it is off.
    void AddSwitch() {
        auto j = eng::ParseJson(R"({ "name": "CursorOverlay", "components": [ { "type": "CursorOverlaySwitch",
            "overlay": "templates/ui/cursor_canvas.json" } ] })");
        t->InstantiateJson(*j, nullptr, "test");
        t.Frames(2);  // the switch starts, then the overlay it built
    }
    CursorCanvas* Cursor() { return t->FindFirstObjectOfType<CursorCanvas>(true); }
};

// Runs with the overlay switched on and stops a test early if no cursor was built.
struct CursorTest : ::testing::Test {
    Overlay o{{"ui.cursorOverlay=true"}};
    CursorCanvas* c = nullptr;
    void SetUp() override {
        o.AddSwitch();
        c = o.Cursor();
        ASSERT_NE(c, nullptr);
    }
    // Moves the pointer and runs exactly one frame. The ring's fade is counted in frames, so a
    // call here is also one step of that fade.
    void At(eng::Vec2 p, bool pressed = false) {
        o.input->SetPointer(pressed, p);
        o.t.Frame();
    }
    std::string Shown() const { return c->cursorImage->sprite.path(); }
    eng::Vec2 Holder() { return ui_place::ScreenPosition(c->cursorHolder->transform(), o.t.app()); }
};

TEST(CursorOverlay, OffByDefaultAndBuiltOnceWhenSwitchedOn) {
    {
        Overlay off({});  // one App at a time
        off.AddSwitch();
        EXPECT_EQ(off.Cursor(), nullptr);
    }
    Overlay on({"ui.cursorOverlay=true"});
    on.AddSwitch();
    on.AddSwitch();  // the game scene loaded again
    // Two switches ran, so a count of 1 shows that the second left the first one's overlay in
    // place.
    std::vector<CursorCanvas*> all = on.t->FindObjectsOfType<CursorCanvas>();
    EXPECT_EQ(all.size(), 1u);
}

TEST_F(CursorTest, APointerOffTheScreenKeepsTheCursorOnItsEdge) {
    struct Case {
        eng::Vec2 pointer, shown;
    };
    // The screen is 1080 by 1920 and the axes are limited separately: (-50, 3000) becomes (0,
    // 1920), while a point inside passes unchanged.
    for (Case k :
         {Case{{-50, 3000}, {0, 1920}}, Case{{2000, -10}, {1080, 0}}, Case{{300, 700}, {300, 700}}}) {
        At(k.pointer);
        EXPECT_NEAR((Holder() - k.shown).Length(), 0, 0.01f) << k.pointer.x << ", " << k.pointer.y;
        EXPECT_NEAR(c->cursorHolder->transform().localScale.x, c->cursorSize, 1e-6f);
    }
}

TEST_F(CursorTest, EachTypeShowsItsNormalPictureAndItsPressedOneWhileHeld) {
    struct Case {
        CursorCanvas::CursorType type;
        const char *normal, *pressed;
    };
    using T = CursorCanvas::CursorType;
    const Case cases[] = {{T::Default, "cursors/hand_outline", "cursors/hand_outline_pressed"},
                          {T::Cursor_1, "cursors/cursor1", "cursors/cursor1.2"},
                          {T::Cursor_6, "cursors/cursor6.2", "cursors/cursor6"},
                          {T::Cursor_7, "cursors/cursor7.2", "cursors/cursor7"},
                          {T::Cursor_8, "cursors/cursor8", "cursors/cursor8.2"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.normal);
        // The type is changed on the live component, and one frame must be enough for the picture
        // to follow.
        c->cursorType = k.type;
        At({500, 500});
        EXPECT_EQ(Shown(), k.normal) << "from the next frame";
        EXPECT_NE(c->cursorImage->sprite.get(), nullptr) << "the picture loads";
        At({500, 500}, true);
        EXPECT_EQ(Shown(), k.pressed);
        // Moving while held must keep the pressed picture, which shows that it follows the held
        // state and not just the frame of the press.
        At({510, 500}, true);
        EXPECT_EQ(Shown(), k.pressed);
        At({510, 500}, false);
        EXPECT_EQ(Shown(), k.normal);
    }
}

TEST_F(CursorTest, TheHotSpotIsThePicturesOwnPivot) {
    // The same RectTransform is read before and after the type changes, so the later checks prove
    // that the pivot is updated along with the picture.
    auto* rt = dynamic_cast<eng::RectTransform*>(&c->cursorImage->transform());
    ASSERT_NE(rt, nullptr);
    // The hand points up: its hot spot is the fingertip near the top, left of centre.
    EXPECT_LT(rt->pivot.x, 0.5f);
    EXPECT_GT(rt->pivot.y, 0.9f);
    c->cursorType = CursorCanvas::CursorType::Cursor_4;  // a crosshair: the centre
    At({100, 100});
    EXPECT_NEAR(rt->pivot.x, 0.5f, 1e-3f);
    EXPECT_NEAR(rt->pivot.y, 0.5f, 1e-3f);
}

TEST_F(CursorTest, TheRingFadesOverFortyFramesFromTheStartAndAgainFromEveryPress) {
    ASSERT_TRUE(c->highlightTransform->activeSelf());
    // A step takes 0.025 off the alpha and adds 0.01 to the scale, so 40 frames bring them to 0
    // and 1.4. The 5 extra frames show that the growth stops too; unchecked it would reach 1.45.
    // The tolerance of 0.011 leaves room for one step more or less.
    for (int i = 0; i < 45; ++i) At({200, 200});
    EXPECT_LE(c->alphaAmount(), 0.0f);
    EXPECT_NEAR(c->scaleAmount(), 1.4f, 0.011f);
    At({640, 900}, true);
    EXPECT_NEAR(c->alphaAmount(), 1 - 0.025f, 1e-4f) << "full again, then this frame's step";
    // The scale restarts with the alpha: 1 plus one step of 0.01, not 1.4 carried on.
    EXPECT_NEAR(c->highlightTransform->transform().localScale.x, 1.01f, 1e-4f);
    const eng::Vec2 ring = ui_place::ScreenPosition(c->highlightTransform->transform(), o.t.app());
    const eng::Vec2 cursor = ui_place::ScreenPosition(c->cursorImage->transform(), o.t.app());
    EXPECT_NEAR((ring - cursor).Length(), 0, 0.5f) << "the ring starts where the cursor pressed";
}

}  // namespace
