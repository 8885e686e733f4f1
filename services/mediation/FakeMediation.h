#pragma once
// FakeMediation: the mediation network for tests. Records every call in `calls`; nothing happens
// by itself. Tests set what is ready and fire notifications when they want, in any order:
//   fake.rewardedReady = true;            // the next IsRewardedAdReady answers true
//   fake.FireInitialized(svc::ConsentDialogState::Applies);
//   fake.rewarded.hidden.Fire(fake.Info("rw"));   // or any other Signal, directly
// A Show of a ready ad consumes it (ready becomes false) and records the call; the test then fires
// displayed / hidden / receivedReward itself.

#include <string>

#include "services/CallLog.h"
#include "services/mediation/MediationSdk.h"

namespace svc {

class FakeMediation final : public MediationSdk {
public:
    // ---- script ----
    bool interstitialReady = false;
    bool rewardedReady = false;
    std::string networkName = "FakeNetwork";
    /// Screen pixels the banner covers while it is created and shown.
    float bannerPixels = 0;

    /// Fire `initialized` (as the network does once InitializeSdk has finished).
    void FireInitialized(ConsentDialogState state);
    /// An AdInfo for `adUnitId` from the fake network, with `revenue`.
    AdInfo Info(const std::string& adUnitId, double revenue = 0) const;

    // ---- MediationSdk ----
    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }
    void SetHasUserConsent(bool consent) override;
    bool HasUserConsent() const override { return consent_; }
    void LoadInterstitial(const std::string& adUnitId) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId) override;
    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId) override;
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, eng::Color color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    float BannerHeight(const std::string& adUnitId, int width, int height) const override;
    void ShowMediationDebugger() override;

    CallLog calls;

private:
    bool initialized_ = false;
    bool consent_ = false;
    bool bannerCreated_ = false;
    bool bannerShown_ = false;
};

}  // namespace svc
