// The in-game panel under the panels that cover the screen, played headless through the real
// pointer: its title and buttons fade out under the store, the settings and the end panel (so
// the covering panel's own title and close button are not drawn over them, nor taps sent to
// them) and come back when play resumes; the shop button is dimmed and dead outside play.

#include <gtest/gtest.h>

#include <string>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/CoveredHud.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/InstantOfferPanel.h"
#include "game/ui/PlayOnlyHint.h"
#include "game/ui/StorePanel.h"

namespace {

// Each test gets its own temporary data folder and an app booted to level 4 with the network off,
// then steers the game through scripted keys, taps and drags.
struct CoveredHudGame : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    InGamePanel* panel = nullptr;

    void SetUp() override {
        // Starts from the content's own playerData.json and replaces only the level, so the other
        // fields keep their values; text that does not parse gives an empty object. The file is
        // written before the engine is installed and the scene loaded, so the game starts from it.
        eng::Json pd = eng::ParseJson(*t->ReadContent("playerData.json")).value_or(eng::Json::object());
        pd["level"] = 4;  // a car level: no truck strap shrinks the shop button
        data.Write("playerData.json", pd.dump());
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
        // With the level map off the scene goes straight into a level, which the wait below
        // depends on.
        app::test::SwitchLevelMapOff(t.app());
        ASSERT_TRUE(t->LoadSceneNow(1));
        ASSERT_TRUE(
            t.RunUntil([] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 5));
        t.RunSeconds(0.5);
        // The helpers dereference these pointers without a check, so setup stops here if one is
        // missing.
        panel = MenuManager::Instance()->GetPanel<InGamePanel>();
        ASSERT_TRUE(panel && panel->inGameText && panel->skiplevelButton);
    }
    // Wraps the steps in a script and runs frames until it ends. The result is false if the script
    // is refused, is still running after 10 s or has a failed step, so a tap that goes wrong fails
    // the test where it was made.
    bool Play(const std::string& steps) {
        if (!input->LoadScript(R"({"steps": [)" + steps + "]}")) return false;
        return t.RunUntil([&] { return !input->scriptRunning(); }, 10) && !input->scriptFailed();
    }
    // A path that is not found counts as hidden, and so does an active object under an inactive
    // parent.
    bool Shown(const std::string& path) {
        eng::SceneObject* o = t->Find(path);
        return o && o->activeInHierarchy();
    }
    float TitleAlpha() const { return eng::GroupAlphaOf(panel->inGameText->object()); }
    // What a tap on the in-game skip button's centre would reach.
    eng::SceneObject* UnderSkipButton() {
        const eng::Screen& s = t->Service<eng::Screen>();
        // The rectangle is in screen pixels, and its middle is the point to probe: x = 100 with a
        // width of 80 probes x = 140.
        eng::Rect r = eng::UiRectOf(panel->skiplevelButton->transform(), s.width, s.height);
        return eng::UiHub::Of(t.app()).Raycast({r.x + r.width / 2, r.y + r.height / 2});
    }
    // Climbs from the hit object to the top of its tree, so hitting a child of the button, such as
    // its label, counts as hitting the button. A raycast that hit nothing passes null and gives
    // false.
    static bool Within(const eng::SceneObject* o, const eng::SceneObject& root) {
        for (const eng::Transform* p = o ? &o->transform() : nullptr; p; p = p->parent())
            if (&p->object() == &root) return true;
        return false;
    }
    std::string LevelName() const {
        GameManager* gm = GameManager::Instance();
        return gm && gm->currentLevel ? gm->currentLevel->object().name : "";
    }
};

TEST_F(CoveredHudGame, FadesUnderEachFullScreenPanelAndComesBackWhenItCloses) {
    struct Case {
        const char* name;
        std::string open, shownPath, close;
    } cases[] = {
        {"store", R"({"tap": "Canvas/InGamePanel/ShopButton"})", "Canvas/StorePanel",
         R"({"tap": "Canvas/StorePanel/Header/CloseButton"})"},
        {"settings", R"({"tap": "Canvas/InGamePanel/SettingsButton"})", "Canvas/SettingsPanel",
         R"({"tap": "Canvas/SettingsPanel/Card/CloseButton"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked at the start of each case, so the settings case also relies on the store case
        // having restored the title fully.
        ASSERT_FLOAT_EQ(TitleAlpha(), 1);
        EXPECT_TRUE(Within(UnderSkipButton(), *panel->skiplevelButton));
        // The short wait lands in the middle of the fade: the title must still be partly visible
        // here and gone 0.3 s later.
        ASSERT_TRUE(Play(c.open + R"(, {"wait": 0.1})"));
        ASSERT_TRUE(Shown(c.shownPath));
        EXPECT_GT(TitleAlpha(), 0) << "fades, does not blink out";
        t.RunSeconds(0.3);
        EXPECT_FLOAT_EQ(TitleAlpha(), 0);
        EXPECT_FALSE(Within(UnderSkipButton(), *panel->skiplevelButton))
            << "a tap there is the covering panel's";
        // The wait after the closing tap leaves time for the fade back to finish before the alpha
        // is read.
        ASSERT_TRUE(Play(c.close + R"(, {"wait": 0.4})"));
        ASSERT_FALSE(Shown(c.shownPath));
        EXPECT_FLOAT_EQ(TitleAlpha(), 1);
    }
}

TEST_F(CoveredHudGame, StaysAwayUnderTheEndPanelUntilTheNextLevel) {
    ASSERT_TRUE(Play(R"({"key": "W"}, {"wait": 0.5})"));
    ASSERT_TRUE(Shown("Canvas/EndGamePanel"));
    EXPECT_FLOAT_EQ(TitleAlpha(), 0);
    EXPECT_FALSE(Within(UnderSkipButton(), *panel->skiplevelButton));
    const std::string next = "Canvas/EndGamePanel/NextButton",
                      noThanks = "Canvas/WatchAndGetPanel/NoThanksButton";
    // Which button ends the wait depends on the gift box: Next returns after a partial fill, while
    // a full box offers no-thanks 3 s after the count ends. The 6 s limit covers the longer path.
    ASSERT_TRUE(t.RunUntil([&] { return Shown(next) || Shown(noThanks); }, 6));
    EXPECT_FLOAT_EQ(TitleAlpha(), 0) << "the gift box lies over the end panel";
    // Either button leads to the next level here, so the test taps the one that is up and stays
    // valid for both outcomes.
    ASSERT_TRUE(Play(R"({"tap": ")" + (Shown(next) ? next : noThanks) + R"("})"));
    // Level 4 was won, so the level that follows must be Level05; only then may the title return.
    ASSERT_TRUE(t.RunUntil([&] { return LevelName() == "Level05"; }, 3));
    t.RunSeconds(0.3);
    EXPECT_FLOAT_EQ(TitleAlpha(), 1);
}

TEST_F(CoveredHudGame, AnOfferThatDoesNotShowLeavesTheHudAlone) {
    // The offer shows only on the levels its interval picks; level 4 is not one of them.
    auto* hud = panel->GetComponent<CoveredHud>();
    ASSERT_TRUE(hud);
    // The panel is asked to open but declines, so the HUD must react to a panel that really shows
    // and not to the request.
    MenuManager::Instance()->OpenPanel<InstantOfferPanel>();
    t.RunSeconds(0.3);
    EXPECT_FALSE(hud->covered());
    EXPECT_FLOAT_EQ(TitleAlpha(), 1);
}

TEST_F(CoveredHudGame, TheShopButtonIsDimmedAndDeadOutsidePlay) {
    eng::SceneObject& shop = panel->shopButton->object();
    auto* live = shop.GetComponent<PlayOnlyButton>();
    ASSERT_TRUE(live);
    EXPECT_FLOAT_EQ(eng::GroupAlphaOf(shop), 1);
    // Fastens the level's strap by dragging its end to the buckle, then presses Go, which moves
    // the game from play into the countdown.
    ASSERT_TRUE(Play(
        R"({"drag": {"from": "Level04/Ropes/Belt1/End", "to": "Level04/Buckles/Buckle1", "seconds": 0.4}},
                        {"wait": 0.3}, {"tap": "Canvas/InGamePanel/GoButton"}, {"wait": 0.3})"));
    ASSERT_EQ(GameManager::Instance()->gameState, GameState::countdown);
    EXPECT_FALSE(live->live());
    // The two bounds together mean dimmed but visible: an alpha of 1 would fail the first and 0
    // the second.
    EXPECT_LT(eng::GroupAlphaOf(shop), 0.6f);
    EXPECT_GT(eng::GroupAlphaOf(shop), 0.2f) << "dimmed, still there";
    // The tap is aimed at the dead button and must neither open the store nor disturb the
    // countdown.
    ASSERT_TRUE(Play(R"({"tap": "Canvas/InGamePanel/ShopButton"}, {"wait": 0.3})"));
    EXPECT_FALSE(Shown("Canvas/StorePanel"));
    EXPECT_EQ(GameManager::Instance()->gameState, GameState::countdown) << "the drive goes on";
    // Back in play on the next attempt, and live again.
    ASSERT_TRUE(t.RunUntil([] { return GameManager::Instance()->gameState == GameState::pause; }, 8));
    // Loading the level again starts a new attempt, which must make the button live without any
    // call to it from the test.
    GameManager::Instance()->LoadLevel(4);
    t.RunSeconds(0.3);
    EXPECT_TRUE(live->live());
    EXPECT_FLOAT_EQ(eng::GroupAlphaOf(shop), 1);
    // Same tap and same wait as during the countdown. That it opens the store now shows the
    // earlier tap failed because the button was dead, not because the path or the timing was
    // wrong.
    ASSERT_TRUE(Play(R"({"tap": "Canvas/InGamePanel/ShopButton"}, {"wait": 0.3})"));
    EXPECT_TRUE(Shown("Canvas/StorePanel"));
}

}  // namespace
