#pragma once
// Test helpers for tests that run the whole engine: platform options on a temporary folder, and a
// fixture that opens a real window (skipped without a display unless STRAPGO_REQUIRE_DISPLAY=1,
// which turns the skip into a failure) and reads pixels by reference-layout coordinates. The
// screenshot tests run twice, on desktop GL and through OpenGL ES 3.0 ("gles.*", STRAPGO_GL=es).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/testkit/TestKit.h"

namespace app::test {

/// Platform options over `data` and the repository's content, with no outside settings file.
inline eng::PlatformOptions TestPlatform(const eng::test::TempDir& data,
                                         std::vector<std::string> overrides = {}, bool offline = false) {
    eng::PlatformOptions po;
    po.dataDir = data.str();
    po.contentDir = eng::test::SourceDir() + "/content";
    po.environmentSettings = "";
    po.overrides = std::move(overrides);
    // Windowed tests draw on a display but are never heard.
    po.overrides.insert(po.overrides.begin(), "audio.driver=dummy");
    po.offline = offline;
    return po;
}

inline float Luma(eng::Color c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

class WindowedGame : public ::testing::Test {
protected:
    eng::test::TempDir data;
    std::unique_ptr<eng::test::TestApp> t;
    eng::Renderer* renderer = nullptr;
    /// Draw through OpenGL ES 3.0 (also when STRAPGO_GL=es); set before Open.
    bool gles = false;

    /// Open the engine with a window; false when the test was skipped or failed.
    bool Open(std::vector<std::string> overrides = {}, bool offline = false) {
        const char* required = std::getenv("STRAPGO_REQUIRE_DISPLAY");
        // The gtest macros return void; the lambdas record a skip or a fatal failure, which keeps
        // the test body from running.
        if (!std::getenv("DISPLAY")) {
            if (required && std::string(required) == "1")
                [] { FAIL() << "STRAPGO_REQUIRE_DISPLAY=1 but no DISPLAY"; }();
            else
                [] { GTEST_SKIP() << "needs an X display (run under xvfb-run)"; }();
            return false;
        }
        const bool es = gles || eng::test::WantGles();
        if (es) overrides.emplace_back("display.gles=true");
        t = std::make_unique<eng::test::TestApp>();
        (*t)->SetService(std::make_shared<eng::Platform>(TestPlatform(data, std::move(overrides), offline)));
        EngineSetup setup;
        setup.window = true;
        setup.network = false;
        renderer = InstallEngine(t->app(), setup).renderer;
        if (!renderer) [] { FAIL() << "no window"; }();
        if (renderer && es && renderer->shaderDialect() != "300 es") {
            [] { FAIL() << "asked for OpenGL ES 3.0, got desktop GL"; }();
            return false;
        }
        return renderer != nullptr;
    }

    /// The last frame's colour at a point of the 1080x1920 reference layout (origin top-left).
    eng::Color At(float refX, float refYFromTop) {
        int w = 0, h = 0;
        renderer->ReadFramebuffer(w, h);
        int x = static_cast<int>(refX / 1080.0f * static_cast<float>(w));
        int y = h - 1 - static_cast<int>(refYFromTop / 1920.0f * static_cast<float>(h));
        return renderer->ReadPixel(x, y);
    }
};

}  // namespace app::test
