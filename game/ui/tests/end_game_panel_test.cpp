// The between-levels flow on the real level loop: results, Next, Retry after 2 s of real time,
// direct mode, and the choice between the level map and a direct load.
#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/levels/tests/PlayWorld.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/EndGamePanel.h"
#include "sdk/analytics/RemoteManager.h"

namespace {

// Drives the real level loop through keys and taps, then reads the outcome from the panel, the
// level object and the saved level number.
struct Flow : ::testing::Test {
    std::unique_ptr<leveltest::PlayWorld> w;
    TavoSdk::RemoteManager* remote = nullptr;

    void Start(int savedLevel, int ownedSkins = 1) {
        w = std::make_unique<leveltest::PlayWorld>(savedLevel, ownedSkins);
        ASSERT_TRUE(w->t.RunUntil([&] { return Level() != nullptr; }, 5)) << "no level was loaded";
        // The RemoteManager is added after the first level has loaded, so tests can set its fields
        // before they end the level. Start must therefore run before remote is used.
        remote = &w->t->CreateObject("RemoteManager").AddComponent<TavoSdk::RemoteManager>();
        w->t.Frame();
    }
    eng::SceneObject* Level() const {
        auto* gm = GameManager::Instance();
        return gm && gm->currentLevel ? &gm->currentLevel->object() : nullptr;
    }
    EndGamePanel* Panel() const { return MenuManager::Instance()->GetPanel<EndGamePanel>(); }
    // Asks for visibility in the hierarchy, so a child of a closed panel counts as hidden even if
    // its own flag is on. An empty name asks about the panel itself.
    bool Shown(const char* child) const {
        eng::SceneObject* o = w->t->Find(std::string("Canvas/EndGamePanel/") + child);
        return o && o->activeInHierarchy();
    }
    std::string Line() const { return Panel()->endGameText->text; }
    // W wins the current level and Q loses it; the single frame lets the panel react.
    void Key(const char* k) {
        w->input->PressKey(k);
        w->t.Frame();
    }
    void Tap(const char* button) {
        ASSERT_TRUE(w->input->LoadScript(std::string(R"({"steps":[{"tap":"Canvas/EndGamePanel/)") + button +
                                         R"("}]})"));
        ASSERT_TRUE(w->t.RunUntil([&] { return !w->input->scriptRunning(); }, 3));
        // The tap's effects, such as a level load, get two frames before the test looks.
        w->t.Frames(2);
    }
    int Saved() const { return DataManager::Instance()->GetLevel(); }
};

TEST_F(Flow, WinShowsTheLineAndNextLoadsTheNextLevel) {
    Start(1);
    eng::SceneObject* first = Level();
    Key("W");
    EXPECT_TRUE(Shown(""));
    EXPECT_EQ(Line(), "关卡1完成    ");
    EXPECT_TRUE(Shown("NextButton"));
    EXPECT_FALSE(Shown("RetryButton"));
    EXPECT_FALSE(Shown("SkipLevelButton"));
    // The saved level has already moved to 2 before Next is tapped: the win advances it, and Next
    // just loads what is saved.
    EXPECT_EQ(Saved(), 2);
    Tap("NextButton");
    ASSERT_NE(Level(), nullptr);
    EXPECT_NE(Level(), first);
    EXPECT_EQ(Level()->name, "Level02");
    EXPECT_FALSE(Shown(""));  // the load switched panels
}

TEST_F(Flow, LossOffersSkipAtOnceAndRetryAfterTwoRealSecondsThenRebuildsTheSameLevel) {
    Start(3);
    eng::SceneObject* first = Level();
    Key("Q");
    EXPECT_EQ(Line(), "关卡失败");
    EXPECT_TRUE(Shown("SkipLevelButton"));
    EXPECT_FALSE(Shown("NextButton"));
    EXPECT_FALSE(Shown("RetryButton"));
    w->t->time.timeScale = 0;  // an ad on screen: the delay still counts real time
    w->t.RunSeconds(1.9);
    EXPECT_FALSE(Shown("RetryButton"));
    // 1.9 + 0.15 = 2.05 s, so the two checks close in on the 2 s delay from both sides.
    w->t.RunSeconds(0.15);
    EXPECT_TRUE(Shown("RetryButton"));
    EXPECT_FALSE(Shown("NextButton"));
    w->t->time.timeScale = 1;
    Tap("RetryButton");
    ASSERT_NE(Level(), nullptr);
    EXPECT_NE(Level(), first);
    EXPECT_EQ(Level()->name, "Level03");
    // A loss leaves the saved level alone, so Retry builds Level03 again as a new object.
    EXPECT_EQ(Saved(), 3);
}

// The panel object lives on between attempts, so each result must set both looks, not only its own.
TEST_F(Flow, TheCardLooksTheWayTheLastResultWent) {
    Start(2);
    Key("Q");
    EXPECT_TRUE(Shown("Card/LoseDecor"));
    EXPECT_FALSE(Shown("Card/WinDecor"));
    w->t.RunSeconds(EndGamePanel::kRetryDelay + 0.1);
    Tap("RetryButton");
    ASSERT_NE(Level(), nullptr);
    Key("W");
    EXPECT_TRUE(Shown("Card/WinDecor"));
    EXPECT_FALSE(Shown("Card/LoseDecor"));
    Tap("NextButton");
    ASSERT_NE(Level(), nullptr);
    // Losing once more after a win checks the change in the other direction, where the win look
    // has to be switched off.
    Key("Q");
    EXPECT_TRUE(Shown("Card/LoseDecor"));
    EXPECT_FALSE(Shown("Card/WinDecor"));
}

TEST_F(Flow, DirectModeWithoutGiftBoxMovesOnByItself) {
    Start(1);
    remote->remote_direct_inter_on_off = true;
    // An interval of 0 turns the gift box off, which leaves the end panel to move on alone. The
    // checks at 1.4 s and 1.6 s bracket the 1.5 s set below.
    remote->remote_watchandget_interval = 0;
    remote->remote_endpanel_duration = 1.5f;
    Key("W");
    EXPECT_FALSE(Shown("NextButton"));
    w->t.RunSeconds(1.4);
    EXPECT_EQ(Level()->name, "Level01");
    w->t.RunSeconds(0.2);
    ASSERT_NE(Level(), nullptr);
    EXPECT_EQ(Level()->name, "Level02");
}

TEST_F(Flow, DirectModeWithAGiftBoxIntervalWaitsForNext) {
    Start(1, 9);
    remote->remote_direct_inter_on_off = true;
    remote->remote_watchandget_interval = 3;
    remote->remote_endpanel_duration = 0.5f;
    Key("W");
    EXPECT_TRUE(Shown("NextButton"));
    // Four times the 0.5 s duration: with an interval of 3 the end panel must not start its own
    // move, and the level stays until Next is tapped.
    w->t.RunSeconds(2);
    EXPECT_EQ(Level()->name, "Level01");
}

TEST_F(Flow, WithTheLevelMapOnNextOpensTheMapAndLoadsNothing) {
    Start(1);
    eng::SceneObject& mapObj = w->t->CreateObject("Map");
    mapObj.AddComponent<eng::CanvasGroup>();
    auto& map = mapObj.AddComponent<OverworldPanel>();
    // The map is made by hand, so it has to be put in the menu manager's list for the panel lookup
    // to find it.
    MenuManager::Instance()->panels.emplace_back(&map);
    // Closed first, so that finding it active later proves that Next opened it.
    map.Close();
    remote->remote_overworld_on_off = true;
    eng::SceneObject* first = Level();
    Key("W");
    Tap("NextButton");
    EXPECT_TRUE(mapObj.activeSelf());
    EXPECT_EQ(Level(), first);
    EXPECT_TRUE(Shown(""));  // stays under the map
}

TEST_F(Flow, WithTheLevelMapOnButNoMapInTheSceneNextStillLoads) {
    Start(1);
    // The switch is on but no map was registered, so Next has to fall back to loading the level
    // and log why.
    remote->remote_overworld_on_off = true;
    Key("W");
    Tap("NextButton");
    ASSERT_NE(Level(), nullptr);
    EXPECT_EQ(Level()->name, "Level02");
    EXPECT_TRUE(
        w->t->log.Contains("EndGamePanel: level map switched on but not in the scene; loading the level"));
}

TEST_F(Flow, LoopingPhaseShowsTheAuthoredCountOnEveryWin) {
    Start(25);
    // With 25 saved, a win still reads 24 and the save stays at 25. The second round shows that
    // this state holds instead of creeping up by one with each win.
    for (int round = 0; round < 2; ++round) {
        Key("W");
        EXPECT_EQ(Line(), "关卡24完成    ");
        EXPECT_EQ(Saved(), 25);
        Tap("NextButton");
        ASSERT_NE(Level(), nullptr);
    }
}

TEST(EndGameText, WinLineTable) {
    struct Case {
        int level;
        // Compared exactly, including the four spaces at the end of the win line.
        const char* line;
    } cases[] = {
        {1, "关卡1完成    "}, {7, "关卡7完成    "}, {12, "关卡12完成    "}, {100, "关卡100完成    "}};
    for (auto& c : cases) EXPECT_EQ(EndGamePanel::WinLine(c.level), c.line) << c.level;
    EXPECT_STREQ(EndGamePanel::kLostLine, "关卡失败");
}

}  // namespace
