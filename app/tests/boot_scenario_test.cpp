// A first launch played as a player would: the consent panel answered by taps, then the game, and
// its first level reached from the level map, fastened by a drag and driven off with Go.

#include <gtest/gtest.h>

#include "app/Engine.h"
#include "app/testkit/Player.h"
#include "app/testkit/WindowedGame.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"

namespace {

struct BootScenario : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    app::test::Player player{t};
    void SetUp() override {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {}, /*offline=*/true)));
        app::EngineSetup setup;
        app::InstallEngine(t.app(), setup);
        ASSERT_TRUE(t->LoadSceneNow(0));
    }
};

TEST_F(BootScenario, ConsentAnsweredByTapsLeadsIntoTheGame) {
    ASSERT_TRUE(player.WaitFor("TavoCore/GDPRPanel/Panel", true, 20));
    t.RunSeconds(0.5);
    player.Tap("TavoCore/GDPRPanel/Panel/ConsentBox");
    player.Tap("TavoCore/GDPRPanel/Panel/OkButton");
    EXPECT_EQ(eng::Platform::Of(t.app()).prefs.GetInt("kestrel_consent", -1), 1);
    EXPECT_TRUE(t.RunUntil([&] { return t->activeSceneIndex() == 1; }, 20));
}

TEST_F(BootScenario, FirstLevelReachedFromTheMapIsFastenedByADragAndWonWithGo) {
    ASSERT_TRUE(player.WaitFor("TavoCore/GDPRPanel/Panel", true, 20));
    t.RunSeconds(0.5);
    player.Tap("TavoCore/GDPRPanel/Panel/ConsentBox");
    player.Tap("TavoCore/GDPRPanel/Panel/OkButton");
    // The packaged defaults switch the level map on: its play button is the way into level 1.
    ASSERT_TRUE(player.WaitFor("Canvas/OverworldPanel/PlayButton", true, 30));
    t.RunSeconds(0.5);
    ASSERT_TRUE(player.Tap("Canvas/OverworldPanel/PlayButton"));
    ASSERT_TRUE(player.WaitFor("Level01/Ropes/Belt1/End", true));
    t.RunSeconds(0.5);
    eng::SceneObject* go = t->Find("Canvas/InGamePanel/GoButton");
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->activeInHierarchy()) << "Go before anything is fastened";
    ASSERT_TRUE(player.Drag("Level01/Ropes/Belt1/End", "Level01/Buckles/Buckle1", 0.35));
    ASSERT_TRUE(player.WaitFor("Canvas/InGamePanel/GoButton", true, 3)) << "a fastened belt shows Go";
    ASSERT_TRUE(player.Tap("Canvas/InGamePanel/GoButton"));
    EXPECT_TRUE(player.WaitFor("Canvas/EndGamePanel/NextButton", true, 20)) << "the belted load stays: a win";
}

}  // namespace
