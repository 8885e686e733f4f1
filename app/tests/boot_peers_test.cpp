// The boot against studio hosts that answer, on loopback, with the shipped settings (only the hosts
// point at the peer): the country in the tracker's first event when the lookup is slow, and house
// ads when the ad network never reports. Real time: the lookup and the tracker's wait for it are
// bounded by wall-clock limits, so frames are stepped by the time that really passed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Engine.h"
#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/net/tests/TestServer.h"
#include "sdk/tests/SdkFixture.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double Since(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Every studio host in one peer: the country lookup answers after `countryDelay` seconds.
struct StudioPeer {
    std::atomic<double> countryDelay{0};
    std::atomic<int> adRequests{0};
    std::mutex mutex;
    std::vector<std::string> events;  // bodies posted to /prod and its revenue path, in order
    std::vector<double> eventTimes;   // seconds after `start`
    SteadyClock::time_point start = SteadyClock::now();
    std::atomic<double> countryAnsweredAt{-1};  // seconds after `start`
    std::atomic<bool> stop{false};
    testpeer::Server server;
    testpeer::StopOnExit release{stop};

    StudioPeer() {
        server->Post("/api/LocalAds/GetAd", [this](const httplib::Request&, httplib::Response& res) {
            ++adRequests;
            res.set_content("null", "application/json");
        });
        server->Post("/prod", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            events.push_back(req.body);
            eventTimes.push_back(Since(start));
            res.set_content("{}", "application/json");
        });
        server->Post("/prod/RDSPostRevenue", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            events.push_back(req.body);
            eventTimes.push_back(Since(start));
            res.set_content("{}", "application/json");
        });
        server->Get("/remote-config", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        server->Get("/data/reverse-geocode-client", [this](const httplib::Request&, httplib::Response& res) {
            const auto until = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                        std::chrono::duration<double>(countryDelay.load()));
            while (SteadyClock::now() < until && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            countryAnsweredAt = Since(start);
            res.set_content(R"({"countryName":"France","countryCode":"FR"})", "application/json");
        });
    }
    std::vector<std::string> Overrides(std::vector<std::string> extra = {}) const {
        std::vector<std::string> o{"network.reachability=online"};
        for (const char* key :
             {"eventCollection", "revenueCollection", "houseAds", "reverseGeocode", "remoteConfig"})
            o.push_back(std::string("hosts.") + key + "=" + server.Url(""));
        o.insert(o.end(), extra.begin(), extra.end());
        return o;
    }
    /// The first posted event named `name`, or "".
    std::string Event(const std::string& name, double* at = nullptr) {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].find("\"GameEventName\":\"" + name + "\"") != std::string::npos) {
                if (at) *at = eventTimes[i];
                return events[i];
            }
        return "";
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
};

// The game as its binary puts it together, booted by a returning player (consent stored).
struct BootRun {
    sdktest::SdkApp s;
    SteadyClock::time_point last = SteadyClock::now();

    explicit BootRun(std::vector<std::string> overrides) : s(std::move(overrides), /*withHttp=*/false) {
        app::EngineSetup setup;  // with the network: its limits are the shipped settings
        app::InstallEngine(s.app(), setup);
        s.platform->prefs.SetInt("kestrel_consent", 1);
    }
    bool Boot() { return s.app().LoadSceneNow(0); }
    /// Frames by the real time between them until `done` or `seconds` have passed.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const auto start = SteadyClock::now();
        while (!done()) {
            if (Since(start) > seconds) return false;
            auto now = SteadyClock::now();
            s.app().RunFrame(std::chrono::duration<double>(now - last).count());
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool LoadingUp() {
        eng::SceneObject* screen = s.app().Find("TavoCore/LoadingCanvas/LoadingScreen");
        return screen && screen->activeInHierarchy();
    }
};

// "AppStart" once went out with "ZZ" whenever the lookup took longer than the ad network's start
// (0.5 s with the shipped stand-in). It waits for the lookup's answer, or for its own limit; the
// boot stays bounded, and later events carry the country once it is known.
TEST(BootPeers, AppStartCarriesTheCountryOfASlowLookup) {
    struct Case {
        const char* name;
        double countryDelay;
        std::vector<std::string> settings;
        const char* appStartLocation;
        bool beforeTheAnswer;  // AppStart went out before the lookup answered
    } cases[] = {
        {"a lookup slower than the network's start", 1.5, {}, "FR", false},
        {"a lookup slower than the tracker waits", 3.0, {"tracker.countryWaitSeconds=1"}, "ZZ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudioPeer peer;
        peer.countryDelay = c.countryDelay;
        BootRun run(peer.Overrides(c.settings));
        ASSERT_TRUE(run.Boot());
        double appStartAt = -1;
        ASSERT_TRUE(run.RunUntil([&] { return !peer.Event("AppStart", &appStartAt).empty(); }, 8))
            << run.s.LogText();
        const std::string appStart = peer.Event("AppStart");
        EXPECT_NE(appStart.find(std::string("\"Location\":\"") + c.appStartLocation + "\""),
                  std::string::npos)
            << appStart;
        double answered = peer.countryAnsweredAt;
        if (c.beforeTheAnswer) {
            EXPECT_TRUE(answered < 0 || appStartAt < answered) << appStartAt << " vs " << answered;
            EXPECT_LT(appStartAt, 2.5);  // its own limit, not the lookup's
        } else {
            EXPECT_GE(appStartAt, answered);
        }
        // The boot goes on to the game; what the tracker sends later (the banner's revenue, say)
        // knows the country.
        ASSERT_TRUE(run.RunUntil([&] { return !run.LoadingUp() && run.s.app().activeSceneIndex() == 1; }, 10))
            << run.s.LogText();
        ASSERT_TRUE(run.RunUntil([&] { return peer.Events().size() >= 2; }, 5)) << run.s.LogText();
        const std::string later = peer.Events().back();
        EXPECT_NE(later.find("\"Location\":\"FR\""), std::string::npos) << later;
    }
}

// With an ad network that never reports (its start held back an hour), the boot gives up on it
// after its bound; house ads, the studio's own, start then instead of never.
TEST(BootPeers, HouseAdsStartWhenTheBootGivesUpOnTheAdNetwork) {
    StudioPeer peer;
    BootRun run(peer.Overrides({"services.mediation.initDelaySeconds=3600", "boot.serviceWaitSeconds=1"}));
    ASSERT_TRUE(run.Boot());
    EXPECT_TRUE(run.RunUntil([&] { return peer.adRequests >= 2; }, 8)) << run.s.LogText();  // both slots
    EXPECT_TRUE(
        run.s.app().log.Contains("TavoCore: the ad network did not report within 1 s; going on without ads"))
        << run.s.LogText();
    EXPECT_TRUE(run.s.app().log.Contains("[TavoAds] Initialized.")) << run.s.LogText();
}

}  // namespace
