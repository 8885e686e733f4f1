// The fakes' scripting knobs, which sdk tests depend on.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/FakeRemoteConfig.h"
#include "services/FakeServices.h"
#include "services/tests/ServiceTestKit.h"

namespace {

using svc::FetchStatus;
using svc::TaskResult;

// Gives each test a fresh app, whose dispatcher the remote config and social fakes use to deliver
// their callbacks on a frame.
class FakesTest : public ::testing::Test {
protected:
    svctest::ServiceApp env;
};

TEST_F(FakesTest, RemoteConfigDependencyCheckRunsOnItsWorkerWhenReleased) {
    svc::FakeRemoteConfig rc(env.dispatcher);
    rc.holdDependencyCheck = true;
    rc.dependencyStatus = svc::DependencyStatus::UpdateRequired;
    // thread and seen are plain variables written on the worker. The release store after them and
    // the acquire load before they are read make those writes visible here.
    std::atomic<bool> ran{false};
    std::thread::id thread;
    std::optional<svc::DependencyStatus> seen;
    rc.CheckDependencies([&](svc::DependencyStatus s) {
        thread = std::this_thread::get_id();
        seen = s;
        ran.store(true, std::memory_order_release);
    });
    // Gives the worker time to run the continuation too early. A pause can expose a broken hold
    // but cannot prove a working one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ran.load());
    rc.ReleaseDependencyCheck();
    // Waits for the worker to finish, so the checks below cannot race with the continuation.
    rc.JoinDependencyCheck();
    EXPECT_TRUE(ran.load(std::memory_order_acquire));
    EXPECT_EQ(seen, svc::DependencyStatus::UpdateRequired);
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(rc.calls.Names(), (std::vector<std::string>{"CheckDependencies"}));
}

// Runs the three fetch outcomes. Pending is the odd one: the task itself completes, yet the status
// stays Pending and nothing is activated, so "k" keeps its default.
TEST_F(FakesTest, RemoteConfigFetchOutcomes) {
    struct Case {
        FetchStatus outcome;
        TaskResult task;
        bool activated;
        std::string value;  // of "k" after FetchAndActivate
    };
    for (const Case& c : {Case{FetchStatus::Success, TaskResult::Completed, true, "remote"},
                          Case{FetchStatus::Failure, TaskResult::Faulted, false, "default"},
                          Case{FetchStatus::Pending, TaskResult::Completed, false, "default"}}) {
        SCOPED_TRACE(std::string(svc::ToString(c.outcome)));
        svc::FakeRemoteConfig rc(env.dispatcher);
        rc.SetDefaults({{"k", "default"}});
        rc.serverValues = {{"k", "remote"}};
        rc.fetchOutcome = c.outcome;
        std::optional<TaskResult> fetched;
        rc.Fetch(0, [&](TaskResult r) { fetched = r; });
        // The outcome is applied on a frame, not inside Fetch, so the status has not moved yet.
        EXPECT_EQ(rc.Info().lastFetchStatus, FetchStatus::Pending);
        env.app.Frame();
        EXPECT_EQ(fetched, c.task);
        EXPECT_EQ(rc.Info().lastFetchStatus, c.outcome);
        EXPECT_EQ(rc.GetValue("k").text, "default");  // a fetch alone activates nothing
        std::optional<bool> activated;
        rc.FetchAndActivate([&](TaskResult, bool a) { activated = a; });
        env.app.Frame();
        EXPECT_EQ(activated, c.activated);
        EXPECT_EQ(rc.GetValue("k").text, c.value);
    }
}

// Held fetches survive ordinary frames. CompleteFetches ends them and returns how many there were,
// and their callbacks have run by the time it returns, with no frame in between.
TEST_F(FakesTest, RemoteConfigHeldFetchesEndWhenTold) {
    svc::FakeRemoteConfig rc(env.dispatcher);
    rc.holdFetches = true;
    int done = 0;
    rc.Fetch(0, [&](TaskResult) { ++done; });
    rc.FetchAndActivate([&](TaskResult, bool) { ++done; });
    env.app.Frames(3);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(rc.HeldFetchCount(), 2u);
    EXPECT_EQ(rc.CompleteFetches(), 2u);
    EXPECT_EQ(done, 2);
    auto calls = rc.calls.All();
    ASSERT_EQ(calls.size(), 2u);
    // The cache argument 0 is recorded as text with six decimals.
    EXPECT_EQ(calls[0], (svc::Call{"Fetch", {"0.000000"}}));
    EXPECT_EQ(calls[1].name, "FetchAndActivate");
}

// A failed start still calls the completion callback, so callers must ask IsInitialized for the
// result.
TEST_F(FakesTest, SocialInitCanFailOrWait) {
    svc::FakeSocialSdk failing(env.dispatcher);
    failing.failInit = true;
    int inits = 0;
    failing.Init([&] { ++inits; }, [](bool) {});
    env.app.Frame();
    EXPECT_EQ(inits, 1);
    EXPECT_FALSE(failing.IsInitialized());

    svc::FakeSocialSdk held(env.dispatcher);
    held.holdInit = true;
    std::vector<bool> shown;
    held.Init([&] { ++inits; }, [&](bool s) { shown.push_back(s); });
    env.app.Frames(3);
    // The 1 is left over from the first fake; the held one has not called back yet.
    EXPECT_EQ(inits, 1);
    held.CompleteInit();
    EXPECT_EQ(inits, 2);
    EXPECT_TRUE(held.IsInitialized());
    // FireHide passes its argument on to the second callback given to Init.
    held.FireHide(false);
    held.FireHide(true);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    held.ActivateApp();
    EXPECT_EQ(held.calls.Names(), (std::vector<std::string>{"Init", "ActivateApp"}));
}

// Collection starts switched off. The call record counts both LogEvent calls, while Events holds
// just the one made after collection was enabled.
TEST_F(FakesTest, MobileAnalyticsKeepsOnlyCollectedEvents) {
    svc::FakeMobileAnalytics analytics(false);
    analytics.LogEvent("dropped");
    analytics.SetCollectionEnabled(true);
    analytics.LogEvent("kept");
    EXPECT_EQ(analytics.Events(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(analytics.calls.Count("LogEvent"), 2);
}

}  // namespace
