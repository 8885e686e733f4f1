// The game scene in a real window: the in-game panel over the car scenery. Needs a display (make
// test runs under xvfb-run); STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/testkit/TestKit.h"
#include "game/core/GameManager.h"

namespace {

struct GameSceneWindow : ::testing::Test {
    eng::test::TempDir data;
    std::unique_ptr<eng::test::TestApp> t;
    eng::Renderer* renderer = nullptr;

    void SetUp() override {
        const char* req = std::getenv("STRAPGO_REQUIRE_DISPLAY");
        if (!std::getenv("DISPLAY")) {
            if (req && std::string(req) == "1") FAIL() << "STRAPGO_REQUIRE_DISPLAY=1 but no DISPLAY";
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        t = std::make_unique<eng::test::TestApp>();
        eng::PlatformOptions po;
        po.dataDir = data.str();
        po.contentDir = eng::test::SourceDir() + "/content";
        po.environmentSettings = "";
        po.offline = true;
        (*t)->SetService(std::make_shared<eng::Platform>(po));
        app::EngineSetup setup;
        setup.window = true;
        renderer = app::InstallEngine(t->app(), setup).renderer;
        ASSERT_TRUE(renderer) << "no window";
        ASSERT_TRUE((*t)->LoadSceneNow(1));
        ASSERT_TRUE(
            t->RunUntil([] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 10));
        t->Frames(10);
    }
    // Reference-layout point (1080x1920, origin top-left) on the window.
    eng::Color At(float refX, float refYFromTop) {
        int w = 0, h = 0;
        renderer->ReadFramebuffer(w, h);
        return renderer->ReadPixel(static_cast<int>(refX / 1080 * static_cast<float>(w)),
                                   h - 1 - static_cast<int>(refYFromTop / 1920 * static_cast<float>(h)));
    }
};

TEST_F(GameSceneWindow, InGamePanelOverTheCarScenery) {
    ASSERT_FALSE(HasFailure());
    if (IsSkipped()) return;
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
