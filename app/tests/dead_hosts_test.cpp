// The boot against hosts that accept the connection and never answer, with the shipped settings
// (only the hosts point at the silent peer). Real time: the country lookup and the tracker's first
// request are bounded by wall-clock limits, so frames are stepped by the time that really passed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/Engine.h"
#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/net/tests/TestServer.h"
#include "sdk/tests/SdkFixture.h"

namespace {

TEST(BootDeadHosts, TheLoadingScreenGoesWithin12Seconds) {
    testpeer::SilentPeer silent;
    std::vector<std::string> overrides{"network.reachability=online"};
    for (const char* key :
         {"eventCollection", "revenueCollection", "houseAds", "reverseGeocode", "remoteConfig"})
        overrides.push_back(std::string("hosts.") + key + "=" + silent.Url(""));
    sdktest::SdkApp s(overrides, /*withHttp=*/false);
    app::EngineSetup setup;  // with the network: its limits are the shipped settings
    app::InstallEngine(s.app(), setup);
    s.platform->prefs.SetInt("kestrel_consent", 1);  // a returning player: no consent prompt to answer
    ASSERT_TRUE(s.app().LoadSceneNow(0));

    auto loadingUp = [&] {
        eng::SceneObject* screen = s.app().Find("TavoCore/LoadingCanvas/LoadingScreen");
        return screen && screen->activeInHierarchy();
    };
    using SteadyClock = std::chrono::steady_clock;
    const auto start = SteadyClock::now();
    auto last = start;
    double elapsed = 0;
    while (loadingUp() && elapsed < 14) {  // 14: enough to fail the old ~21 s without waiting it out
        auto now = SteadyClock::now();
        s.app().RunFrame(std::chrono::duration<double>(now - last).count());
        last = now;
        elapsed = std::chrono::duration<double>(now - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(loadingUp()) << s.LogText();
    EXPECT_LE(elapsed, 12.0) << "gone after " << elapsed << " s\n" << s.LogText();
    EXPECT_EQ(s.app().activeSceneIndex(), 1);
    // Both slow steps really met a silent host and gave up on it.
    EXPECT_TRUE(s.app().log.Contains("[Location] Error getting position details.")) << s.LogText();
    EXPECT_TRUE(s.app().log.Contains("[EventTracker] Offline mode.")) << s.LogText();
}

}  // namespace
