// The between-levels flow on the real level loop: results, Next, Retry after 2 s of real time,
// direct mode, and the choice between the level map and a direct load.
#include <gtest/gtest.h>

#include <optional>

#include "app/testkit/Player.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/levels/tests/PlayWorld.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/EndGamePanel.h"
#include "sdk/analytics/RemoteManager.h"

namespace {

// Runs the real level loop in a PlayWorld. Tests call Start first, set flags on remote, then force
// a win with W or a loss with Q and look at the end panel.
struct Flow : ::testing::Test {
    std::unique_ptr<leveltest::PlayWorld> w;
    // Members are destroyed in reverse order, so the player goes before the world it points into.
    std::optional<app::test::Player> player;  // over w's App, so made with it
    TavoSdk::RemoteManager* remote = nullptr;

    void Start(int savedLevel, int ownedSkins = 1) {
        w = std::make_unique<leveltest::PlayWorld>(savedLevel, ownedSkins);
        player.emplace(w->t, app::test::PlayerOptions{.framesAfter = 2});
        ASSERT_TRUE(w->t.RunUntil([&] { return Level() != nullptr; }, 5)) << "no level was loaded";
        // Added once the level is up, so a test can change its settings before the result that
        // reads them.
        remote = &w->t->CreateObject("RemoteManager").AddComponent<TavoSdk::RemoteManager>();
        w->t.Frame();
    }
    // Tests keep this pointer from before a load and compare it afterwards: a different object
    // means the level was built anew, the same one means nothing was loaded.
    eng::SceneObject* Level() const {
        auto* gm = GameManager::Instance();
        return gm && gm->currentLevel ? &gm->currentLevel->object() : nullptr;
    }
    EndGamePanel* Panel() const { return MenuManager::Instance()->GetPanel<EndGamePanel>(); }
    bool Shown(const char* child) const {
        eng::SceneObject* o = w->t->Find(std::string("Canvas/EndGamePanel/") + child);
        return o && o->activeInHierarchy();
    }
    std::string Line() const { return Panel()->endGameText->text; }
    int Saved() const { return DataManager::Instance()->GetLevel(); }
};

TEST_F(Flow, WinShowsTheLineAndNextLoadsTheNextLevel) {
    Start(1);
    eng::SceneObject* first = Level();
    player->Key("W");
    EXPECT_TRUE(Shown(""));
    // The line names the level just won, although the saved level has already moved on to 2.
    EXPECT_EQ(Line(), "关卡1完成    ");
    EXPECT_TRUE(Shown("NextButton"));
    EXPECT_FALSE(Shown("RetryButton"));
    EXPECT_FALSE(Shown("SkipLevelButton"));
    EXPECT_EQ(Saved(), 2);
    player->Tap("Canvas/EndGamePanel/NextButton");
    ASSERT_NE(Level(), nullptr);
    EXPECT_NE(Level(), first);
    EXPECT_EQ(Level()->name, "Level02");
    EXPECT_FALSE(Shown(""));  // the load switched panels
}

TEST_F(Flow, LossOffersSkipAtOnceAndRetryAfterTwoRealSecondsThenRebuildsTheSameLevel) {
    Start(3);
    eng::SceneObject* first = Level();
    player->Key("Q");
    EXPECT_EQ(Line(), "关卡失败");
    EXPECT_TRUE(Shown("SkipLevelButton"));
    EXPECT_FALSE(Shown("NextButton"));
    EXPECT_FALSE(Shown("RetryButton"));
    w->t->time.timeScale = 0;  // an ad on screen: the delay still counts real time
    // The two checks bracket the 2 s delay: still hidden at 1.9 s, shown by 2.05 s, all with game
    // time stopped.
    w->t.RunSeconds(1.9);
    EXPECT_FALSE(Shown("RetryButton"));
    w->t.RunSeconds(0.15);
    EXPECT_TRUE(Shown("RetryButton"));
    EXPECT_FALSE(Shown("NextButton"));
    w->t->time.timeScale = 1;
    player->Tap("Canvas/EndGamePanel/RetryButton");
    ASSERT_NE(Level(), nullptr);
    // A new object under the same name shows that the level was rebuilt and not merely resumed.
    EXPECT_NE(Level(), first);
    EXPECT_EQ(Level()->name, "Level03");
    EXPECT_EQ(Saved(), 3);
}

// The panel object lives on between attempts, so each result must set both looks, not only its own.
TEST_F(Flow, TheCardLooksTheWayTheLastResultWent) {
    // Loss, win, loss goes through both changes of look, so a result that only switched on its own
    // decoration would leave the other one visible and fail.
    Start(2);
    player->Key("Q");
    EXPECT_TRUE(Shown("Card/LoseDecor"));
    EXPECT_FALSE(Shown("Card/WinDecor"));
    // Retry is not there to tap until its delay has run out.
    w->t.RunSeconds(EndGamePanel::kRetryDelay + 0.1);
    player->Tap("Canvas/EndGamePanel/RetryButton");
    ASSERT_NE(Level(), nullptr);
    player->Key("W");
    EXPECT_TRUE(Shown("Card/WinDecor"));
    EXPECT_FALSE(Shown("Card/LoseDecor"));
    player->Tap("Canvas/EndGamePanel/NextButton");
    ASSERT_NE(Level(), nullptr);
    player->Key("Q");
    EXPECT_TRUE(Shown("Card/LoseDecor"));
    EXPECT_FALSE(Shown("Card/WinDecor"));
}

// A frame 0.1 s into the win and one 1.5 s in must differ: the pieces fly up, fall and fade, and
// the next win throws them again. Real time, so an ad freezing game time does not freeze them.
TEST_F(Flow, WinConfettiBurstsFallsAndFadesAndTheCardPopsIn) {
    Start(1);
    player->Key("W");
    eng::SceneObject* decor = w->t->Find("Canvas/EndGamePanel/Card/WinDecor");
    eng::SceneObject* card = w->t->Find("Canvas/EndGamePanel/Card");
    ASSERT_TRUE(decor && card);
    std::vector<eng::RectTransform*> pieces;
    std::vector<eng::Image*> images;
    // Pieces are picked by name prefix, so other children of the decoration are left out. The cast
    // also needs each one to have a RectTransform.
    for (eng::Transform* c : decor->transform().children())
        if (c->object().name.rfind("Confetti", 0) == 0) {
            pieces.push_back(dynamic_cast<eng::RectTransform*>(c));
            images.push_back(c->object().GetComponent<eng::Image>());
        }
    ASSERT_GE(pieces.size(), 12u);
    EXPECT_LT(card->transform().localScale.x, 1) << "the card starts small and pops in";
    // Game time stops here, so all the movement checked below must come from real time.
    w->t->time.timeScale = 0;
    w->t.RunSeconds(0.1);
    std::vector<eng::Vec2> early;
    for (auto* p : pieces) early.push_back(p->anchoredPosition);
    float highest = -1e9f;
    w->t.RunSeconds(0.3);
    // Takes the highest position over all pieces at 0.4 s, and the next check compares it with
    // where the first piece was at 0.1 s.
    for (auto* p : pieces) highest = std::max(highest, p->anchoredPosition.y);
    EXPECT_GT(highest, early[0].y) << "they fly up first";
    w->t.RunSeconds(1.1);  // 1.5 s in
    int moved = 0, fell = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Each comparison adds 0 or 1. All pieces must have moved more than 50 units since 0.1 s,
        // while a single one below its early height is enough for the fall.
        moved += (pieces[i]->anchoredPosition - early[i]).Length() > 50;
        fell += pieces[i]->anchoredPosition.y < early[i].y;
    }
    EXPECT_EQ(moved, static_cast<int>(pieces.size()));
    EXPECT_GT(fell, 0);
    EXPECT_NEAR(card->transform().localScale.x, 1, 1e-3f);
    // Brings the total to 3.5 s, by which every piece must have faded out completely.
    w->t.RunSeconds(2.0);
    for (auto* img : images) EXPECT_FLOAT_EQ(img->color.a, 0) << "gone after their lives";
    w->t->time.timeScale = 1;
}

TEST_F(Flow, DirectModeWithoutGiftBoxMovesOnByItself) {
    Start(1);
    remote->remote_direct_inter_on_off = true;
    // With no gift box to run the flow, the end panel has to move on by itself after
    // remote_endpanel_duration.
    remote->remote_watchandget_interval = 0;
    remote->remote_endpanel_duration = 1.5f;
    player->Key("W");
    EXPECT_FALSE(Shown("NextButton"));
    // Checks on both sides of the 1.5 s duration: still Level01 at 1.4 s, Level02 by 1.6 s.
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
    player->Key("W");
    EXPECT_TRUE(Shown("NextButton"));
    // Four times the 0.5 s duration, so a move the end panel made on its own would have happened
    // by now.
    w->t.RunSeconds(2);
    EXPECT_EQ(Level()->name, "Level01");
}

TEST_F(Flow, WithTheLevelMapOnNextOpensTheMapAndLoadsNothing) {
    Start(1);
    // The map is assembled by hand and added to the MenuManager's list so that Next can find it.
    eng::SceneObject& mapObj = w->t->CreateObject("Map");
    mapObj.AddComponent<eng::CanvasGroup>();
    auto& map = mapObj.AddComponent<OverworldPanel>();
    MenuManager::Instance()->panels.emplace_back(&map);
    // Closed before the win, so finding it active later shows that Next opened it.
    map.Close();
    remote->remote_overworld_on_off = true;
    eng::SceneObject* first = Level();
    player->Key("W");
    player->Tap("Canvas/EndGamePanel/NextButton");
    EXPECT_TRUE(mapObj.activeSelf());
    EXPECT_EQ(Level(), first);
    EXPECT_TRUE(Shown(""));  // stays under the map
}

TEST_F(Flow, WithTheLevelMapOnButNoMapInTheSceneNextStillLoads) {
    Start(1);
    // The flag is on but no OverworldPanel is registered, so Next must fall back to loading the
    // level and log why.
    remote->remote_overworld_on_off = true;
    player->Key("W");
    player->Tap("Canvas/EndGamePanel/NextButton");
    ASSERT_NE(Level(), nullptr);
    EXPECT_EQ(Level()->name, "Level02");
    EXPECT_TRUE(
        w->t->log.Contains("EndGamePanel: level map switched on but not in the scene; loading the level"));
}

TEST_F(Flow, LoopingPhaseShowsTheAuthoredCountOnEveryWin) {
    // At saved level 25 a win reports 24 and leaves the saved level at 25, so the second round has
    // to show exactly the same line as the first.
    Start(25);
    for (int round = 0; round < 2; ++round) {
        player->Key("W");
        EXPECT_EQ(Line(), "关卡24完成    ");
        EXPECT_EQ(Saved(), 25);
        player->Tap("Canvas/EndGamePanel/NextButton");
        ASSERT_NE(Level(), nullptr);
    }
}

// Needs no running game, since the line is built from the number alone. The cases run from one to
// three digits and include the trailing spaces, which are part of the expected text.
TEST(EndGameText, WinLineTable) {
    struct Case {
        int level;
        const char* line;
    } cases[] = {
        {1, "关卡1完成    "}, {7, "关卡7完成    "}, {12, "关卡12完成    "}, {100, "关卡100完成    "}};
    for (auto& c : cases) EXPECT_EQ(EndGamePanel::WinLine(c.level), c.line) << c.level;
    EXPECT_STREQ(EndGamePanel::kLostLine, "关卡失败");
}

}  // namespace
