// The engine as the game binary puts it together: what it takes from the settings.

#include "app/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testkit/WindowedGame.h"
#include "engine/net/Http.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"

namespace {

// A limit that overflowed the milliseconds curl takes once became a 1 ms limit, and every
// request of the run failed.
TEST(EngineSettings, NetworkTimeLimitsAreClampedWithAWarning) {
    struct Case {
        std::string value;
        double seconds;
        bool warns;
    };
    const Case cases[] = {{"-1", 0.5, true},   {"0", 0.5, true},     {"1e-9", 0.5, true},
                          {"1e16", 600, true}, {"1e308", 600, true}, {"7", 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        eng::test::TempDir data;
        eng::test::TestApp t;
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(
            data, {"network.connectTimeoutSeconds=" + c.value, "network.totalTimeoutSeconds=" + c.value})));
        app::EngineSetup setup;
        eng::Http* http = app::InstallEngine(t.app(), setup).http;
        ASSERT_NE(http, nullptr);
        EXPECT_EQ(http->options().connectTimeoutSeconds, c.seconds);
        EXPECT_EQ(http->options().timeoutSeconds, c.seconds);
        int warnings = 0;
        for (const auto& line : t->log.Lines())
            warnings +=
                line.level == eng::LogLevel::Warning && line.text.find("TimeoutSeconds") != std::string::npos;
        EXPECT_EQ(warnings, c.warns ? 2 : 0);
    }
}

// Media downloads have their own limits (a video on a weak link); a test or a build sets them.
TEST(EngineSettings, MediaDownloadLimitsComeFromTheSettings) {
    struct Case {
        std::vector<std::string> settings;
        double timeout;
        long minRate;
        double stall;
        int warnings;
    };
    const Case cases[] = {
        {{}, 120, 1024, 10, 0},  // the shipped figures
        {{"network.mediaTimeoutSeconds=30", "network.mediaMinBytesPerSecond=0",
          "network.mediaStallSeconds=2"},
         30,
         0,
         2,
         0},
        {{"network.mediaTimeoutSeconds=1e308", "network.mediaMinBytesPerSecond=-5",
          "network.mediaStallSeconds=0"},
         600,
         1024,
         1,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.empty() ? "shipped" : c.settings[0]);
        eng::test::TempDir data;
        eng::test::TestApp t;
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, c.settings)));
        app::EngineSetup setup;
        eng::Http* http = app::InstallEngine(t.app(), setup).http;
        ASSERT_NE(http, nullptr);
        EXPECT_EQ(http->options().mediaTimeoutSeconds, c.timeout);
        EXPECT_EQ(http->options().mediaMinBytesPerSecond, c.minRate);
        EXPECT_EQ(http->options().mediaStallSeconds, c.stall);
        int warnings = 0;
        for (const auto& line : t->log.Lines())
            warnings +=
                line.level == eng::LogLevel::Warning && line.text.find("network.media") != std::string::npos;
        EXPECT_EQ(warnings, c.warnings);
    }
}

}  // namespace
