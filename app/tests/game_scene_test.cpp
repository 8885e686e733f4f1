// The game scene in a real window: the in-game panel over the car scenery. Needs a display (make
// test runs under xvfb-run); STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "game/core/GameManager.h"

namespace {

struct GameSceneWindow : app::test::WindowedGame {
    void SetUp() override {
        if (!Open({}, /*offline=*/true)) return;
        app::test::SwitchLevelMapOff(t->app());  // the in-game panel, not the map
        ASSERT_TRUE((*t)->LoadSceneNow(1));
        ASSERT_TRUE(
            t->RunUntil([] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 10));
        t->Frames(10);
    }
};

TEST_F(GameSceneWindow, InGamePanelOverTheCarScenery) {
    renderer->Screenshot(data.str() + "/game.png");
    // Title glyphs: white pixels inside the title's rectangle.
    int white = 0;
    for (float x = 300; x < 780; x += 6)
        for (float y = 70; y < 200; y += 6) {
            eng::Color c = At(x, y);
            white += (c.r > 0.93f && c.g > 0.93f && c.b > 0.93f) ? 1 : 0;
        }
    EXPECT_GT(white, 20);
    eng::Color restart = At(80, 90);  // blue button, left of the title
    EXPECT_GT(restart.b, 0.8f);
    EXPECT_LT(restart.r, 0.4f);
    eng::Color shop = At(1000, 1810);  // rose button, bottom right
    EXPECT_GT(shop.r, 0.85f);
    EXPECT_LT(shop.g, 0.4f);
    eng::Color road = At(1020, 1250);  // the car scenery's road, right of the car
    EXPECT_NEAR(road.r, road.g, 0.1f);
    EXPECT_NEAR(road.g, road.b, 0.12f);
    EXPECT_GT(road.g, 0.2f);
    EXPECT_LT(road.g, 0.75f);
}

}  // namespace
