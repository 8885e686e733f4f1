// Phone shapes from 3:4 to 9:21, with and without a display cut-out at the top (display.topInset):
// every button of every panel the boot and game scenes hold, open or closed, lies on screen and
// clear of the cut-out. Headless: the layout is the one the window draws.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameManager.h"

namespace {

struct Shape {
    int width, height;
    float topInset;
};

// 3:4 tablet, 9:16, 9:20 and 9:21 phones; the insets are notches of common phones at that size.
constexpr Shape kShapes[] = {
    {1536, 2048, 0}, {1536, 2048, 64},  {1080, 1920, 0}, {1080, 1920, 96},
    {1080, 2400, 0}, {1080, 2400, 132}, {1080, 2520, 0}, {1080, 2520, 140},
};

// The root canvas above `obj`, or nullptr.
const eng::Canvas* RootCanvasOf(const eng::SceneObject& obj) {
    const eng::Canvas* root = nullptr;
    for (const eng::Transform* t = &obj.transform(); t; t = t->parent())
        if (auto* c = t->object().GetComponent<eng::Canvas>()) root = c;
    return root;
}

std::string PathOf(const eng::SceneObject& o) {
    std::string path = o.name;
    for (const eng::Transform* t = o.transform().parent(); t; t = t->parent())
        path = t->object().name + "/" + path;
    return path;
}

// Every button in the scene tree, shown or not, against the rectangle it must stay inside.
void ExpectButtonsInside(eng::App& app, const Shape& s, const char* scene) {
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    int checked = 0;
    for (eng::Button* b : app.FindObjectsOfType<eng::Button>(/*includeInactive=*/true)) {
        const eng::Canvas* canvas = RootCanvasOf(b->object());
        if (!canvas) continue;
        const bool insets = !canvas->ignoreInsets;
        const float bottom = insets ? eng::UiHub::Of(app).BottomInset(s.width, s.height) : 0;
        const float top = h - (insets ? eng::UiHub::Of(app).TopInset(s.width, s.height) : 0);
        eng::Rect r = eng::UiRectOf(b->transform(), s.width, s.height);
        // A closed panel that slides away sits wholly off screen: hidden, not misplaced.
        if (r.x >= w || r.x + r.width <= 0 || r.y >= h || r.y + r.height <= 0) continue;
        SCOPED_TRACE(std::string(scene) + " " + PathOf(b->object()));
        EXPECT_GE(r.x, -0.5f);
        EXPECT_LE(r.x + r.width, w + 0.5f);
        EXPECT_GE(r.y, bottom - 0.5f);
        EXPECT_LE(r.y + r.height, top + 0.5f) << "under the cut-out or off the top";
        EXPECT_GT(r.width, 0);
        ++checked;
    }
    EXPECT_GT(checked, 0) << scene << ": no buttons found";
}

TEST(ScreenShapes, EveryPanelButtonStaysOnScreenAndClearOfTheCutOut) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " inset " +
                     std::to_string(static_cast<int>(s.topInset)));
        eng::test::TempDir data;
        eng::test::TestApp t;
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(
            data, {"display.topInset=" + std::to_string(s.topInset)}, /*offline=*/true)));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(t.app(), setup);
        t->Service<eng::Screen>() = eng::Screen{s.width, s.height};
        EXPECT_FLOAT_EQ(eng::UiHub::Of(t.app()).TopInset(s.width, s.height), s.topInset);

        ASSERT_TRUE(t->LoadSceneNow(0));
        t.Frames(5);
        ExpectButtonsInside(t.app(), s, "boot");
        app::test::SwitchLevelMapOff(t.app());  // the in-game panel, not the map
        ASSERT_TRUE(t->LoadSceneNow(1));
        ASSERT_TRUE(
            t.RunUntil([] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 10));
        t.Frames(5);
        ExpectButtonsInside(t.app(), s, "game");
    }
}

// A cut-out setting that is not a sane number of pixels falls back to none, with a log line.
TEST(ScreenShapes, BadTopInsetSettingsFallBackToNone) {
    for (const char* bad : {"-10", "5000", "\"tall\""}) {
        eng::test::TempDir data;
        eng::test::TestApp t;
        t->SetService(std::make_shared<eng::Platform>(
            app::test::TestPlatform(data, {std::string("display.topInset=") + bad}, /*offline=*/true)));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(t.app(), setup);
        EXPECT_EQ(eng::UiHub::Of(t.app()).TopInset(1080, 1920), 0) << bad;
        bool said = false;
        for (const auto& line : t->log.Lines())
            said = said || line.text.find("display.topInset") != std::string::npos;
        EXPECT_TRUE(said) << bad;
    }
}

}  // namespace
