// The analytics facade's events: fan-out to the services and the tracker, the level names, the
// review counter, attribution tokens and the social SDK.

#include <gtest/gtest.h>

#include <algorithm>

#include "sdk/analytics/Analytics.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tests/Collector.h"
#include "sdk/tests/SdkFixture.h"
#include "sdk/tests/ServiceFakes.h"
#include "sdk/tracking/EventTracker.h"

namespace {

using TavoSdk::Analytics;
using TavoSdk::TavoCore;
using Calls = std::vector<svc::Call>;

// Drives the static Analytics calls inside an App and compares what the fake services recorded
// with the expected calls. Events need a live TavoCore, and the mobile analytics service also
// needs the start-up in ServicesReady, so the tests combine these two steps to open or close each
// gate. The App is built without the HTTP system, so nothing is posted unless a test adds one.
// Members go in reverse order: the fakes before the App, which holds non-owning pointers to them.
struct EventsTest : ::testing::Test {
    sdktest::Collector collector;  // outlives the App, so its idle connections close first
    sdktest::SdkApp sdk{{"hosts.eventCollection=" + collector.Url()}, false};
    sdktest::ServiceFakes fakes{sdk.app()};

    // The defaults ask for a review at the 3rd completion and then after every 5 more. The
    // returned reference is valid until the scene object is destroyed.
    TavoCore& MakeCore(int start = 3, int loop = 5) {
        auto& core = sdk.app().CreateObject("TavoCore").AddComponent<TavoCore>();
        core.reviewStartLevel = start;
        core.reviewLoopCount = loop;
        return core;
    }
    // The order matters: InitializeServices starts the dependency check, and joining it makes
    // readiness certain before the assertion. A failed ASSERT leaves this helper but not the
    // calling test.
    void ServicesReady() {
        Analytics::InitializeServices();
        fakes.remote.JoinDependencyCheck();
        ASSERT_TRUE(Analytics::servicesReady());
    }
    // Counts review requests, not launches, so a request that ends in an error is included.
    int Reviews() const { return fakes.review.calls.Count("RequestReviewFlow"); }
};

// The services are made ready first, so the silence that follows can come only from the missing
// TavoCore.
TEST_F(EventsTest, EveryEventOperationIsANoOpWithoutTavoCore) {
    ServicesReady();
    Analytics::LogAnalyticsEvent("a");
    Analytics::LogEvent("b");
    Analytics::LogLevelStartWithIndex(1);
    Analytics::LogLevelFailedEventWithIndex(1);
    Analytics::LogLevelCompletedWithIndex(1);
    Analytics::LogAttributionEvent("lvl_completed");
    Analytics::LogAttributionEvent(TavoSdk::TavoAttributionEnums::item_unlocked);
    EXPECT_TRUE(fakes.mobile.calls.All().size() == 1u);  // only SetCollectionEnabled from the start-up
    EXPECT_TRUE(fakes.gameAnalytics.calls.All().empty());
    EXPECT_TRUE(fakes.attribution.calls.All().empty());
    // The completion counter must not even be created, so the key itself is checked instead of a
    // value of 0.
    EXPECT_FALSE(sdk.platform->prefs.HasKey(Analytics::LEVELS_TOTAL));

    // A destroyed TavoCore counts as absent.
    auto& core = MakeCore();
    // The frame after Destroy puts the next call after the removal, with the services still ready.
    sdk.app().Destroy(&core.object());
    sdk.t.Frame();
    Analytics::LogLevelCompletedWithIndex(2);
    EXPECT_TRUE(fakes.attribution.calls.All().empty());
    EXPECT_FALSE(sdk.platform->prefs.HasKey(Analytics::LEVELS_TOTAL));
}

// The mobile service gets the plain event and then the numbered one, while game analytics gets a
// single progression entry. A level start sends nothing to attribution.
TEST_F(EventsTest, LevelSevenStartedReachesEveryService) {
    MakeCore();
    ServicesReady();
    Analytics::LogLevelStartWithIndex(7);
    EXPECT_EQ(fakes.mobile.Events(), (std::vector<std::string>{"level_started", "level_07_started"}));
    EXPECT_EQ(fakes.gameAnalytics.calls.All(), (Calls{{"AddProgressionEvent", {"Start", "level_07"}}}));
    EXPECT_TRUE(fakes.attribution.calls.All().empty());
}

TEST_F(EventsTest, FailedAndCompletedUseTheirSuffixesAndStatuses) {
    MakeCore(50, 5);
    ServicesReady();
    Analytics::LogLevelFailedEventWithIndex(12);
    Analytics::LogLevelCompletedWithIndex(0);
    EXPECT_EQ(fakes.mobile.Events(), (std::vector<std::string>{"level_failed", "level_12_failed",
                                                               "level_completed", "level_00_completed"}));
    EXPECT_EQ(fakes.gameAnalytics.calls.All(), (Calls{{"AddProgressionEvent", {"Fail", "level_12"}},
                                                      {"AddProgressionEvent", {"Complete", "level_00"}}}));
    // The failed level adds no entry here; the single token comes from the completion.
    EXPECT_EQ(fakes.attribution.calls.All(), (Calls{{"TrackEvent", {"tok003"}}}));
}

TEST_F(EventsTest, LevelHundredCompletedSendsNoNumberedEvent) {
    MakeCore();
    ServicesReady();
    Analytics::LogLevelCompletedWithIndex(100);
    Analytics::LogLevelStartWithIndex(100);
    EXPECT_EQ(fakes.mobile.Events(), (std::vector<std::string>{"level_completed", "level_started"}));
    EXPECT_TRUE(fakes.gameAnalytics.calls.All().empty());
    EXPECT_EQ(fakes.attribution.calls.All(), (Calls{{"TrackEvent", {"tok003"}}}));
    // The default of -5 tells a missing key from a stored value. The result is 1 because
    // completing level 100 still counts, while starting it does not.
    EXPECT_EQ(sdk.platform->prefs.GetInt(Analytics::LEVELS_TOTAL, -5), 1);
}

// 99 is the last level with numbered events; from 100 on only the plain ones are sent.
TEST_F(EventsTest, NumberedLevelEventsStopAfterNinetyNine) {
    // One completed level with the mobile events and the progression calls that it alone must add.
    struct Row {
        int level;
        std::vector<std::string> events;
        Calls progression;
    };
    const std::vector<Row> rows = {
        {98, {"level_completed", "level_98_completed"}, {{"AddProgressionEvent", {"Complete", "level_98"}}}},
        {99, {"level_completed", "level_99_completed"}, {{"AddProgressionEvent", {"Complete", "level_99"}}}},
        {100, {"level_completed"}, {}},
        {101, {"level_completed"}, {}},
    };
    MakeCore();
    ServicesReady();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        // Mobile events pile up over the rows, so each row compares just the part added after this
        // index. Rows 98 and 99 add two events each, so row 100 starts at index 4. The game
        // analytics record is cleared instead.
        const size_t seen = fakes.mobile.Events().size();
        fakes.gameAnalytics.calls.Clear();
        Analytics::LogLevelCompletedWithIndex(row.level);
        auto events = fakes.mobile.Events();
        EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(seen), events.end()),
                  row.events);
        EXPECT_EQ(fakes.gameAnalytics.calls.All(), row.progression);
    }
}

// Two digits are a minimum, so 123 is not cut. The minus sign does not count towards the width: -3
// becomes -03, where printf's %02d would give -3.
TEST(LevelNames, TwoDigitsAtLeast) {
    EXPECT_EQ(Analytics::LevelName(0), "level_00");
    EXPECT_EQ(Analytics::LevelName(1), "level_01");
    EXPECT_EQ(Analytics::LevelName(12), "level_12");
    EXPECT_EQ(Analytics::LevelName(99), "level_99");
    EXPECT_EQ(Analytics::LevelName(123), "level_123");
    EXPECT_EQ(Analytics::LevelName(-3), "level_-03");
}

// Early events are dropped, not queued, and only the mobile service is gated by readiness. The log
// names the numbered level event but not the plain one.
TEST_F(EventsTest, BeforeServicesReadyTheAnalyticsServiceGetsNothing) {
    MakeCore();
    Analytics::LogEvent("store_opened");
    Analytics::LogLevelStartWithIndex(3);
    EXPECT_TRUE(fakes.mobile.calls.All().empty());
    EXPECT_TRUE(sdk.app().log.Contains("Analytics service not ready, event dropped: store_opened"));
    EXPECT_TRUE(sdk.app().log.Contains("Analytics service not ready, event dropped: level_03_started"));
    EXPECT_FALSE(sdk.app().log.Contains("Analytics service not ready, event dropped: level_started"));
    // The other services still hear about it.
    EXPECT_EQ(fakes.gameAnalytics.calls.All(),
              (Calls{{"AddDesignEvent", {"store_opened"}}, {"AddProgressionEvent", {"Start", "level_03"}}}));
}

TEST_F(EventsTest, LogEventFansOutToAnalyticsTrackerAndGameAnalytics) {
    // The fixture left the HTTP system out, so it is added here before the tracker starts and
    // needs it.
    sdk.http = &sdk.t->AddSystem(std::make_unique<eng::Http>());
    MakeCore();
    ServicesReady();
    TavoSdk::EventTracker::Initialize();
    // The tracker drops events until its first request has been decided, so logging earlier would
    // lose the two calls below.
    ASSERT_TRUE(sdk.RunUntil([] { return TavoSdk::EventTracker::ConfigApplied(); }));
    Analytics::LogEvent("gift_opened");
    Analytics::LogLevelStartWithIndex(7);
    // Four posts are due: the tracker's own AppStart, gift_opened, and the plain and numbered
    // events of level 7.
    ASSERT_TRUE(sdk.RunUntil([&] { return collector.Count() >= 4; }));
    std::vector<std::string> names;
    for (auto& p : collector.Posts()) names.push_back((*eng::ParseJson(p.body))["GameEventName"]);
    // The first entry stays out of the sort, which also checks that AppStart arrived before the
    // others.
    std::sort(names.begin() + 1, names.end());  // concurrent requests arrive in any order
    EXPECT_EQ(names,
              (std::vector<std::string>{"AppStart", "gift_opened", "level_07_started", "level_started"}));
    EXPECT_EQ(fakes.mobile.Events(),
              (std::vector<std::string>{"gift_opened", "level_started", "level_07_started"}));
    // Only gift_opened is a design event; the level start goes to game analytics as a progression
    // event.
    EXPECT_EQ(fakes.gameAnalytics.calls.Count("AddDesignEvent"), 1);
}

// Returns the 1-based completions, counted within this call, at which a review was requested. No
// frame runs in the loop, so the request has to be made inside LogLevelCompletedWithIndex to be
// credited to the right one.
std::vector<int> ReviewCompletions(EventsTest& t, int completions) {
    std::vector<int> at;
    for (int i = 1; i <= completions; ++i) {
        int before = t.Reviews();
        Analytics::LogLevelCompletedWithIndex(i);
        if (t.Reviews() > before) at.push_back(i);
    }
    return at;
}

TEST_F(EventsTest, ReviewAtStartThenEveryLoop) {
    MakeCore(3, 5);
    // The first request comes at 3, then 3 + 5 = 8 and 8 + 5 = 13.
    EXPECT_EQ(ReviewCompletions(*this, 14), (std::vector<int>{3, 8, 13}));
    EXPECT_EQ(sdk.platform->prefs.GetInt(Analytics::LEVELS_TOTAL), 14);
    // The loop counter holds the completions since the last request: 14 - 13 = 1.
    EXPECT_EQ(sdk.platform->prefs.GetInt(Analytics::LEVELS_LOOP), 1);
    // Saved after every completion: a new run reads the same counters.
    eng::PrefStore reread(sdk.platform->prefs.filePath());
    // A second store reads the same file while the App is still running, so the values must
    // already be on disk.
    EXPECT_EQ(reread.GetInt(Analytics::LEVELS_TOTAL), 14);
    EXPECT_EQ(reread.GetInt(Analytics::LEVELS_LOOP), 1);
}

// A loop count of 0 turns the repeats off; it does not mean a request at every completion.
TEST_F(EventsTest, ReviewLoopZeroAsksOnlyOnce) {
    MakeCore(3, 0);
    EXPECT_EQ(ReviewCompletions(*this, 12), (std::vector<int>{3}));
}

TEST_F(EventsTest, ReviewCounterContinuesFromStoredValues) {
    // This is the state after six completions with a request at the 3rd: 6 - 3 = 3 since then. Two
    // more bring the loop counter to 5, so the request falls on the second completion of this run.
    sdk.platform->prefs.SetInt(Analytics::LEVELS_TOTAL, 6);
    sdk.platform->prefs.SetInt(Analytics::LEVELS_LOOP, 3);
    MakeCore(3, 5);
    EXPECT_EQ(ReviewCompletions(*this, 3), (std::vector<int>{2}));  // the 8th completion overall
}

// With start 1 and loop 2 the requests come at 1, 1 + 2 = 3 and 3 + 2 = 5.
TEST_F(EventsTest, FreshInstallWithStartOneAsksAtTheFirstCompletion) {
    MakeCore(1, 2);
    EXPECT_EQ(ReviewCompletions(*this, 5), (std::vector<int>{1, 3, 5}));
}

TEST_F(EventsTest, ReviewFlowLaunchesWithTheTokenAndStopsOnAnError) {
    auto& core = MakeCore();
    core.RequestStoreReview();
    // The review fake answers through the dispatcher, so frames must run before the launch can
    // follow the request.
    sdk.t.Frames(4);
    auto calls = fakes.review.calls.All();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "LaunchReviewFlow");
    EXPECT_FALSE(calls[1].args.at(0).empty());

    fakes.review.calls.Clear();
    // With a request error there is no token to launch with, so the flow must end after the
    // request.
    fakes.review.requestError = svc::ReviewError::QuotaExceeded;
    core.RequestStoreReview();
    sdk.t.Frames(4);
    EXPECT_EQ(fakes.review.calls.Names(), std::vector<std::string>{"RequestReviewFlow"});
}

TEST_F(EventsTest, AttributionTokensComeFromConfigData) {
    MakeCore();
    Analytics::LogAttributionEvent(TavoSdk::TavoAttributionEnums::rw_skip_level);
    Analytics::LogAttributionEvent("tavoads_rw_impression");
    Analytics::LogAttributionEvent("LVL_COMPLETED");  // keys are case-sensitive: no row
    // A key without a row still produces a TrackEvent call, with an empty token. Attribution needs
    // no ServicesReady here.
    EXPECT_EQ(fakes.attribution.calls.All(),
              (Calls{{"TrackEvent", {"tok004"}}, {"TrackEvent", {"tok012"}}, {"TrackEvent", {""}}}));
}

TEST_F(EventsTest, SocialInitActivatesAndHideCallbackDrivesTheTimeScale) {
    Analytics::SocialInit();
    EXPECT_EQ(fakes.social.calls.Names(), std::vector<std::string>{"Init"});
    // Activation waits for the init callback, which arrives with the next frame.
    sdk.t.Frame();
    EXPECT_EQ(fakes.social.calls.Names(), (std::vector<std::string>{"Init", "ActivateApp"}));
    // The argument tells whether the game is shown: false stops time at scale 0, true restores it
    // to 1.
    fakes.social.FireHide(false);
    EXPECT_EQ(sdk.app().time.timeScale, 0.0f);
    fakes.social.FireHide(true);
    EXPECT_EQ(sdk.app().time.timeScale, 1.0f);
    Analytics::SocialInit();  // already initialised: activate only
    EXPECT_EQ(fakes.social.calls.Names(), (std::vector<std::string>{"Init", "ActivateApp", "ActivateApp"}));
}

// A failed init still reaches the callback, which must log the failure and skip the activation.
TEST_F(EventsTest, SocialInitFailureIsLogged) {
    fakes.social.failInit = true;
    Analytics::SocialInit();
    sdk.t.Frame();
    EXPECT_TRUE(sdk.app().log.Contains("Failed to Activate App"));
    EXPECT_EQ(fakes.social.calls.Count("ActivateApp"), 0);
}

}  // namespace
