// A level's outcome leaves the game: the win and the loss of the game scene reach the mobile
// analytics service, the game-analytics progression and the studio's event collector.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tests/Collector.h"
#include "sdk/tests/SdkFixture.h"
#include "sdk/tests/ServiceFakes.h"
#include "sdk/tracking/EventTracker.h"

namespace {

using TavoSdk::Analytics;
using TavoSdk::EventTracker;

// One row of the parameterised test: the GameManager method that ends the level, and the names its
// report must carry. The Win row calls GameManager::Win and expects "level_01_completed" and
// "Complete".
struct OutcomeCase {
    const char* name;
    void (GameManager::*outcome)();
    const char* event;        // the numbered analytics event
    const char* progression;  // the game-analytics status
};

// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the struct's raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class OutcomeReporting : public ::testing::TestWithParam<OutcomeCase> {
protected:
    sdktest::Collector collector;  // outlives the App, so its idle connections close first
    // Reads collector.Url() while being initialised, so the collector has to be declared above it.
    sdktest::SdkApp sdk{
        {"hosts.eventCollection=" + collector.Url(), "hosts.revenueCollection=" + collector.Url()},
        /*withHttp=*/false};
    std::unique_ptr<sdktest::ServiceFakes> fakes;

    // The order matters: the fakes are in place before the services initialise, and the tracker is
    // online before the level loads. A failed ASSERT here ends SetUp, and GoogleTest then skips
    // the test body.
    void SetUp() override {
        eng::App& app = sdk.app();
        app::InstallEngine(app, app::EngineSetup{});
        fakes = std::make_unique<sdktest::ServiceFakes>(app);
        // The services layer as a finished boot leaves it: core present, services ready,
        // the tracker online.
        auto& core = app.CreateObject("TavoCore").AddComponent<TavoSdk::TavoCore>();
        // Keeps the core object alive through the scene load further down.
        app.DontDestroyOnLoad(core.object());
        Analytics::InitializeServices();
        fakes->remote.JoinDependencyCheck();
        ASSERT_TRUE(Analytics::servicesReady());
        EventTracker::Initialize();
        ASSERT_TRUE(RunUntil([] { return EventTracker::ConfigApplied(); }));
        ASSERT_FALSE(EventTracker::OfflineMode());

        app::test::SwitchLevelMapOff(app);  // the level loads straight away
        ASSERT_TRUE(app.LoadSceneNow(1));
        ASSERT_TRUE(RunUntil([] {
            auto* gm = GameManager::Instance();
            return gm && gm->isReady && gm->currentLevel && DataManager::Instance()->isDataReady;
        }));
    }
    // Drops the fakes while the app they were built on still exists.
    void TearDown() override { fakes.reset(); }
    bool RunUntil(const std::function<bool()>& pred) { return sdk.RunUntil(pred, 10); }
    // Searches for the name with its surrounding quotes, so a longer event name that merely
    // contains it does not match. Each call fetches the posts afresh, which lets RunUntil poll it.
    bool Posted(const std::string& event) const {
        auto posts = collector.Posts();
        return std::any_of(posts.begin(), posts.end(), [&](const sdktest::Posted& p) {
            return p.path == "/prod" && p.body.find("\"" + event + "\"") != std::string::npos;
        });
    }
};

TEST_P(OutcomeReporting, ReachesAnalyticsAndTheTracker) {
    const OutcomeCase& c = GetParam();
    const int level = DataManager::Instance()->GetLevel();
    // The expected names contain "01", so the test only makes sense on level 1.
    ASSERT_EQ(level, 1);
    auto before = fakes->mobile.Events();
    // A zero count beforehand proves that the single event found later was sent by this outcome.
    ASSERT_EQ(std::count(before.begin(), before.end(), c.event), 0);

    (GameManager::Instance()->*c.outcome)();

    auto events = fakes->mobile.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), c.event), 1);
    const auto calls = fakes->gameAnalytics.calls.All();
    // Other progression calls may be recorded too; one with the right status and level is enough.
    // The size check comes first so that args[0] and args[1] exist.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const svc::Call& call) {
        return call.name == "AddProgressionEvent" && call.args.size() == 2 && call.args[0] == c.progression &&
               call.args[1] == "level_01";
    }));
    // The two fakes are read straight after the outcome call, but the post to the collector may
    // arrive later and is polled for.
    EXPECT_TRUE(RunUntil([&] { return Posted(c.event); })) << c.event << " never reached the collector";
}

// The last argument names the runs after their case, so they end in /Win and /Loss instead of an
// index.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeReporting,
    ::testing::Values(OutcomeCase{"Win", &GameManager::Win, "level_01_completed", "Complete"},
                      OutcomeCase{"Loss", &GameManager::GameOver, "level_01_failed", "Fail"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
