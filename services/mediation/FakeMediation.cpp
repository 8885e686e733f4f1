/*
 * Mediation that does no work of its own: commands go into the call log as a name with text
 * arguments, so a test can compare the order and values of what the game asked for. Queries answer
 * from plain fields that the test sets or that earlier calls changed. No command fires a signal;
 * the test does that, with Info to build the payload.
 */
#include "services/mediation/FakeMediation.h"

#include <cstdio>

namespace svc {
namespace {
// Up to three significant digits per channel, so {1, 0.5, 0, 1} is logged as "1,0.5,0,1".
std::string ColorText(eng::Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3g,%.3g,%.3g,%.3g", c.r, c.g, c.b, c.a);
    return buf;
}
}  // namespace

void FakeMediation::FireInitialized(ConsentDialogState state) {
    // Set before the signal fires, so a handler that asks IsInitialized already gets true;
    // InitializeSdk alone leaves it false.
    initialized_ = true;
    initialized.Fire(SdkConfiguration{state});
}

AdInfo FakeMediation::Info(const std::string& adUnitId, double revenue) const {
    AdInfo info;
    info.adUnitId = adUnitId;
    info.networkName = networkName;
    info.revenue = revenue;
    return info;
}

void FakeMediation::SetSdkKey(const std::string& key) {
    calls.Record("SetSdkKey", {key});
}
void FakeMediation::InitializeSdk() {
    calls.Record("InitializeSdk");
}
void FakeMediation::SetHasUserConsent(bool consent) {
    consent_ = consent;
    calls.Record("SetHasUserConsent", {consent ? "true" : "false"});
}
void FakeMediation::LoadInterstitial(const std::string& adUnitId) {
    calls.Record("LoadInterstitial", {adUnitId});
}
bool FakeMediation::IsInterstitialReady(const std::string&) const {
    return interstitialReady;
}
void FakeMediation::ShowInterstitial(const std::string& adUnitId) {
    calls.Record("ShowInterstitial", {adUnitId});
    // Cleared by each show, even one made while no ad was ready.
    interstitialReady = false;
}
void FakeMediation::LoadRewardedAd(const std::string& adUnitId) {
    calls.Record("LoadRewardedAd", {adUnitId});
}
bool FakeMediation::IsRewardedAdReady(const std::string&) const {
    return rewardedReady;
}
void FakeMediation::ShowRewardedAd(const std::string& adUnitId) {
    calls.Record("ShowRewardedAd", {adUnitId});
    rewardedReady = false;
}
void FakeMediation::CreateBanner(const std::string& adUnitId, BannerPosition) {
    calls.Record("CreateBanner", {adUnitId, "BottomCenter"});
    bannerCreated_ = true;
}
void FakeMediation::SetBannerBackgroundColor(const std::string& adUnitId, eng::Color color) {
    calls.Record("SetBannerBackgroundColor", {adUnitId, ColorText(color)});
}
void FakeMediation::ShowBanner(const std::string& adUnitId) {
    calls.Record("ShowBanner", {adUnitId});
    bannerShown_ = true;
}
void FakeMediation::HideBanner(const std::string& adUnitId) {
    calls.Record("HideBanner", {adUnitId});
    bannerShown_ = false;
}
float FakeMediation::BannerHeight(const std::string&, int, int) const {
    // Both flags are needed, in either order: a banner shown before CreateBanner starts to cover
    // pixels once it is created.
    return bannerCreated_ && bannerShown_ ? bannerPixels : 0;
}
void FakeMediation::ShowMediationDebugger() {
    calls.Record("ShowMediationDebugger");
}

}  // namespace svc
