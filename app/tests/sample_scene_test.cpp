// The sample scene drawn in a real window: a blank or broken frame must fail. Needs a display
// (make test runs everything under xvfb-run); STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/testkit/TestKit.h"

namespace {

float Luma(eng::Color c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

struct SampleScene : ::testing::Test {
    eng::test::TempDir data;
    std::unique_ptr<eng::test::TestApp> t;
    eng::Renderer* renderer = nullptr;

    void SetUp() override {
        bool required = std::getenv("STRAPGO_REQUIRE_DISPLAY") &&
                        std::string(std::getenv("STRAPGO_REQUIRE_DISPLAY")) == "1";
        if (!std::getenv("DISPLAY")) {
            if (required) FAIL() << "STRAPGO_REQUIRE_DISPLAY=1 but no DISPLAY";
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        t = std::make_unique<eng::test::TestApp>();
        eng::PlatformOptions po;
        po.dataDir = data.str();
        po.contentDir = eng::test::SourceDir() + "/content";
        po.environmentSettings = "";
        (*t)->SetService(std::make_shared<eng::Platform>(po));
        app::EngineSetup setup;
        setup.window = true;
        setup.network = false;
        renderer = app::InstallEngine(t->app(), setup).renderer;
        ASSERT_TRUE(renderer) << "no window";
        ASSERT_TRUE((*t)->LoadSceneNow(3));
        t->Frames(20);
    }
    // Reference-layout point (1080x1920, origin top-left) to a pixel of the 540x960 window.
    eng::Color At(float refX, float refYFromTop) {
        int w = 0, h = 0;
        renderer->ReadFramebuffer(w, h);
        int x = static_cast<int>(refX / 1080.0f * static_cast<float>(w));
        int y = h - 1 - static_cast<int>(refYFromTop / 1920.0f * static_cast<float>(h));
        return renderer->ReadPixel(x, y);
    }
};

TEST_F(SampleScene, ShowsTheButtonTitleAndALitBoxWithAShadow) {
    eng::Color button = At(540, 1660);
    EXPECT_GT(button.r, 0.85f);
    EXPECT_NEAR(button.g, 0.62f, 0.1f);
    EXPECT_LT(button.b, 0.25f);

    // The title's rectangle holds white glyph pixels over the sky.
    int white = 0;
    for (float x = 380; x < 700; x += 6)
        for (float y = 130; y < 250; y += 6) {
            eng::Color c = At(x, y);
            if (c.r > 0.93f && c.g > 0.93f && c.b > 0.93f) ++white;
        }
    EXPECT_GT(white, 20);

    // The orange box: its lit top face is brighter than its shaded side, and its shadow on the
    // ground is darker than open ground.
    eng::Color top = At(540, 880), side = At(680, 1080);
    EXPECT_GT(top.r, 0.75f);
    EXPECT_GT(Luma(top), Luma(side) + 0.08f);
    eng::Color shadow = At(800, 1120), ground = At(960, 1500);
    EXPECT_GT(Luma(ground), Luma(shadow) + 0.1f);
}

}  // namespace
