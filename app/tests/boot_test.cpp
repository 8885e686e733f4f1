// The boot scene end to end against fakes: the waits in their order, the 3 s remote limit, the
// bound on every service wait, the loading text, consent by the network's dialog state, and the
// two consent prompts.

#include <chrono>
#include <thread>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameManager.h"
#include "sdk/ads/tests/AdsFixture.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/FakeNative.h"
#include "sdk/tracking/EventTracker.h"

namespace {

using svc::ConsentDialogState;
using TavoSdk::Advertisements;
using TavoSdk::TavoCore;

struct Boot : ::testing::Test {
    adstest::AdsApp a;
    int SocialInits() { return a.fakes->social.calls.Count("Init"); }
    std::string LoadingText() { return a.core().loading->text; }
};

TEST_F(Boot, WaitsForConsentThenServicesThenRemoteValuesThenTrackerAndEndsInScene1) {
    a.fakes->remote.holdDependencyCheck = true;
    a.fakes->remote.holdFetches = true;
    a.Boot();
    EXPECT_EQ(a.mediation.calls.All().at(0), (svc::Call{"SetSdkKey", {"local-mediation-key"}}));
    EXPECT_EQ(a.mediation.calls.Count("InitializeSdk"), 1);
    EXPECT_EQ(Advertisements::InterstitialAdUnitId(), "local-android-interstitial");
    EXPECT_EQ(Advertisements::RewardedAdUnitId(), "local-android-rewarded");
    EXPECT_EQ(Advertisements::BannerAdUnitId(), "local-android-banner");

    // Consent: no time limit while the player has not answered.
    a.mediation.FireInitialized(ConsentDialogState::Applies);
    a.t().RunSeconds(30);
    EXPECT_TRUE(a.Active("TavoCore/GDPRPanel/Panel"));
    EXPECT_EQ(SocialInits(), 0);
    a.core().gdpr_panel->OkButtonPressed();
    EXPECT_EQ(a.prefs().GetInt("kestrel_consent", -1), 1);
    a.t().Frame();
    EXPECT_EQ(SocialInits(), 1);

    // Services: waited for, up to the boot bound (15 s).
    a.t().RunSeconds(10);
    EXPECT_EQ(a.app().activeSceneIndex(), 0);
    a.fakes->remote.ReleaseDependencyCheck();
    a.fakes->remote.JoinDependencyCheck();
    a.t().Frame();
    ASSERT_TRUE(TavoSdk::Analytics::servicesReady());

    // Remote values: at most 3 s of game time; the tracker decided long ago (no network).
    a.t().RunSeconds(2.9);
    EXPECT_EQ(a.app().activeSceneIndex(), 0);
    EXPECT_TRUE(TavoSdk::EventTracker::ConfigApplied());
    a.t().RunSeconds(0.2);
    EXPECT_EQ(a.app().activeSceneIndex(), 1);
    EXPECT_TRUE(Advertisements::isBannerActive());
    EXPECT_TRUE(a.app().log.Contains("SHOW BANNER"));
    // manualLoading: the boot leaves the loading screen up; the game scene closes it.
    EXPECT_TRUE(a.Active("TavoCore/LoadingCanvas/LoadingScreen"));
    ASSERT_TRUE(a.t().RunUntil([&] { return !a.Active("TavoCore/LoadingCanvas/LoadingScreen"); }, 10));
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_TRUE(GameManager::Instance()->isReady);
}

TEST_F(Boot, ManualLoadingKeepsTheTextCyclingAfterTheBootUntilClosed) {
    a.prefs().SetInt("kestrel_consent", 1);
    a.Boot();
    a.core().loadGameScene = false;  // stay here: no game scene to close the screen
    a.mediation.FireInitialized(ConsentDialogState::Applies);
    // The provider's readiness comes from its worker thread; simulated seconds pass faster than
    // a busy machine schedules it.
    if (!a.fakes->remote.holdDependencyCheck) a.fakes->remote.JoinDependencyCheck();
    // The boot's last steps, then a frame in which a scene load would have happened.
    ASSERT_TRUE(a.t().RunUntil([] { return Advertisements::isBannerActive(); }, 10));
    a.t().Frame();
    ASSERT_EQ(a.app().activeSceneIndex(), 0);
    std::string before = LoadingText();
    a.t().RunSeconds(0.5);
    EXPECT_NE(LoadingText(), before);
    EXPECT_TRUE(a.Active("TavoCore/LoadingCanvas/LoadingScreen"));
    a.core().CloseLoadingScreen();
    a.core().CloseLoadingScreen();  // a second close changes nothing
    EXPECT_FALSE(a.Active("TavoCore/LoadingCanvas/LoadingScreen"));
    before = LoadingText();
    a.t().RunSeconds(1);
    EXPECT_EQ(LoadingText(), before);
}

TEST(BootApps, RemoteValuesAre3SecondsOfGameTimeFromServicesReady) {
    struct Case {
        double arrive;
        bool waitedFor;
    } cases[] = {{2.9, true}, {3.1, false}};
    for (auto c : cases) {
        adstest::AdsApp b;
        b.prefs().SetInt("kestrel_consent", 1);
        b.fakes->remote.holdFetches = true;
        b.BootWithNetwork(ConsentDialogState::Applies);
        ASSERT_TRUE(b.s.RunUntil([] { return TavoSdk::Analytics::servicesReady(); }, 5));
        b.t().Frame();  // the boot notes the start time
        bool arrived = false;
        double start = b.app().time.time;
        while (b.app().time.time - start < 4 && b.app().activeSceneIndex() == 0) {
            if (!arrived && b.app().time.time - start >= c.arrive) {
                b.fakes->remote.CompleteFetches();
                arrived = true;
            }
            b.t().Frame();
        }
        EXPECT_EQ(b.app().activeSceneIndex(), 1) << c.arrive;
        EXPECT_EQ(arrived, c.waitedFor) << c.arrive;
        EXPECT_NEAR(b.app().time.time - start, c.waitedFor ? c.arrive : 3.0, 0.05) << c.arrive;
    }
}

TEST_F(Boot, StoredConsentPassesTheConsentWaitBeforeTheNetworkIsUp) {
    a.prefs().SetInt("kestrel_consent", 1);
    a.Boot();
    EXPECT_EQ(SocialInits(), 1);
    EXPECT_FALSE(a.mediation.IsInitialized());
}

TEST_F(Boot, LoadingTextCyclesItsFourFramesEvery2SecondsAndFreezesAtTimeScale0) {
    a.Boot();
    const std::string frames[4] = {"\xE5\x8A\xA0    ", "\xE5\x8A\xA0\xE8\xBD\xBD  ",
                                   "\xE5\x8A\xA0\xE8\xBD\xBD\xE4\xB8\xAD",
                                   "\xE5\x8A\xA0\xE8\xBD\xBD\xE4\xB8\xAD "};
    double start = a.app().time.time;
    for (int i = 0; i < 9; ++i) {
        double want = 0.25 + 0.5 * i;
        while (a.app().time.time - start < want) a.t().Frame();
        EXPECT_EQ(LoadingText(), frames[i % 4]) << i;
    }
    a.app().time.timeScale = 0;
    std::string frozen = LoadingText();
    a.t().RunSeconds(3);
    EXPECT_EQ(LoadingText(), frozen);
}

TEST_F(Boot, ASecondTavoCoreRemovesItself) {
    a.Boot();
    TavoCore* first = TavoCore::instance();
    eng::Json node = {{"name", "TavoCore2"}, {"components", {{{"type", "TavoCore"}}}}};
    a.app().InstantiateJson(node, nullptr, "test");
    a.t().Frame();
    EXPECT_EQ(TavoCore::instance(), first);
    EXPECT_EQ(a.app().Find("TavoCore2"), nullptr);
}

TEST_F(Boot, ShippedAuthoringValues) {
    a.Boot();
    EXPECT_TRUE(a.core().useTavoTracker);
    EXPECT_TRUE(a.core().manualLoading);
    EXPECT_EQ(a.core().reviewStartLevel, 5);
    EXPECT_EQ(a.core().reviewLoopCount, 10);
    EXPECT_TRUE(a.core().gdpr_panel && a.core().on_ad_panel && a.core().ads);
    EXPECT_TRUE(a.Find("TavoCore")->IsDontDestroyOnLoad());
}

// ---------------------------------------------------------------- bounded waits

TEST(BootApps, EveryServiceWaitIsBoundedAndTheGameGoesOnWithoutTheService) {
    using svc::DependencyStatus;
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        int storedConsent;  // -1: absent
        bool network;       // an ad network is installed...
        bool reports;       // ...and reports (consent does not apply)
        bool remoteProvider;
        DependencyStatus dependencies;
        double stillBooting, inGame;  // seconds after the boot starts; stillBooting 0: not checked
        const char* error;
    } rows[] = {
        {"no ad network",
         {},
         -1,
         false,
         false,
         true,
         DependencyStatus::Available,
         0,
         1,
         "TavoCore: no ad network; going on without ads"},
        {"network never reports",
         {},
         -1,
         true,
         false,
         true,
         DependencyStatus::Available,
         14.5,
         15.5,
         "TavoCore: the ad network did not report within 15 s; going on without ads"},
        {"network never reports, consent stored",
         {},
         1,
         true,
         false,
         true,
         DependencyStatus::Available,
         14.5,
         15.5,
         "TavoCore: the ad network did not report within 15 s; going on without ads"},
        {"bound from the settings",
         {"boot.serviceWaitSeconds=4"},
         -1,
         true,
         false,
         true,
         DependencyStatus::Available,
         3.5,
         4.5,
         "TavoCore: the ad network did not report within 4 s; going on without ads"},
        {"no remote-config provider",
         {},
         -1,
         true,
         true,
         false,
         DependencyStatus::Available,
         0,
         1,
         "Analytics: no remote-config provider; remote settings stay on their defaults."},
        {"remote dependencies fail",
         {},
         -1,
         true,
         true,
         true,
         DependencyStatus::Failed,
         14.5,
         15.5,
         "TavoCore: the remote settings did not come up (going on with the local defaults) within 15 s"},
    };
    for (const Row& r : rows) {
        adstest::AdsApp b(r.settings);
        if (!r.network) b.app().RemoveService<svc::MediationSdk>();
        if (!r.remoteProvider) b.app().RemoveService<svc::RemoteConfigProvider>();
        b.fakes->remote.dependencyStatus = r.dependencies;
        if (r.storedConsent >= 0) b.prefs().SetInt("kestrel_consent", r.storedConsent);
        // Frames of game time, each waiting out the remote-config worker it may have started, so
        // that the services' readiness does not depend on how busy the machine is.
        auto run = [&b](double seconds) {
            const double end = b.app().time.unscaledTime + seconds;
            while (b.app().time.unscaledTime < end) {
                b.t().Frame();
                b.fakes->remote.JoinDependencyCheck();
            }
        };
        b.Boot();
        if (r.reports) b.mediation.FireInitialized(ConsentDialogState::DoesNotApply);
        if (r.stillBooting > 0) {
            run(r.stillBooting);
            EXPECT_EQ(b.app().activeSceneIndex(), 0) << r.name;
        }
        run(r.inGame - r.stillBooting);
        EXPECT_EQ(b.app().activeSceneIndex(), 1) << r.name;
        EXPECT_TRUE(b.app().log.Contains(r.error)) << r.name << "\n" << b.s.LogText();
        EXPECT_TRUE(b.t().RunUntil([&] { return !b.Active("TavoCore/LoadingCanvas/LoadingScreen"); }, 10))
            << r.name;
        // The local defaults stand in for remote values.
        EXPECT_EQ(TavoSdk::Analytics::GetRemoteIntValue("watchandget_interval", 99), 4) << r.name;
        if (!r.reports) {
            // No network ad comes up, and asking for one costs nothing but the notice.
            int granted = 0;
            b.mediation.rewardedReady = b.mediation.interstitialReady = true;
            Advertisements::Reward([&] { ++granted; });
            EXPECT_FALSE(Advertisements::ShowInterstitial()) << r.name;
            EXPECT_EQ(b.mediation.calls.Count("ShowRewardedAd") + b.mediation.calls.Count("ShowInterstitial"),
                      0)
                << r.name;
            EXPECT_EQ(granted, 0) << r.name;
        }
    }
}

// ---------------------------------------------------------------- consent by dialog state

TEST(BootApps, ConsentDialogStateTable) {
    struct Row {
        ConsentDialogState state;
        int stored;  // -1: absent
        bool panel, interstitial, rewarded, skip;
        int storedAfter;
    } rows[] = {
        {ConsentDialogState::Applies, -1, true, false, false, false, -1},
        {ConsentDialogState::Applies, 0, true, false, false, false, 0},
        {ConsentDialogState::Applies, 7, true, false, false, false, 7},  // neither 0 nor 1: asked again
        {ConsentDialogState::Applies, 1, false, true, true, false, 1},
        {ConsentDialogState::DoesNotApply, -1, false, true, true, true, 1},
        {ConsentDialogState::NotDetermined, -1, false, false, true, true, -1},
    };
    for (const Row& r : rows) {
        adstest::AdsApp b;
        if (r.stored >= 0) b.prefs().SetInt("kestrel_consent", r.stored);
        b.BootWithNetwork(r.state);
        std::string what = std::string(svc::ToString(r.state)) + " stored " + std::to_string(r.stored);
        EXPECT_EQ(b.Active("TavoCore/GDPRPanel/Panel"), r.panel) << what;
        EXPECT_EQ(b.mediation.calls.Count("LoadInterstitial") > 0, r.interstitial) << what;
        EXPECT_EQ(b.mediation.calls.Count("CreateBanner") > 0, r.interstitial) << what;
        EXPECT_EQ(b.mediation.calls.Count("LoadRewardedAd") > 0, r.rewarded) << what;
        EXPECT_EQ(Advertisements::skipGdpr(), r.skip) << what;
        EXPECT_EQ(b.prefs().GetInt("kestrel_consent", -1), r.storedAfter) << what;
        if (r.panel) {
            b.core().gdpr_panel->OkButtonPressed();
            EXPECT_EQ(b.prefs().GetInt("kestrel_consent", -1), 1) << what;
            EXPECT_GT(b.mediation.calls.Count("LoadInterstitial"), 0) << what;
            EXPECT_GT(b.mediation.calls.Count("LoadRewardedAd"), 0) << what;
            EXPECT_TRUE(b.mediation.HasUserConsent()) << what;
        }
    }
}

TEST_F(Boot, NotDeterminedLeavesOnlyHouseInterstitials) {
    a.BootWithNetwork(ConsentDialogState::NotDetermined);
    a.app().clock.Move(60);
    a.mediation.interstitialReady = true;  // even if the network had one, it was never prepared
    EXPECT_FALSE(Advertisements::ShowInterstitial());
    EXPECT_EQ(a.mediation.calls.Count("ShowInterstitial"), 0);
}

// ---------------------------------------------------------------- prompts

TEST_F(Boot, ConsentPanelTickUntickOkStoresConsentWithTheOffColours) {
    a.BootWithNetwork(ConsentDialogState::Applies);
    TavoSdk::GDPRPanel& p = *a.core().gdpr_panel;
    eng::Button& ok = *p.confirmButton;
    auto* okImage = ok.GetComponent<eng::Image>();
    EXPECT_FALSE(ok.interactable);
    EXPECT_EQ(okImage->color, p.offColor);
    p.ConsentButtonPressed();
    EXPECT_TRUE(a.Active("TavoCore/GDPRPanel/Panel/ConsentBox/Box/Check"));
    EXPECT_EQ(okImage->color, p.onColor);
    EXPECT_EQ(okImage->GetComponent<eng::Shadow>()->effectColor, p.onShadowColor);
    p.ConsentButtonPressed();
    EXPECT_FALSE(a.Active("TavoCore/GDPRPanel/Panel/ConsentBox/Box/Check"));
    EXPECT_TRUE(ok.interactable);
    EXPECT_EQ(okImage->color, p.offColor);
    p.OkButtonPressed();
    EXPECT_FALSE(a.Active("TavoCore/GDPRPanel/Panel"));
    EXPECT_EQ(a.prefs().GetInt("kestrel_consent", -1), 1);
}

TEST(BootApps, PrivacyLinkOpensOnlyAnHttpAddressFromTheSettings) {
    std::vector<std::string> opened;
    for (const char* url : {"https://tavogames.example/privacy", "javascript:alert(1)"}) {
        adstest::AdsApp b({std::string("hosts.privacyPolicy=") + url, "platform.openUrl=log"});
        b.s.platform->device.SetUrlRecorder([&](const std::string& u) { opened.push_back(u); });
        b.Boot();
        b.core().gdpr_panel->OpenPrivacySettings();
    }
    EXPECT_EQ(opened, std::vector<std::string>{"https://tavogames.example/privacy"});
}

TEST(BootApps, TrackingPromptShowsOncePerInstall) {
    {
        adstest::AdsApp a;
        a.Boot();
        auto* fn = a.Find("TavoCore")->GetComponent<TavoSdk::FakeNative>();
        ASSERT_TRUE(fn);
        EXPECT_EQ(fn->state, TavoSdk::FakeNativeState::Wait);
        fn->ShowPanel("Strap & Go", "Your data is used for ads.", "Allow", "Ask App Not to Track");
        EXPECT_TRUE(a.Active("TavoCore/FakeNative/Panel"));
        EXPECT_EQ(fn->header->text,
                  "\"Strap & Go\" would like premission to track you across apps and websites owned by other "
                  "companies.");
        fn->DenyTracking();
        EXPECT_EQ(fn->state, TavoSdk::FakeNativeState::Deny);
        EXPECT_FALSE(a.Active("TavoCore/FakeNative/Panel"));
    }
    adstest::AdsApp later;
    later.prefs().SetInt("native_answered", 1);
    later.Boot();
    auto* again = later.Find("TavoCore")->GetComponent<TavoSdk::FakeNative>();
    EXPECT_EQ(again->state, TavoSdk::FakeNativeState::Skip);
    again->ShowPanel("X", "", "", "");
    EXPECT_FALSE(later.Active("TavoCore/FakeNative/Panel"));
}

}  // namespace

namespace {

// The first launch as a player sees it: the consent panel comes up over the loading screen, the
// player ticks the box and presses OK, and the boot goes on to the game scene.
TEST(BootPlay, PlayerConsentsWithTapsAndTheGameSceneLoads) {
    adstest::AdsApp a;
    auto* input = a.app().GetSystem<eng::Input>();
    ASSERT_TRUE(input);
    a.Boot();
    a.mediation.FireInitialized(svc::ConsentDialogState::Applies);
    ASSERT_TRUE(input->LoadScript(R"({ "steps": [
        { "waitFor": "TavoCore/GDPRPanel/Panel", "active": true, "timeout": 5 },
        { "tap": "TavoCore/GDPRPanel/Panel/OkButton" },
        { "wait": 0.3 },
        { "tap": "TavoCore/GDPRPanel/Panel/ConsentBox" },
        { "wait": 0.3 },
        { "tap": "TavoCore/GDPRPanel/Panel/OkButton" } ] })"));
    ASSERT_TRUE(a.t().RunUntil([&] { return !input->scriptRunning(); }, 10));
    EXPECT_FALSE(input->scriptFailed());
    // The first OK tap hit a button that was not usable yet: only the second one counted.
    EXPECT_EQ(a.prefs().GetInt("kestrel_consent", -1), 1);
    EXPECT_FALSE(a.Active("TavoCore/GDPRPanel/Panel"));
    // The provider's dependency test ends on a thread of its own: under load it can take longer
    // than the frames of ten game seconds, so it gets real time before the game-time bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!TavoSdk::Analytics::servicesReady() && std::chrono::steady_clock::now() < deadline) {
        a.t().Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(a.t().RunUntil([&] { return a.app().activeSceneIndex() == 1; }, 10));
}

}  // namespace
