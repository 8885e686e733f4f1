// The same frames through desktop OpenGL 3.3 and through OpenGL ES 3.0: the sample scene and level
// 1 must look the same on both paths, within a small tolerance (the two drivers may round a few
// edge pixels differently). Needs a display (make test runs under xvfb-run); STRAPGO_KEEP_SHOTS=DIR
// keeps both pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/render/Texture.h"
#include "game/core/GameManager.h"

namespace {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct Difference {
    double mean = 0;      ///< mean absolute channel difference, 0..255
    double farShare = 0;  ///< share of pixels with a channel more than 32 apart
};

Difference Compare(const Frame& a, const Frame& b) {
    Difference d;
    size_t pixels = a.rgba.size() / 4, far = 0;
    double sum = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            int diff = std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c]));
            sum += diff;
            worst = std::max(worst, diff);
        }
        far += worst > 32 ? 1 : 0;
    }
    d.mean = pixels ? sum / double(pixels * 3) : 0;
    d.farShare = pixels ? double(far) / double(pixels) : 0;
    return d;
}

struct GlPaths : app::test::WindowedGame {
    enum class Shot { SampleScene, LevelOne };

    // Open a fresh engine on one GL path, bring the shot's scene to rest and read the frame.
    bool Capture(bool es, Shot shot, Frame& out) {
        t.reset();
        gles = es;
        if (!Open({}, /*offline=*/true)) return false;
        if (shot == Shot::SampleScene) {
            EXPECT_TRUE((*t)->LoadSceneNow(3));
            t->Frames(20);
        } else {
            app::test::SwitchLevelMapOff(t->app());  // the level itself, not the map
            EXPECT_TRUE((*t)->LoadSceneNow(1));
            EXPECT_TRUE(t->RunUntil(
                [] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 10));
            t->Frames(30);
        }
        EXPECT_EQ(renderer->shaderDialect(), es ? "300 es" : "330 core");
        out.rgba = renderer->ReadFramebuffer(out.width, out.height);
        if (const char* keep = std::getenv("STRAPGO_KEEP_SHOTS"))
            eng::WritePng(std::string(keep) + (shot == Shot::SampleScene ? "/sample_" : "/level1_") +
                              (es ? "gles.png" : "gl.png"),
                          out.width, out.height, out.rgba);
        return true;
    }
};

TEST_F(GlPaths, SampleSceneAndLevelOneLookTheSameOnDesktopGlAndGles) {
    for (Shot shot : {Shot::SampleScene, Shot::LevelOne}) {
        SCOPED_TRACE(shot == Shot::SampleScene ? "sample scene" : "level 1");
        Frame gl, es;
        if (!Capture(false, shot, gl) || !Capture(true, shot, es)) return;
        ASSERT_EQ(gl.width, es.width);
        ASSERT_EQ(gl.height, es.height);
        ASSERT_FALSE(gl.rgba.empty());
        Difference d = Compare(gl, es);
        EXPECT_LT(d.mean, 1.5) << "mean channel difference";
        EXPECT_LT(d.farShare, 0.005) << "share of pixels far apart";
        // Not a blank pair: the frame shows more than one colour.
        EXPECT_NE(std::count(gl.rgba.begin(), gl.rgba.end(), gl.rgba[0]), std::ptrdiff_t(gl.rgba.size()));
    }
}

}  // namespace
