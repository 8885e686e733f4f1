// The level map in a real window, opened after a win: the 3D map is drawn over the finished level
// and its panels, with the play button on top. Needs a display (make test runs under xvfb-run);
// STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include "app/testkit/WindowedGame.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/EndGamePanel.h"

namespace {

struct MapWindow : app::test::WindowedGame {};

TEST_F(MapWindow, TheMapAfterAWinCoversTheLevelAndItsPanels) {
    data.Write("playerData.json", R"({"level": 4, "ropes": [0], "reels": [0]})");
    if (!Open({}, /*offline=*/true)) return;
    t->dt = 0.1;  // few frames: the flow itself is tested headless
    ASSERT_TRUE((*t)->LoadSceneNow(1));
    ASSERT_TRUE(t->RunUntil([] { return GameManager::Instance() && GameManager::Instance()->isReady; }, 5));
    t->Frame();
    GameManager& gm = *GameManager::Instance();
    gm.LoadLevel(4);
    t->Frame();
    gm.Win();
    t->Frame();
    MenuManager::Instance()->GetPanel<EndGamePanel>()->OnNextButtonPressed();
    t->RunSeconds(0.3);
    renderer->Screenshot(data.str() + "/map.png");

    eng::Color play = At(290, 1700);  // the play button, green, left of its label
    EXPECT_GT(play.g, 0.6f);
    EXPECT_LT(play.r, 0.4f);
    eng::Color restart = At(80, 90);  // where the level's blue restart button was
    EXPECT_FALSE(restart.b > 0.8f && restart.r < 0.4f) << "the in-game panel shows through the map";
    // Grass at the sides of the road, not the level's sky or the end panel's dim.
    int grass = 0;
    for (float y = 400; y < 1400; y += 100)
        for (float x : {40.0f, 1040.0f}) {
            eng::Color c = At(x, y);
            grass += (c.g > c.r + 0.1f && c.g > c.b + 0.15f) ? 1 : 0;
        }
    EXPECT_GE(grass, 14) << "of 20 points at the screen's sides";
}

}  // namespace
