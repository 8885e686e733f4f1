// House ads inside the booted services layer: the manager comes up with the ad network's report
// (not before), keeps one live copy, and the facade's fallbacks keep their contracts with it.

#include <gtest/gtest.h>

#include "sdk/ads/tests/AdsFixture.h"
#include "sdk/houseads/TavoAdsCore.h"

namespace {

using TavoSdk::Advertisements;
using TavoSdk::TavoAdsCore;

TEST(HouseAdsInTheBoot, InitialisedByTheNetworkReportOnce) {
    adstest::AdsApp a;
    a.Boot();
    ASSERT_TRUE(TavoAdsCore::instance());
    a.t().Frames(5);
    EXPECT_FALSE(a.app().log.Contains("[TavoAds] Initialized."));  // nothing loads before the report
    a.BootWithNetwork(svc::ConsentDialogState::DoesNotApply);
    EXPECT_EQ(a.app().log.Count("[TavoAds] Initialized."), 1);
    a.mediation.FireInitialized(svc::ConsentDialogState::DoesNotApply);
    a.t().Frame();
    EXPECT_EQ(a.app().log.Count("[TavoAds] Initialized."), 1);
}

TEST(HouseAdsInTheBoot, SecondManagerRemovesItsOwnObject) {
    adstest::AdsApp a;
    a.Boot();
    TavoAdsCore* first = TavoAdsCore::instance();
    ASSERT_TRUE(first);
    eng::Ref<eng::SceneObject> extra(a.app().CreateObject("TavoAds (2)"));
    extra->AddComponent<TavoAdsCore>();
    a.t().Frame();
    EXPECT_FALSE(extra);
    EXPECT_EQ(TavoAdsCore::instance(), first);
    EXPECT_TRUE(first->object().IsDontDestroyOnLoad());
}

TEST(HouseAdsInTheBoot, FacadeFallbacksKeepTheirContractsWithNothingReady) {
    adstest::AdsApp a;
    a.BootWithNetwork(svc::ConsentDialogState::DoesNotApply);
    a.app().clock.Move(60);  // past the pacing interval
    int actions = 0;
    EXPECT_FALSE(Advertisements::ShowInterstitialWithCallback([&] { ++actions; }));
    EXPECT_EQ(actions, 1);  // the close path ran once, at once
    int rewards = 0;
    Advertisements::Reward([&] { ++rewards; });
    a.t().Frames(3);
    EXPECT_EQ(rewards, 0);
}

}  // namespace
