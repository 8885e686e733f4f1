// The settings panel over a level in a real window: the gear opens it, and what is drawn is the
// card with its header and a switch that shows the saved setting. Needs a display (make test runs
// under xvfb-run); STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"

namespace {

struct SettingsWindow : app::test::WindowedGame {
    void SetUp() override {
        if (!Open({}, /*offline=*/true)) return;
        app::test::SwitchLevelMapOff(t->app());  // straight into a level
        ASSERT_TRUE((*t)->LoadSceneNow(1));
        ASSERT_TRUE(
            t->RunUntil([] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 10));
        t->Frames(10);
        auto* input = (*t)->GetSystem<eng::Input>();
        ASSERT_TRUE(input->LoadScript(R"({"steps":[{"tap":"Canvas/InGamePanel/SettingsButton"}]})"));
        ASSERT_TRUE(t->RunUntil([&] { return !input->scriptRunning(); }, 3));
        t->Frames(5);
    }
};

TEST_F(SettingsWindow, TheCardHeaderAndSwitchesAreDrawnOverTheDimmedLevel) {
    renderer->Screenshot(data.str() + "/settings.png");
    eng::Color card = At(200, 1100);  // cream card, left of the privacy button
    EXPECT_GT(card.r, 0.9f);
    EXPECT_GT(card.g, 0.88f);
    EXPECT_LT(card.b, 0.92f);
    eng::Color header = At(300, 360);  // blue title ribbon
    EXPECT_GT(header.b, 0.8f);
    EXPECT_LT(header.r, 0.4f);
    eng::Color on = At(690, 580);  // the sound switch's track: green while the sound is on
    EXPECT_GT(on.g, 0.6f);
    EXPECT_LT(on.r, 0.3f);
    eng::Color dim = At(1000, 1800);  // the shop button under the dim layer is darkened
    EXPECT_LT(app::test::Luma(dim), 0.45f);
}

}  // namespace
