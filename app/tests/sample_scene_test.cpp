// The sample scene drawn in a real window: a blank or broken frame must fail. Needs a display
// (make test runs everything under xvfb-run); STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include "app/testkit/WindowedGame.h"

namespace {

using app::test::Luma;

struct SampleScene : app::test::WindowedGame {
    void SetUp() override {
        if (!Open()) return;
        ASSERT_TRUE((*t)->LoadSceneNow(3));
        t->Frames(20);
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
