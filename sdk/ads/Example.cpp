/*
 * Connects test buttons to the ad facade, the house ads and analytics. Start hides the reward
 * indicator, and both rewarded paths end in RewardCallback, which shows it.
 */
#include "sdk/ads/Example.h"

#include "engine/core/SceneObject.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/houseads/TavoAdsCore.h"

namespace TavoSdk {

void Example::Start() {
    if (auto* m = rewardCallbackTest.get()) m->SetActive(false);
    show_banner_ = true;
}

void Example::InsterstitialClick() {
    Advertisements::ShowInterstitial();
}

void Example::RewardClick() {
    // The callback can run after this call has returned, so it captures a Ref and checks get()
    // instead of keeping a raw this.
    eng::Ref<Example> self(this);
    Advertisements::Reward([self] {
        if (auto* e = self.get()) e->RewardCallback();
    });
}

void Example::RewardCallback() {
    if (auto* m = rewardCallbackTest.get()) m->SetActive(true);
}

void Example::BannerCick() {
    // The flag starts true, so the first press hides the banner and the second shows it.
    bool wasShown = show_banner_;
    show_banner_ = !show_banner_;
    if (wasShown)
        Advertisements::HideBanner();
    else
        Advertisements::ShowBanner();
}

void Example::WinClick() {
    Analytics::LogAnalyticsEvent("lvl_completed");
}

void Example::DebuggerClick() {
    Advertisements::ShowMediationDebugger();
}

void Example::ShowTavoInterstitial() {
    TavoAdsCore::ShowInterstitial();
}

void Example::ShowTavoReward() {
    eng::Ref<Example> self(this);
    TavoAdsCore::ShowRewarded(nullptr, [self] {
        if (auto* e = self.get()) e->RewardCallback();
    });
}

}  // namespace TavoSdk
