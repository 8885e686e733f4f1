// The ad facade against the fake network: pacing on the wall clock, the interstitial and rewarded
// flows with their time scale and overlay, and notifications in orders nobody promised.

#include <cmath>
#include <limits>

#include "engine/ui/Canvas.h"
#include "sdk/ads/tests/AdsFixture.h"

namespace {

using svc::ConsentDialogState;
using TavoSdk::Advertisements;

// Boots the app against the fake network for each test. Tests then act from both ends: they call
// the static Advertisements methods as the game would and fire the fake's signals as the network
// would.
struct Ads : ::testing::Test {
    adstest::AdsApp a;
    void SetUp() override {
        // Script runs before the boot, so that values a derived fixture puts into the fakes are in
        // place when the services start and fetch them.
        Script();
        a.BootWithNetwork(ConsentDialogState::DoesNotApply);
    }
    virtual void Script() {}
    // Shifts the clock that pacing compares against. Waits such as the reward settle and the load
    // retries are run out with a.t().RunSeconds instead.
    void Move(double s) { a.app().clock.Move(s); }
};

// ---------------------------------------------------------------- pacing

TEST_F(Ads, DifferenceRoundsHalfToEvenAndSaturates) {
    // With the last show at 1000, 1002.5 is a difference of 2.5 and rounds to the even 2, while
    // 3.5 goes to 4 and -2.5 to -2. The 1e13 rows must clamp, as converting such a double straight
    // to int is undefined.
    Advertisements::lastAdShowTime() = 1000;
    struct Case {
        double check;
        int want;
    } cases[] = {{1002.5, 2},
                 {1003.5, 4},
                 {997.5, -2},
                 {1000.4, 0},
                 {1000.6, 1},
                 {1e13, std::numeric_limits<int>::max()},
                 {-1e13, std::numeric_limits<int>::min()}};
    for (auto c : cases)
        EXPECT_EQ(Advertisements::GetDifferencesBetweenLastAdShownTimeInSecondsFrom(c.check), c.want)
            << c.check;
    // From kEarliestTime to the present is more seconds than an int holds. A wrapped, negative
    // result would read as an ad shown in the future and block the next one.
    Advertisements::lastAdShowTime() = Advertisements::kEarliestTime;
    EXPECT_EQ(Advertisements::GetDifferencesBetweenLastAdShownTimeInSecondsFrom(a.app().clock.LocalSeconds()),
              std::numeric_limits<int>::max());
}

// The interval is 25 seconds, and exactly 25 is enough. In the third row 26 passes and the close
// restarts the count, so 10 more are too few. In the last row -3600 + 3624 = 24 is still refused,
// and one more second passes.
TEST_F(Ads, PacingTable) {
    // Each row starts from an interstitial that closed just now.
    struct Row {
        const char* name;
        std::vector<double> moves;  // clock moves, one request after each
        std::vector<bool> shown;
    } rows[] = {
        {"10 s apart refused", {10}, {false}},
        {"25 s allowed", {25}, {true}},
        {"restart presses 10 s apart: first shows, second refused", {26, 10}, {true, false}},
        {"clock moved back an hour blocks until caught up", {-3600, 3600 + 24, 1}, {false, false, true}},
    };
    for (const Row& row : rows) {
        a.mediation.rewarded.hidden.Fire(a.mediation.Info(a.Rw()));  // harmless noise
        // The close restarts the interval at the present clock, so a row does not inherit the
        // clock moves of the row before.
        a.mediation.interstitial.hidden.Fire(a.mediation.Info(a.Inter()));
        for (size_t i = 0; i < row.moves.size(); ++i) {
            // Made ready again for each request, so that a refusal comes from pacing and not from
            // a lack of ads.
            a.mediation.interstitialReady = true;
            Move(row.moves[i]);
            bool shown = Advertisements::ShowInterstitial();
            EXPECT_EQ(shown, row.shown[i]) << row.name << " step " << i;
            if (shown) a.mediation.interstitial.hidden.Fire(a.mediation.Info(a.Inter()));
        }
        a.t().RunSeconds(1.1);  // let the reward settle of the noise run out
    }
}

struct ZeroInterval : Ads {
    void Script() override { a.fakes->remote.serverValues["ads_interval"] = "0"; }
};

// The clock is not moved between requests, so they pass only if a difference of 0 satisfies an
// interval of 0. The wait comes first because pacing could still refuse until the fetched value is
// active.
TEST_F(ZeroInterval, AllowsEveryRequest) {
    // Ready first, activated a frame later.
    ASSERT_TRUE(
        a.s.RunUntil([] { return TavoSdk::Analytics::GetRemoteIntValue("ads_interval", 25) == 0; }, 5));
    for (int i = 0; i < 3; ++i) {
        a.mediation.interstitialReady = true;
        EXPECT_TRUE(Advertisements::ShowInterstitial()) << i;
        a.mediation.interstitial.hidden.Fire(a.mediation.Info(a.Inter()));
    }
    EXPECT_EQ(a.mediation.calls.Count("ShowInterstitial"), 3);
}

// An earned reward starts the same interval as an interstitial: 20 seconds later a request is
// refused, and at 20 + 5 = 25 it passes.
TEST_F(Ads, EarnedRewardBlocksTheNextInterstitialFor25Seconds) {
    Move(100);
    a.mediation.rewardedReady = true;
    Advertisements::Reward([] {});
    a.mediation.rewarded.displayed.Fire(a.mediation.Info(a.Rw()));
    a.mediation.rewarded.receivedReward.Fire(a.mediation.Info(a.Rw()));
    a.mediation.rewarded.hidden.Fire(a.mediation.Info(a.Rw()));
    a.t().RunSeconds(1.2);
    a.mediation.interstitialReady = true;
    Move(20);
    EXPECT_FALSE(Advertisements::ShowInterstitial());
    Move(5);
    EXPECT_TRUE(Advertisements::ShowInterstitial());
}

TEST_F(Ads, InterstitialFreezesGameTimeUntilItClosesOrFails) {
    Move(30);
    a.mediation.interstitialReady = true;
    ASSERT_TRUE(Advertisements::ShowInterstitial());
    a.mediation.interstitial.displayed.Fire(a.mediation.Info(a.Inter()));
    EXPECT_EQ(a.app().time.timeScale, 0);
    a.mediation.interstitial.hidden.Fire(a.mediation.Info(a.Inter()));
    EXPECT_EQ(a.app().time.timeScale, 1);
    // A late "displayed" after the close must not freeze the game for good.
    a.mediation.interstitial.displayed.Fire(a.mediation.Info(a.Inter()));
    EXPECT_EQ(a.app().time.timeScale, 1);

    Move(30);
    a.mediation.interstitialReady = true;
    ASSERT_TRUE(Advertisements::ShowInterstitial());
    a.mediation.interstitial.displayed.Fire(a.mediation.Info(a.Inter()));
    // Taken after the display, so the one extra load below is the reload that the display failure
    // asks for.
    int loads = a.mediation.calls.Count("LoadInterstitial");
    a.mediation.interstitial.displayFailed.Fire(a.mediation.Info(a.Inter()));
    EXPECT_EQ(a.app().time.timeScale, 1);
    EXPECT_EQ(a.mediation.calls.Count("LoadInterstitial"), loads + 1);
}

// The retry has to wait on unscaled time, since with the time scale at 0 a scaled wait would not
// end. The checks at 2.9 and 2.9 + 0.2 = 3.1 seconds enclose the 3 second delay.
TEST_F(Ads, LoadFailuresRetryEvery3SecondsOfRealTimeAlsoWhileFrozen) {
    a.app().time.timeScale = 0;
    int loads = a.mediation.calls.Count("LoadInterstitial");
    a.mediation.interstitial.loadFailed.Fire(a.mediation.Info(a.Inter()));
    a.t().RunSeconds(2.9);
    EXPECT_EQ(a.mediation.calls.Count("LoadInterstitial"), loads);
    a.t().RunSeconds(0.2);
    EXPECT_EQ(a.mediation.calls.Count("LoadInterstitial"), loads + 1);
}

// The action carries the caller's flow onward, so it runs once on each route: at once when pacing
// refuses or no ad is there, but at the close when one is shown. The second close must find no
// stored action.
TEST_F(Ads, WithCallbackRunsTheActionOnceWhetherShownOrNot) {
    int runs = 0;
    EXPECT_FALSE(Advertisements::ShowInterstitialWithCallback([&] { ++runs; }));  // pacing refuses
    EXPECT_EQ(runs, 1);
    Move(30);
    a.mediation.interstitialReady = true;
    EXPECT_TRUE(Advertisements::ShowInterstitialWithCallback([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    a.mediation.interstitial.hidden.Fire(a.mediation.Info(a.Inter()));
    a.mediation.interstitial.hidden.Fire(a.mediation.Info(a.Inter()));
    EXPECT_EQ(runs, 2);
    Move(30);
    EXPECT_FALSE(
        Advertisements::ShowInterstitialWithCallback([&] { ++runs; }));  // nothing ready, no house ad
    EXPECT_EQ(runs, 3);
}

// ---------------------------------------------------------------- rewarded

struct Rewarded : Ads {
    int granted = 0;
    void Request() {
        a.mediation.rewardedReady = true;
        Advertisements::Reward([this] { ++granted; });
    }
    void Fire(svc::Signal<const svc::AdInfo&>& s) { s.Fire(a.mediation.Info(a.Rw(), 0.01)); }
    bool Overlay() { return a.Active("TavoCore/OnAdPanel/Panel"); }
};

// The network may report a reward after the close, so payment waits for a short settle. Rewards
// 0.5 or 0.9 seconds after the close are still paid; at 1.2 the settle is over. Overlay and time
// scale recover whether or not it paid.
TEST_F(Rewarded, RewardCountsOnlyWhenItArrivesBeforeTheSettleEnds) {
    struct Case {
        double rewardAfterClose;  // < 0: before the close
        bool granted;
    } cases[] = {{-0.5, true}, {0.5, true}, {0.9, true}, {1.2, false}};
    for (auto c : cases) {
        granted = 0;
        Request();
        Fire(a.mediation.rewarded.displayed);
        EXPECT_EQ(a.app().time.timeScale, 0);
        if (c.rewardAfterClose < 0) Fire(a.mediation.rewarded.receivedReward);
        Fire(a.mediation.rewarded.hidden);
        EXPECT_TRUE(Overlay());
        if (c.rewardAfterClose >= 0) {
            a.t().RunSeconds(c.rewardAfterClose);
            Fire(a.mediation.rewarded.receivedReward);
        }
        a.t().RunSeconds(1.3);
        EXPECT_EQ(granted, c.granted ? 1 : 0) << c.rewardAfterClose;
        EXPECT_FALSE(Overlay());
        EXPECT_EQ(a.app().time.timeScale, 1);
    }
}

TEST_F(Rewarded, ARequestWithinTheSettleOfTheLastCloseIsPaidOnceAtItsOwnClose) {
    // Ad A closes unrewarded; B is asked for half a second later, while A's settle still waits.
    struct Case {
        const char* name;
        double rewardAfterDisplay;  // when B's reward arrives, from B's display
    } cases[] = {{"B's reward before A's settle would end", 0.2}, {"B's reward after it", 0.8}};
    for (auto c : cases) {
        granted = 0;
        Request();
        Fire(a.mediation.rewarded.displayed);
        Fire(a.mediation.rewarded.hidden);
        a.t().RunSeconds(0.5);
        Request();
        Fire(a.mediation.rewarded.displayed);
        a.t().RunSeconds(c.rewardAfterDisplay);
        Fire(a.mediation.rewarded.receivedReward);
        // Brings both cases to 0.5 + 1.0 = 1.5 seconds after A's close, when a settle left over
        // from A would have fired.
        a.t().RunSeconds(1.0 - c.rewardAfterDisplay);  // A's settle time has passed
        EXPECT_EQ(a.app().time.timeScale, 0) << c.name << ": B is still on screen";
        EXPECT_EQ(granted, 0) << c.name << ": paid before B closed";
        Fire(a.mediation.rewarded.hidden);
        a.t().RunSeconds(1.3);
        EXPECT_EQ(granted, 1) << c.name;
        EXPECT_FALSE(Overlay()) << c.name;
        EXPECT_EQ(a.app().time.timeScale, 1) << c.name;
    }
}

// The settle must end even while TavoCore is inactive; otherwise the time scale would stay at 0
// and an earned reward would be lost.
TEST_F(Rewarded, TheSettleRunsWhileTheFacadeIsInactive) {
    struct Case {
        const char* name;
        double deactivateAfterClose;  // < 0: before the close
    } cases[] = {{"closed while inactive", -1}, {"deactivated during the settle", 0.5}};
    eng::SceneObject* core = a.Find("TavoCore");
    for (auto c : cases) {
        granted = 0;
        Request();
        Fire(a.mediation.rewarded.displayed);
        Fire(a.mediation.rewarded.receivedReward);
        if (c.deactivateAfterClose < 0) core->SetActive(false);
        Fire(a.mediation.rewarded.hidden);
        if (c.deactivateAfterClose >= 0) {
            a.t().RunSeconds(c.deactivateAfterClose);
            core->SetActive(false);
        }
        a.t().RunSeconds(1.3);
        EXPECT_EQ(a.app().time.timeScale, 1) << c.name;
        EXPECT_EQ(granted, 1) << c.name;
        // The overlay sits below TavoCore, so its own state is checked once the parent is active
        // again.
        core->SetActive(true);
        EXPECT_FALSE(Overlay()) << c.name;
    }
}

TEST_F(Ads, LoadRetriesGoOnWhileTheFacadeIsInactive) {
    struct Case {
        const char* name;
        bool deactivateFirst;  // else right after the failure
    } cases[] = {{"failed while inactive", true}, {"deactivated while waiting", false}};
    eng::SceneObject* core = a.Find("TavoCore");
    for (auto c : cases) {
        int inter = a.mediation.calls.Count("LoadInterstitial");
        int rw = a.mediation.calls.Count("LoadRewardedAd");
        if (c.deactivateFirst) core->SetActive(false);
        a.mediation.interstitial.loadFailed.Fire(a.mediation.Info(a.Inter()));
        a.mediation.rewarded.loadFailed.Fire(a.mediation.Info(a.Rw()));
        // Changes nothing in the first case, where TavoCore is already off. In the second it comes
        // right after the failures, with both retries already waiting.
        core->SetActive(false);
        a.t().RunSeconds(3.1);
        EXPECT_EQ(a.mediation.calls.Count("LoadInterstitial"), inter + 1) << c.name;
        EXPECT_EQ(a.mediation.calls.Count("LoadRewardedAd"), rw + 1) << c.name;
        core->SetActive(true);
    }
}

TEST_F(Rewarded, DisplayFailureHidesTheOverlayAndGrantsNothing) {
    Request();
    // The later display failure has to win over this reward. The run of 1.5 seconds goes past a
    // settle, so a delayed payment would show too.
    Fire(a.mediation.rewarded.receivedReward);  // stray, before anything was shown
    Fire(a.mediation.rewarded.displayFailed);
    a.t().RunSeconds(1.5);
    EXPECT_EQ(granted, 0);
    EXPECT_FALSE(Overlay());
    EXPECT_EQ(a.app().time.timeScale, 1);
}

TEST_F(Rewarded, NotificationsOutOfOrderNeverPayTwiceOrUnearned) {
    // Hidden before displayed, then a late displayed: no reward, time runs.
    Request();
    Fire(a.mediation.rewarded.hidden);
    Fire(a.mediation.rewarded.displayed);
    a.t().RunSeconds(1.3);
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(a.app().time.timeScale, 1);

    // Reward twice and close twice: one payment.
    Request();
    Fire(a.mediation.rewarded.displayed);
    Fire(a.mediation.rewarded.receivedReward);
    Fire(a.mediation.rewarded.receivedReward);
    Fire(a.mediation.rewarded.hidden);
    Fire(a.mediation.rewarded.hidden);
    a.t().RunSeconds(1.3);
    // A close after the settle has paid: a callback still stored would pay a second time here.
    Fire(a.mediation.rewarded.hidden);
    a.t().RunSeconds(1.3);
    EXPECT_EQ(granted, 1);

    // A reward that came too late for the last ad does not pay for the next one.
    granted = 0;
    Request();
    Fire(a.mediation.rewarded.displayed);
    Fire(a.mediation.rewarded.hidden);
    a.t().RunSeconds(1.3);
    // No ad is open and the settle is over. The next request has to clear any mark this leaves, or
    // its own close would pay without a reward.
    Fire(a.mediation.rewarded.receivedReward);
    Request();
    Fire(a.mediation.rewarded.hidden);  // closed before even displaying
    a.t().RunSeconds(1.3);
    EXPECT_EQ(granted, 0);
}

// The earned reward is still waiting in the settle when the second call comes. That call replaces
// the whole request, so the end of the settle finds nothing to pay.
TEST_F(Rewarded, ANewRequestClearsTheCallbacksOfTheLastOne) {
    Request();
    Fire(a.mediation.rewarded.displayed);
    Fire(a.mediation.rewarded.receivedReward);
    Fire(a.mediation.rewarded.hidden);
    Advertisements::Reward([] {});  // nothing ready: the stored callback is dropped
    a.t().RunSeconds(1.3);
    EXPECT_EQ(granted, 0);
}

TEST_F(Rewarded, BadRevenueIsDroppedWithoutACrash) {
    svc::AdInfo info = a.mediation.Info(a.Rw());
    // NaN needs care of its own: ordered comparisons with it are false, so a plain test for less
    // than zero would let it through. Each value goes through the handlers of the three ad
    // formats.
    for (double v : {std::nan(""), -1.0, std::numeric_limits<double>::infinity()}) {
        info.revenue = v;
        a.mediation.rewarded.revenuePaid.Fire(info);
        a.mediation.interstitial.revenuePaid.Fire(info);
        a.mediation.banner.revenuePaid.Fire(info);
    }
    info.revenue = 0.5;
    info.networkName = "";
    a.mediation.rewarded.revenuePaid.Fire(info);
    EXPECT_TRUE(
        a.app().log.Contains("Advertisements: rewarded revenue ignored (not a finite, non-negative amount)"));
}

// No ad has been made ready, so the request falls through both sources to the notice, and the
// callback is not run.
TEST_F(Rewarded, NoAdFromEitherSourceShowsABriefNotice) {
    Advertisements::Reward([this] { ++granted; });
    EXPECT_TRUE(a.Active("TavoCore/NoticeCanvas/NoAdNotice"));
    EXPECT_EQ(granted, 0);
    a.t().RunSeconds(2.1);
    EXPECT_FALSE(a.Active("TavoCore/NoticeCanvas/NoAdNotice"));
}

// 20 frames of 0.05 seconds make 1 second, or 60 degrees for each gear. Had the second ShowPanel
// doubled the speed, they would stand at 120. One frame is 3 degrees, so the tolerance of 4 allows
// for one frame more or less.
TEST_F(Ads, OverlayGearsTurnInOppositeSensesAndStandStillAtTimeScale0) {
    TavoSdk::OnAdPanel* panel = a.core().GetAdPanel();
    ASSERT_TRUE(panel);
    panel->ShowPanel();
    panel->ShowPanel();  // a repeat does not double the speed
    a.t().dt = 0.05;
    a.t().Frames(20);  // ~1 s
    float c = panel->center_gear->eulerAngles().z, t = panel->top_gear->eulerAngles().z;
    // Maps an angle to the range from -180 up to 180, so a turn of -60 read back as 300 still
    // compares: 300 + 540 = 840, modulo 360 is 120, less 180 is -60.
    auto wrap = [](float d) { return std::fmod(d + 540.0f, 360.0f) - 180.0f; };
    EXPECT_NEAR(wrap(c), -60, 4);
    EXPECT_NEAR(wrap(t), 60, 4);
    // At 60 degrees a second the next 10 frames would add 30 degrees if the gears ignored the time
    // scale.
    a.app().time.timeScale = 0;
    a.t().Frames(10);
    EXPECT_NEAR(wrap(panel->center_gear->eulerAngles().z), wrap(c), 0.01);
    panel->HidePanel();
    panel->HidePanel();
    EXPECT_FALSE(a.Active("TavoCore/OnAdPanel/Panel"));
}

TEST_F(Ads, BannerShowAndHideLogAndReachTheNetwork) {
    // The boot has already created the banner, once, before any call made here.
    EXPECT_EQ(a.mediation.calls.Count("CreateBanner"), 1);
    Advertisements::HideBanner();
    EXPECT_FALSE(Advertisements::isBannerActive());
    Advertisements::ShowBanner();
    EXPECT_TRUE(Advertisements::isBannerActive());
    EXPECT_TRUE(a.app().log.Contains("Initialize BannerADS"));
    EXPECT_TRUE(a.app().log.Contains("SHOW BANNER"));
    EXPECT_TRUE(a.app().log.Contains("HIDE BANNER"));
    a.mediation.banner.loaded.Fire(a.mediation.Info("b"));
    a.mediation.banner.loadFailed.Fire(a.mediation.Info("b"));
    EXPECT_TRUE(a.app().log.Contains("BANNERAD LOADED"));
    EXPECT_TRUE(a.app().log.Contains("BANNERAD FAILED TO LOAD"));
}

// The inset follows bannerPixels at each query, with no notification in between. It counts only
// while the banner is asked for: after HideBanner it is 0 though the network still reports 150.
TEST_F(Ads, WhileTheBannerIsAskedForTheUiLaysOutAboveWhatTheNetworkSaysItCovers) {
    eng::UiHub& hub = eng::UiHub::Of(a.app());
    a.mediation.bannerPixels = 150;
    Advertisements::ShowBanner();
    EXPECT_NEAR(hub.BottomInset(1080, 1920), 150, 1e-3);
    a.mediation.bannerPixels = 0;  // e.g. not loaded yet: nothing to keep clear
    EXPECT_EQ(hub.BottomInset(1080, 1920), 0);
    a.mediation.bannerPixels = 150;
    Advertisements::HideBanner();
    EXPECT_EQ(hub.BottomInset(1080, 1920), 0);
    Advertisements::ShowBanner();
    EXPECT_NEAR(hub.BottomInset(1080, 1920), 150, 1e-3);
}

// A call that reaches the facade when no App runs (a late notification, a panel's handler during
// teardown) does nothing, answers its fallback, and hands a waiting caller its way on.
TEST(AdsWithoutAnApp, EveryStaticDoesNothingAndAnswersItsFallback) {
    ASSERT_EQ(eng::App::TryCurrent(), nullptr);
    svc::AdInfo info;
    info.revenue = 0.5;
    int onward = 0, paid = 0;
    EXPECT_FALSE(Advertisements::ShowInterstitial());
    EXPECT_FALSE(Advertisements::ShowInterstitialWithCallback([&] { ++onward; }));
    EXPECT_EQ(onward, 1) << "the caller's flow must go on when no ad can show";
    Advertisements::Reward([&] { ++paid; });
    Advertisements::Reward([&] { ++paid; }, [&] { ++paid; });
    EXPECT_EQ(paid, 0);
    EXPECT_FALSE(Advertisements::IsRewardedAdReady());
    EXPECT_FALSE(Advertisements::HasNetwork());
    EXPECT_FALSE(Advertisements::NetworkReported());
    // A check time this far ahead would satisfy pacing, so the false comes from the missing App.
    EXPECT_FALSE(Advertisements::CheckCanShowAd(1e12));
    EXPECT_EQ(Advertisements::GetDifferencesBetweenLastAdShownTimeInSecondsFrom(0),
              std::numeric_limits<int>::max());
    Advertisements::SetIDs("key", "inter", "rw", "banner");
    Advertisements::SetUserConsent(true);
    Advertisements::LoadInterstitial();
    Advertisements::LoadRewardedAd();
    Advertisements::ShowBanner();
    Advertisements::HideBanner();
    // The list deduces one pointer type, so a notification whose signature differed from the
    // others would not compile here.
    for (auto* notify :
         {&Advertisements::OnInterstitialLoadedEvent, &Advertisements::OnInterstitialFailedEvent,
          &Advertisements::InterstitialFailedToDisplayEvent, &Advertisements::OnInterstitialDismissedEvent,
          &Advertisements::OnInterstitialClickedEvent, &Advertisements::OnInterstitialDisplayEvent,
          &Advertisements::OnInterstitialAdRevenuePaidEvent, &Advertisements::OnRewardedAdLoadedEvent,
          &Advertisements::OnRewardedAdFailedEvent, &Advertisements::OnRewardedAdFailedToDisplayEvent,
          &Advertisements::OnRewardedAdDisplayedEvent, &Advertisements::OnRewardedAdClickedEvent,
          &Advertisements::OnRewardedAdDismissedEvent, &Advertisements::OnRewardedAdReceivedRewardEvent,
          &Advertisements::OnRewardedAdRevenuePaidEvent, &Advertisements::OnBannerAdLoadedEvent,
          &Advertisements::OnBannerAdLoadFailedEvent, &Advertisements::OnBannerAdRevenuePaidEvent})
        notify(info);
    EXPECT_EQ(eng::App::TryCurrent(), nullptr);
}

}  // namespace
