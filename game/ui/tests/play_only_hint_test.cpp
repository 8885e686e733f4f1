// The drag hint of the game scene, played headless through the real pointer: it shows while the
// player fastens belts and is gone from the moment the car drives off until the next attempt.

#include <gtest/gtest.h>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/InGamePanel.h"

namespace {

struct DragHint : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    InGamePanel* panel = nullptr;

    void SetUp() override {
        // The first car level: a truck strap's press shrinks the shop button and its hint (the
        // shop button's own animation), which would hide what the hint itself does.
        eng::Json pd = eng::ParseJson(*t->ReadContent("playerData.json")).value_or(eng::Json::object());
        pd["level"] = 4;
        data.Write("playerData.json", pd.dump());
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
        app::test::SwitchLevelMapOff(t.app());  // straight into the level
        ASSERT_TRUE(t->LoadSceneNow(1));
        ASSERT_TRUE(
            t.RunUntil([] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 5));
        t.RunSeconds(0.5);
        panel = MenuManager::Instance()->GetPanel<InGamePanel>();
        ASSERT_TRUE(panel && panel->dragToMove);
    }
    float Alpha() const { return eng::GroupAlphaOf(*panel->dragToMove); }
    float Scale() const { return panel->dragToMove->transform().localScale.x; }
    std::string LevelName() const {
        GameManager* gm = GameManager::Instance();
        return gm && gm->currentLevel ? gm->currentLevel->object().name : "";
    }
    void Play(const std::string& script) {
        ASSERT_TRUE(input->LoadScript(script));
        ASSERT_TRUE(t.RunUntil([&] { return !input->scriptRunning(); }, 10));
        ASSERT_FALSE(input->scriptFailed());
    }
};

TEST_F(DragHint, GoneFromGoUntilTheNextLevelWithoutTouchingItsScale) {
    EXPECT_FLOAT_EQ(Alpha(), 1);
    Play(R"({"steps": [
        {"drag": {"from": "Level04/Ropes/Belt1/End", "to": "Level04/Buckles/Buckle1", "seconds": 0.4}},
        {"wait": 0.3}, {"tap": "Canvas/InGamePanel/GoButton"}]})");
    EXPECT_GT(Alpha(), 0.5f) << "fades, does not blink out";
    t.RunSeconds(0.3);
    EXPECT_EQ(GameManager::Instance()->gameState, GameState::countdown);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    EXPECT_FLOAT_EQ(Scale(), 1) << "the shop button's animation owns the scale";

    ASSERT_TRUE(t.RunUntil([] { return GameManager::Instance()->gameState == GameState::pause; }, 6));
    t.RunSeconds(0.5);
    EXPECT_FLOAT_EQ(Alpha(), 0) << "stays away under the end panel";
    // The gift box holds Next back while it counts, and when it is full its no-thanks goes on.
    const std::string next = "Canvas/EndGamePanel/NextButton",
                      noThanks = "Canvas/WatchAndGetPanel/NoThanksButton";
    auto shown = [&](const std::string& path) {
        eng::SceneObject* o = t->Find(path);
        return o && o->activeInHierarchy();
    };
    ASSERT_TRUE(t.RunUntil([&] { return shown(next) || shown(noThanks); }, 6));
    Play(R"({"steps": [{"tap": ")" + (shown(next) ? next : noThanks) + R"("}]})");
    ASSERT_TRUE(t.RunUntil([&] { return LevelName() == "Level05"; }, 3));
    t.RunSeconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(), 1) << "back for the next attempt, on every level";
}

TEST_F(DragHint, ComesBackWhilePlayResumesUnderFrozenGameTime) {
    GameManager::Instance()->gameState = GameState::pause;
    t.RunSeconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    t->time.timeScale = 0;  // an ad or the store on screen
    GameManager::Instance()->gameState = GameState::play;
    t.RunSeconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(), 1);
}

}  // namespace
