// The boot scene's loading screen while the banner arrives, as a player sees it: the logo, the
// buckle and the loading text stay where the first loading frame put them when the banner shows
// under them (the loading screen covers the whole screen and lays out on all of it).

#include <gtest/gtest.h>

#include <string>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Canvas.h"
#include "sdk/ads/Advertisements.h"

namespace {

TEST(LoadingScreen, TheLogoHoldsStillWhenTheBannerAppears) {
    eng::test::TempDir data;
    eng::test::TestApp t;
    t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {}, /*offline=*/true)));
    eng::Platform::Of(t.app()).prefs.SetInt(TavoSdk::Advertisements::GDPR_CONSENT, 1);
    app::EngineSetup setup;
    app::InstallEngine(t.app(), setup);
    ASSERT_TRUE(t->LoadSceneNow(0));
    t.Frame();
    const std::string screen = "TavoCore/LoadingCanvas/LoadingScreen";
    const char* parts[] = {"Logo", "Buckle", "Text"};
    const eng::Screen& s = t->Service<eng::Screen>();
    auto rectOf = [&](const std::string& part) {
        eng::SceneObject* o = t->Find(screen + "/" + part);
        EXPECT_TRUE(o) << part;
        return o ? eng::UiRectOf(o->transform(), s.width, s.height) : eng::Rect{};
    };
    eng::Rect first[3];
    for (int i = 0; i < 3; ++i) first[i] = rectOf(parts[i]);

    auto shown = [&](const std::string& path) {
        eng::SceneObject* o = t->Find(path);
        return o && o->activeInHierarchy();
    };
    ASSERT_TRUE(t.RunUntil([&] { return shown("Test Banner/Strip"); }, 30));
    ASSERT_TRUE(shown(screen)) << "the loading screen is still up under the banner";
    ASSERT_GT(eng::UiHub::Of(t.app()).BottomInset(s.width, s.height), 0) << "the banner keeps its strip";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(parts[i]);
        eng::Rect now = rectOf(parts[i]);
        EXPECT_FLOAT_EQ(now.x, first[i].x);
        EXPECT_FLOAT_EQ(now.y, first[i].y);
        EXPECT_FLOAT_EQ(now.height, first[i].height);
    }
    // The loading text stays clear of the banner's strip.
    EXPECT_GT(rectOf("Text").y, eng::UiHub::Of(t.app()).BottomInset(s.width, s.height));
}

}  // namespace
