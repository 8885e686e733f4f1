// The local ad network: settings with bad values, fill and latency, the test ads' timing, the
// reward only for a full view, the banner and the one-shot start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Settings.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "services/mediation/LocalMediation.h"

namespace {

using svc::AdInfo;
using svc::LocalMediation;
using svc::LocalMediationSettings;

// Each row gives the JSON placed under services.mediation, the settings expected from it and
// whether reading it logs a warning. Out-of-range numbers move to the nearest limit: a fillRate of
// 2.5 becomes 1, -1 becomes 0, and a latency of -3 becomes 0. An unknown word or a wrong type
// falls back to the default shown by the empty first row, so "maybe" gives Applies and "lots"
// gives 1.
TEST(LocalMediationSettings, BadValuesAreClampedWithAWarning) {
    eng::test::TestApp t;
    struct Row {
        const char* json;
        double fill, latency;
        svc::ConsentDialogState state;
        bool warns;
    } rows[] = {
        {R"({})", 1, 0.5, svc::ConsentDialogState::Applies, false},
        {R"({"fillRate": 2.5})", 1, 0.5, svc::ConsentDialogState::Applies, true},
        {R"({"fillRate": -1, "loadLatencySeconds": -3})", 0, 0, svc::ConsentDialogState::Applies, true},
        {R"({"fillRate": 0.25, "consentDialogState": "does_not_apply"})", 0.25, 0.5,
         svc::ConsentDialogState::DoesNotApply, false},
        {R"({"consentDialogState": "not_determined"})", 1, 0.5, svc::ConsentDialogState::NotDetermined,
         false},
        {R"({"consentDialogState": "maybe"})", 1, 0.5, svc::ConsentDialogState::Applies, true},
        {R"({"fillRate": "lots"})", 1, 0.5, svc::ConsentDialogState::Applies, true},
    };
    for (const Row& r : rows) {
        eng::Settings s;
        s.Merge(
            eng::Json{{"services", {{"mediation", eng::ParseJson(r.json).value_or(eng::Json::object())}}}});
        t->log.SetCapture(true);
        // The log may already hold lines from starting the app or from earlier rows, so only the
        // lines past this count are searched for a warning.
        size_t before = t->log.Lines().size();
        LocalMediationSettings o = LocalMediationSettings::From(s, t->log);
        bool warned = false;
        auto lines = t->log.Lines();
        for (size_t i = before; i < lines.size(); ++i) warned |= lines[i].level == eng::LogLevel::Warning;
        EXPECT_DOUBLE_EQ(o.fillRate, r.fill) << r.json;
        EXPECT_DOUBLE_EQ(o.loadLatencySeconds, r.latency) << r.json;
        EXPECT_EQ(o.consentDialogState, r.state) << r.json;
        EXPECT_EQ(warned, r.warns) << r.json;
    }
}

// Fixture for the ad tests. Make has to come first in a test, since sdk is null until then. The
// app owns the system; sdk only points at it.
struct Local : ::testing::Test {
    eng::test::TestApp t;
    LocalMediation* sdk = nullptr;
    std::vector<std::string> events;

    // Builds the network with the given settings and subscribes before the test asks for a load or
    // a show, so no notification that follows from those calls is missed.
    void Make(LocalMediationSettings s) {
        eng::RegisterUiComponents(t->registry);
        sdk = &t->AddSystem(std::make_unique<LocalMediation>(t.app(), s));
        // Each notification as "<i|r>.<name>", with "+" when it carries revenue.
        auto record = [this](svc::Signal<const AdInfo&>& signal, std::string name) {
            // The name is captured by value because the handler outlives this call. The sign of
            // the revenue picks the entry: 0.01 gives "i.revenue+", while 0, a negative amount or
            // NaN gives "i.revenue".
            signal.Add(
                [this, name](const AdInfo& i) { events.push_back(name + (i.revenue > 0 ? "+" : "")); });
        };
        for (auto [e, p] : {std::pair{&sdk->interstitial, "i."}, std::pair{&sdk->rewarded, "r."}}) {
            // p is a plain char pointer; copying it into a std::string lets + join the texts
            // below.
            std::string prefix = p;
            record(e->loaded, prefix + "loaded");
            record(e->loadFailed, prefix + "loadFailed");
            record(e->displayFailed, prefix + "displayFailed");
            record(e->displayed, prefix + "displayed");
            record(e->hidden, prefix + "hidden");
            record(e->revenuePaid, prefix + "revenue");
            record(e->receivedReward, prefix + "reward");
        }
    }
    // Matches the whole entry, so asking for "i.revenue" does not find one recorded as
    // "i.revenue+".
    bool Has(const char* e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    // Returns null when the view or its Close child is missing. An inactive button is still
    // returned, which lets a test check when it turns on.
    eng::SceneObject* Close(const char* view) {
        eng::SceneObject* v = t->Find(view);
        if (!v) return nullptr;
        eng::Transform* c = v->transform().Find("Close");
        return c ? &c->object() : nullptr;
    }
};

// A fill rate of 0 makes the load fail, and the failure still waits out the latency: nothing at
// 0.9 s, one loadFailed by 1.1 s. Showing with no ad loaded then reports displayFailed instead of
// staying silent.
TEST_F(Local, FillRateAndLatencyDecideTheLoad) {
    LocalMediationSettings s;
    s.fillRate = 0;
    s.loadLatencySeconds = 1;
    Make(s);
    sdk->LoadInterstitial("inter");
    t.RunSeconds(0.9);
    EXPECT_TRUE(events.empty());
    t.RunSeconds(0.2);
    EXPECT_EQ(events, std::vector<std::string>{"i.loadFailed"});
    EXPECT_FALSE(sdk->IsInterstitialReady("inter"));
    sdk->ShowInterstitial("inter");
    t.Frame();
    EXPECT_TRUE(Has("i.displayFailed"));
}

TEST_F(Local, InterstitialShowsACountdownThenACloseButton) {
    LocalMediationSettings s;
    s.loadLatencySeconds = 0;
    s.interstitialCloseSeconds = 3;
    Make(s);
    sdk->LoadInterstitial("inter");
    // Frames run even at zero latency, so the test does not rely on the load ending inside
    // LoadInterstitial.
    t.Frames(2);
    ASSERT_TRUE(sdk->IsInterstitialReady("inter"));
    sdk->ShowInterstitial("inter");
    t.Frame();
    EXPECT_TRUE(Has("i.displayed"));
    EXPECT_TRUE(Has("i.revenue+"));
    ASSERT_TRUE(t->Find("Test Interstitial Ad"));
    // The button exists from the start but stays inactive during the 3 s countdown; the 3.1 s run
    // below is just past it.
    EXPECT_FALSE(Close("Test Interstitial Ad")->activeSelf());
    t.RunSeconds(3.1);
    EXPECT_TRUE(Close("Test Interstitial Ad")->activeSelf());
    sdk->CloseAd();
    t.Frame();
    EXPECT_TRUE(Has("i.hidden"));
    EXPECT_FALSE(t->Find("Test Interstitial Ad"));
    EXPECT_FALSE(sdk->IsShowingAd());
}

TEST_F(Local, RewardOnlyForAFullView) {
    LocalMediationSettings s;
    s.loadLatencySeconds = 0;
    s.rewardedSeconds = 2;
    Make(s);
    // Both passes use one network, so the second also shows that a new ad loads after the first
    // was closed. Clearing the list keeps the first pass's reward out of the second.
    for (bool watch : {true, false}) {
        events.clear();
        sdk->LoadRewardedAd("rw");
        t.Frames(2);
        sdk->ShowRewardedAd("rw");
        // With rewardedSeconds at 2, a run of 2.1 s is a full view and 1.0 s stops halfway. The
        // hidden notification is expected in both cases, the reward only in the first.
        t.RunSeconds(watch ? 2.1 : 1.0);
        sdk->CloseAd();
        t.Frame();
        EXPECT_EQ(Has("r.reward"), watch);
        ASSERT_TRUE(Has("r.hidden"));
        if (watch) {
            // The order matters to receivers: a game that resumes on hidden must already know that
            // the reward was earned.
            EXPECT_LT(std::find(events.begin(), events.end(), "r.reward"),
                      std::find(events.begin(), events.end(), "r.hidden"));
        }
    }
}

TEST_F(Local, InitialisesOnceWithTheConfiguredDialogState) {
    LocalMediationSettings s;
    s.initDelaySeconds = 0.5;
    s.consentDialogState = svc::ConsentDialogState::NotDetermined;
    Make(s);
    std::vector<svc::ConsentDialogState> got;
    sdk->initialized.Add([&](const svc::SdkConfiguration& c) { got.push_back(c.consentDialogState); });
    sdk->InitializeSdk();
    sdk->InitializeSdk();
    // 0.4 s is short of the 0.5 s delay and the next full second is well past it. If the repeated
    // InitializeSdk started the network again, got would hold two entries and the comparison would
    // fail.
    t.RunSeconds(0.4);
    EXPECT_TRUE(got.empty());
    t.RunSeconds(1);
    EXPECT_EQ(got, std::vector<svc::ConsentDialogState>{svc::ConsentDialogState::NotDetermined});
    EXPECT_TRUE(sdk->IsInitialized());
}

TEST_F(Local, BannerExistsOnlyOnceCreatedAndFollowsShowAndHide) {
    LocalMediationSettings s;
    s.loadLatencySeconds = 0;
    Make(s);
    sdk->ShowBanner("banner");
    t.Frames(2);
    EXPECT_FALSE(t->Find("Test Banner"));  // never created: nothing to see
    sdk->CreateBanner("banner", svc::BannerPosition::BottomCenter);
    sdk->SetBannerBackgroundColor("banner", eng::Color::White());
    t.Frames(2);
    ASSERT_TRUE(t->Find("Test Banner"));
    EXPECT_TRUE(t->Find("Test Banner")->activeSelf());
    sdk->HideBanner("banner");
    // No frame runs between these calls and their checks: hiding and showing switch the object at
    // once, and the strip stays in the scene while hidden.
    EXPECT_FALSE(t->Find("Test Banner")->activeSelf());
    sdk->ShowBanner("banner");
    EXPECT_TRUE(t->Find("Test Banner")->activeSelf());
}

TEST_F(Local, BannerHeightIsWhatTheStripCoversWhileItIsOnScreen) {
    LocalMediationSettings s;
    s.loadLatencySeconds = 0.5;
    Make(s);
    sdk->ShowBanner("banner");
    EXPECT_EQ(sdk->BannerHeight("banner", 1080, 1920), 0) << "never created";
    sdk->CreateBanner("banner", svc::BannerPosition::BottomCenter);
    t.Frames(2);
    EXPECT_EQ(sdk->BannerHeight("banner", 1080, 1920), 0) << "not loaded yet";
    t.RunSeconds(0.6);
    // Doubling both sides of the screen doubles the strip, from 160 to 320 pixels. The tolerance
    // leaves room for float scaling.
    EXPECT_NEAR(sdk->BannerHeight("banner", 1080, 1920), 160, 1e-3);
    EXPECT_NEAR(sdk->BannerHeight("banner", 2160, 3840), 320, 1e-3);
    EXPECT_EQ(sdk->BannerHeight("other", 1080, 1920), 0);
    // Asked for the game's inset, as the ad facade does: the strip itself stays at the bottom.
    eng::UiHub::Of(t.app()).SetBottomInset(
        "banner", [this](int w, int h) { return sdk->BannerHeight("banner", w, h); });
    // The hub was given a function, not a number, so hiding the banner below brings the inset to 0
    // without a second call to SetBottomInset.
    EXPECT_NEAR(eng::UiHub::Of(t.app()).BottomInset(1080, 1920), 160, 1e-3);
    sdk->HideBanner("banner");
    EXPECT_EQ(sdk->BannerHeight("banner", 1080, 1920), 0);
    EXPECT_EQ(eng::UiHub::Of(t.app()).BottomInset(1080, 1920), 0);
    sdk->ShowBanner("banner");
    EXPECT_NEAR(sdk->BannerHeight("banner", 1080, 1920), 160, 1e-3);
}

}  // namespace
