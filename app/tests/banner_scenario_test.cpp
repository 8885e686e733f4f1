// The game under the local network's banner, played as a player would: boot with stored consent,
// fasten the first belt with a drag, then tap GO! and the shop button near their bottom edges,
// where the banner would cover them if the game's canvas did not lay out above it.

#include <gtest/gtest.h>

#include <string>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/StorePanel.h"
#include "sdk/ads/Advertisements.h"

namespace {

struct BannerScenario : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    InGamePanel* panel = nullptr;

    void SetUp() override {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {}, /*offline=*/true)));
        eng::Platform::Of(t.app()).prefs.SetInt(TavoSdk::Advertisements::GDPR_CONSENT, 1);
        app::EngineSetup setup;
        input = app::InstallEngine(t.app(), setup).input;
        app::test::SwitchLevelMapOff(t.app());  // the in-game panel over the banner, straight after boot
        ASSERT_TRUE(t->LoadSceneNow(0));
        ASSERT_TRUE(t.RunUntil(
            [&] {
                GameManager* gm = GameManager::Instance();
                eng::SceneObject* banner = t->Find("Test Banner");
                return gm && gm->currentLevel && banner && banner->activeInHierarchy();
            },
            60));
        panel = MenuManager::Instance()->GetPanel<InGamePanel>();
        ASSERT_NE(panel, nullptr);
        t.RunSeconds(0.5);
    }
    void Play(const std::string& script) {
        ASSERT_TRUE(input->LoadScript(script));
        ASSERT_TRUE(t.RunUntil([&] { return !input->scriptRunning(); }, 20));
        ASSERT_FALSE(input->scriptFailed());
    }
    float BannerTop() {
        eng::SceneObject* strip = t->Find("Test Banner/Strip");
        if (!strip) return 0;
        eng::Rect r = static_cast<eng::RectTransform&>(strip->transform()).GetWorldRect();
        return r.y + r.height;
    }
    static eng::Rect RectOf(eng::SceneObject& o) {
        return static_cast<eng::RectTransform&>(o.transform()).GetWorldRect();
    }
    /// Press and release a little above the bottom edge of `button`, after checking that the
    /// press reaches it and not what lies over it.
    void TapLowOn(eng::SceneObject& button) {
        eng::Rect r = RectOf(button);
        eng::Vec2 p{r.x + r.width * 0.5f, r.y + r.height * 0.1f};
        auto hit = input->RaycastAll(p);
        ASSERT_TRUE(hit) << "nothing under " << button.Path();
        bool onButton = false;
        for (eng::Transform* tr = &hit->object->transform(); tr; tr = tr->parent())
            onButton |= &tr->object() == &button;
        ASSERT_TRUE(onButton) << button.Path() << " is covered by " << hit->object->Path();
        input->SetPointer(true, p);
        t.Frame();
        input->SetPointer(false, p);
        t.Frame();
    }
};

TEST_F(BannerScenario, GoAndShopStayWholeAboveTheBannerAndTakeTaps) {
    float top = BannerTop();
    ASSERT_GT(top, 100) << "the banner is on screen";
    Play(R"({ "steps": [ { "drag": { "from": "Level01/Ropes/Belt1/End", "to": "Level01/Buckles/Buckle1",
                                     "seconds": 0.4 } }, { "wait": 0.5 } ] })");
    eng::SceneObject& go = *panel->goButton;
    eng::SceneObject& shop = panel->shopButton->object();
    ASSERT_TRUE(go.activeInHierarchy()) << "the fastened belt shows GO!";
    EXPECT_GE(RectOf(go).y, top - 0.5f);
    EXPECT_GE(RectOf(shop).y, top - 0.5f);

    // The store opens only in play, so the shop button is tried before the drive.
    TapLowOn(shop);
    auto* store = MenuManager::Instance()->GetPanel<StorePanel>();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->object().activeSelf());
    store->OnCloseButtonPressed();
    t.RunSeconds(0.5);  // the shop button grows back

    TapLowOn(go);
    EXPECT_FALSE(go.activeSelf());
    EXPECT_EQ(GameManager::Instance()->gameState, GameState::countdown);
}

TEST_F(BannerScenario, TheLayoutFollowsTheBannerBeingHiddenAndShownAgain) {
    eng::SceneObject& shop = panel->shopButton->object();
    const float above = RectOf(shop).y;
    EXPECT_GE(above, BannerTop() - 0.5f);
    TavoSdk::Advertisements::HideBanner();
    t.Frame();
    // Back at its authored place, 60 reference pixels over the screen's bottom edge.
    EXPECT_NEAR(RectOf(shop).y, 60, 0.5f);
    TavoSdk::Advertisements::ShowBanner();
    t.Frame();
    EXPECT_NEAR(RectOf(shop).y, above, 0.5f);
}

}  // namespace
