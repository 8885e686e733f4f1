#include "sdk/ads/Advertisements.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SingleInstance.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "sdk/ads/OnAdPanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/RemoteManager.h"
#include "sdk/core/ConfigData.h"
#include "sdk/core/GDPRPanel.h"
#include "sdk/core/SdkState.h"
#include "sdk/core/TavoCore.h"
#include "sdk/houseads/TavoAdsCore.h"
#include "sdk/tracking/EventTracker.h"
#include "sdk/tracking/RevenueText.h"
#include "services/Attribution.h"
#include "services/GameAnalytics.h"
#include "services/mediation/MediationSdk.h"

namespace TavoSdk {
namespace {

// Where a full-screen network ad stands. Notifications can come in any order; only the expected
// ones move the time scale or clear the reward flag.
enum class AdPhase { Idle, Requested, Displayed };

struct AdsState {
    bool isRewardAvailable = false;
    bool skipGdpr = false;
    bool isBannerActive = false;
    double lastAdShowTime = Advertisements::kEarliestTime;
    std::string MediationSdkKey, InterstitialAdUnitId, RewardedAdUnitId, BannerAdUnitId;
    std::function<void()> interstitialCallback, OnRewardAddFinished, OnOpenRewardAd;
    AdPhase interPhase = AdPhase::Idle;
    AdPhase rewardPhase = AdPhase::Idle;
    bool rewardRequestOpen = false;  // a network rewarded request waits for its settle
    // The pending settle after a close, if any: its serial (0: none) and its delayed call. A new
    // request ends it, so that it never settles (or unfreezes time for) the request after it.
    uint64_t settling = 0, settleSerial = 0;
    eng::TweenHandle settleCall;
    bool interSubscribed = false, rewardSubscribed = false, bannerSubscribed = false;
    bool initRegistered = false;
    bool networkReported = false;  // the initialised notification has been handled
    bool servicesStarted = false;  // attribution, game analytics, remote settings, tracker
};

// nullptr without an App: every static then does nothing or answers its fallback.
AdsState* AdsNow() {
    return sdkstate::Record<AdsState>();
}

// The reference accessors hand out a reference into the record, so they cannot answer without an
// App; everything they serve runs inside one.
AdsState& AdsRecord() {
    AdsState* s = AdsNow();
    assert(s && "Advertisements state needs a running App");
    return *s;
}

constexpr int kAdsIntervalFallback = RemoteFallback<int>(TavoCore::ads_interval);

svc::MediationSdk* Sdk() {
    return sdkstate::Service<svc::MediationSdk>();
}

double Now() {
    return eng::App::Current().clock.LocalSeconds();
}

void SetTimeScale(float scale) {
    eng::App::Current().time.timeScale = scale;
}

OnAdPanel* AdPanel() {
    TavoCore* core = TavoCore::instance();
    return core ? core->GetAdPanel() : nullptr;
}

constexpr float kRewardSettleSeconds = 1;
constexpr float kLoadRetrySeconds = 3;

// The settle and the load retries are real-time delayed calls of the App, not routines on the
// facade's object: those stop whenever the object is inactive, which left the overlay up and
// time frozen after a close, and ended the retries without a word.
eng::TweenHandle AfterRealSeconds(float seconds, std::function<void()> fn) {
    eng::App* app = sdkstate::RunningApp();
    return app ? app->tweens.DelayedCall(seconds, std::move(fn), /*realTime=*/true) : eng::TweenHandle{};
}

// Revenue from outside: a NaN, infinite or negative amount is not revenue and is not sent.
void SendRevenue(const svc::AdInfo& info, const char* placement) {
    if (!std::isfinite(info.revenue) || info.revenue < 0) {
        eng::LogWarning(std::string("Advertisements: ") + placement +
                        " revenue ignored (not a finite, non-negative amount)");
        return;
    }
    EventTracker::LogRevenueEvent(info.networkName, placement, FormatRevenueN15(info.revenue));
}

int PrefConsent() {
    auto* p = sdkstate::PlatformOf();
    return p ? p->prefs.GetInt(Advertisements::GDPR_CONSENT, 0) : 0;
}

}  // namespace

// ---------------------------------------------------------------- state

bool& Advertisements::isRewardAvailable() {
    return AdsRecord().isRewardAvailable;
}
bool& Advertisements::skipGdpr() {
    return AdsRecord().skipGdpr;
}
bool& Advertisements::isBannerActive() {
    return AdsRecord().isBannerActive;
}
double& Advertisements::lastAdShowTime() {
    return AdsRecord().lastAdShowTime;
}
std::string& Advertisements::MediationSdkKey() {
    return AdsRecord().MediationSdkKey;
}
std::string& Advertisements::InterstitialAdUnitId() {
    return AdsRecord().InterstitialAdUnitId;
}
std::string& Advertisements::RewardedAdUnitId() {
    return AdsRecord().RewardedAdUnitId;
}
std::string& Advertisements::BannerAdUnitId() {
    return AdsRecord().BannerAdUnitId;
}
std::function<void()>& Advertisements::interstitialCallback() {
    return AdsRecord().interstitialCallback;
}
std::function<void()>& Advertisements::OnRewardAddFinished() {
    return AdsRecord().OnRewardAddFinished;
}
std::function<void()>& Advertisements::OnOpenRewardAd() {
    return AdsRecord().OnOpenRewardAd;
}

Advertisements* Advertisements::Current() {
    return eng::SingleInstance<Advertisements>::Get();
}

void Advertisements::Awake() {
    // The first facade stays; one that comes with a second copy of the services layer goes with it.
    eng::SingleInstance<Advertisements>::Claim(*this);
}

// ---------------------------------------------------------------- set-up

void Advertisements::SetIDs(const std::string& sdkKey, const std::string& inter_id, const std::string& rw_id,
                            const std::string& banner_id) {
    AdsState* state = AdsNow();
    if (!state) return;
    AdsState& s = *state;
    s.MediationSdkKey = sdkKey;
    s.InterstitialAdUnitId = inter_id;
    s.RewardedAdUnitId = rw_id;
    s.BannerAdUnitId = banner_id;
}

void Advertisements::SetUserConsent(bool state) {
    if (auto* sdk = Sdk()) sdk->SetHasUserConsent(state);
    if (auto* p = sdkstate::PlatformOf()) {
        p->prefs.SetInt(GDPR_CONSENT, state ? 1 : 0);
        p->prefs.Save();
    }
}

void Advertisements::Initialize(GDPRPanel* gdprPanel, std::shared_ptr<ConfigData> config_data) {
    svc::MediationSdk* sdk = Sdk();
    if (!sdk) {
        app().log.Warning("Advertisements: no ad-mediation SDK; ads stay off");
        return;
    }
    AdsState& s = AdsRecord();
    if (!s.initRegistered) {
        s.initRegistered = true;
        eng::Ref<Advertisements> self(this);
        eng::Ref<GDPRPanel> panel(gdprPanel);
        sdk->initialized.Add([self, panel, config_data](const svc::SdkConfiguration& config) {
            if (auto* ads = self.get()) ads->OnSdkInitialized(config, panel, config_data);
        });
    }
    sdk->SetSdkKey(s.MediationSdkKey);
    sdk->InitializeSdk();
}

bool Advertisements::HasNetwork() {
    return Sdk() != nullptr;
}

bool Advertisements::NetworkReported() {
    AdsState* s = AdsNow();
    return s && s->networkReported;
}

void Advertisements::StartOutsideServices(const std::shared_ptr<ConfigData>& config_data) {
    AdsState& s = AdsRecord();
    if (s.servicesStarted) return;  // a network that reports after the boot gave up on it
    s.servicesStarted = true;
    if (auto* attribution = app().GetService<svc::Attribution>()) {
        svc::AttributionConfig c;
        c.appToken = config_data ? config_data->attributionSdkKey : std::string();
        c.environment = svc::AttributionEnvironment::Production;
        c.logLevel = svc::AttributionLogLevel::Verbose;
        c.sendInBackground = false;
        c.eventBuffering = false;
        c.launchDeferredDeeplink = true;
        attribution->Start(c);
    }
    if (auto* ga = app().GetService<svc::GameAnalytics>()) ga->Initialize();
    Analytics::InitializeServices();
    if (TavoCore* core = TavoCore::instance(); core && core->useTavoTracker) EventTracker::Initialize();
}

void Advertisements::OnSdkInitialized(const svc::SdkConfiguration& config, eng::Ref<GDPRPanel> gdprPanel,
                                      std::shared_ptr<ConfigData> config_data) {
    AdsRecord().networkReported = true;
    StartOutsideServices(config_data);
    // House ads come up with the network's report: they are its fallback, and the chains'
    // requests have no reason to start before the boot has reached the ads.
    TavoAdsCore::InitializeOnce();

    switch (config.consentDialogState) {
        case svc::ConsentDialogState::DoesNotApply:
            skipGdpr() = true;
            SetUserConsent(true);
            InitializeAds();
            break;
        case svc::ConsentDialogState::NotDetermined:
            skipGdpr() = true;
            InitializeAds();
            break;
        case svc::ConsentDialogState::Applies:
            // Only a stored 1 counts as consent; 0, absent or any other value asks again.
            if (PrefConsent() != 1) {
                if (auto* panel = gdprPanel.get())
                    panel->Open();
                else
                    app().log.Warning("Advertisements: consent applies but there is no consent panel");
            } else {
                InitializeAds();
            }
            break;
    }
}

void Advertisements::InitializeAds() {
    AdsState& s = AdsRecord();
    svc::MediationSdk* sdk = Sdk();
    if (sdk && PrefConsent() == 1) {
        if (!s.interSubscribed) {
            s.interSubscribed = true;
            sdk->interstitial.loaded.Add(&OnInterstitialLoadedEvent);
            sdk->interstitial.loadFailed.Add(&OnInterstitialFailedEvent);
            sdk->interstitial.displayFailed.Add(&InterstitialFailedToDisplayEvent);
            sdk->interstitial.hidden.Add(&OnInterstitialDismissedEvent);
            sdk->interstitial.clicked.Add(&OnInterstitialClickedEvent);
            sdk->interstitial.displayed.Add(&OnInterstitialDisplayEvent);
            sdk->interstitial.revenuePaid.Add(&OnInterstitialAdRevenuePaidEvent);
        }
        LoadInterstitial();
        InitializeBannerAds();
    }
    InitializeRewardedAds();
    s.lastAdShowTime = Now();
}

// ---------------------------------------------------------------- pacing and interstitials

int Advertisements::GetDifferencesBetweenLastAdShownTimeInSecondsFrom(double checkTime) {
    const AdsState* s = AdsNow();
    double diff = std::nearbyint(checkTime -
                                 (s ? s->lastAdShowTime : kEarliestTime));  // default rounding: half to even
    if (std::isnan(diff)) return 0;
    if (diff >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (diff <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(diff);
}

bool Advertisements::CheckCanShowAd(double checkTime) {
    return AdsNow() && GetDifferencesBetweenLastAdShownTimeInSecondsFrom(checkTime) >=
                           Analytics::GetRemoteIntValue(TavoCore::ads_interval, kAdsIntervalFallback);
}

void Advertisements::LoadInterstitial() {
    AdsState* s = AdsNow();
    if (auto* sdk = Sdk(); sdk && s) sdk->LoadInterstitial(s->InterstitialAdUnitId);
}

bool Advertisements::IsInterstitialReady() {
    svc::MediationSdk* sdk = Sdk();
    return sdk && sdk->IsInterstitialReady(AdsRecord().InterstitialAdUnitId);
}

namespace {
bool NetworkInterstitialReady() {
    svc::MediationSdk* sdk = Sdk();
    const AdsState* s = AdsNow();
    return sdk && s && s->interSubscribed && sdk->IsInterstitialReady(s->InterstitialAdUnitId);
}
// Called once NetworkInterstitialReady has answered yes.
void ShowNetworkInterstitial(AdsState& s) {
    s.lastAdShowTime = Now();
    s.interPhase = AdPhase::Requested;
    Sdk()->ShowInterstitial(s.InterstitialAdUnitId);
}
}  // namespace

bool Advertisements::ShowInterstitial() {
    AdsState* s = AdsNow();
    if (!s || !CheckCanShowAd(Now())) return false;
    if (NetworkInterstitialReady()) {
        ShowNetworkInterstitial(*s);
        return true;
    }
    if (TavoCore::instance() && TavoAdsCore::ShowInterstitial()) {
        s->lastAdShowTime = Now();
        return true;
    }
    return false;
}

bool Advertisements::ShowInterstitialWithCallback(std::function<void()> action) {
    AdsState* state = AdsNow();
    if (!state) {
        // No ad can show: the caller's flow goes on at once, as when none is available.
        if (action) action();
        return false;
    }
    AdsState& s = *state;
    s.interstitialCallback = nullptr;
    if (CheckCanShowAd(Now())) {
        if (NetworkInterstitialReady()) {
            ShowNetworkInterstitial(s);
            s.interstitialCallback = std::move(action);
            return true;
        }
        if (TavoCore::instance()) {
            if (TavoAdsCore::ShowInterstitial(nullptr, action)) {
                s.lastAdShowTime = Now();
                return true;
            }
            return false;  // the house-ad side has run `action` already: once per request
        }
    }
    if (action) action();
    return false;
}

void Advertisements::ShowMediationDebugger() {
    if (auto* sdk = Sdk()) sdk->ShowMediationDebugger();
}

namespace {
// The stored callback of the current request runs at most once.
void RunInterstitialCallback() {
    AdsState* s = AdsNow();
    if (!s) return;
    auto cb = std::move(s->interstitialCallback);
    s->interstitialCallback = nullptr;
    if (cb) cb();
}
}  // namespace

void Advertisements::OnInterstitialLoadedEvent(const svc::AdInfo&) {}

void Advertisements::OnInterstitialFailedEvent(const svc::AdInfo&) {
    RunInterstitialCallback();
    AfterRealSeconds(kLoadRetrySeconds, &LoadInterstitial);
}

void Advertisements::InterstitialFailedToDisplayEvent(const svc::AdInfo&) {
    AdsState* state = AdsNow();
    if (!state) return;
    AdsState& s = *state;
    s.lastAdShowTime = Now();
    s.interPhase = AdPhase::Idle;
    SetTimeScale(1);
    LoadInterstitial();
}

void Advertisements::OnInterstitialDismissedEvent(const svc::AdInfo&) {
    AdsState* state = AdsNow();
    if (!state) return;
    AdsState& s = *state;
    s.lastAdShowTime = Now();
    s.interPhase = AdPhase::Idle;
    RunInterstitialCallback();
    SetTimeScale(1);
    LoadInterstitial();
}

void Advertisements::OnInterstitialClickedEvent(const svc::AdInfo&) {}

void Advertisements::OnInterstitialDisplayEvent(const svc::AdInfo&) {
    Analytics::LogAnalyticsEvent("inter_impression");
    Analytics::LogAttributionEvent(std::string("inter_impression"));
    EventTracker::LogEvent("inter_impression", "");
    AdsState* s = AdsNow();
    // A "displayed" after the close (or for an ad never shown) must not freeze the game for good.
    if (s && s->interPhase == AdPhase::Requested) {
        s->interPhase = AdPhase::Displayed;
        SetTimeScale(0);
    }
}

void Advertisements::OnInterstitialAdRevenuePaidEvent(const svc::AdInfo& info) {
    SendRevenue(info, "interstitial");
}

// ---------------------------------------------------------------- rewarded

bool Advertisements::IsRewardedAdReady() {
    svc::MediationSdk* sdk = Sdk();
    const AdsState* s = AdsNow();
    return sdk && s && s->rewardSubscribed && sdk->IsRewardedAdReady(s->RewardedAdUnitId);
}

void Advertisements::LoadRewardedAd() {
    AdsState* s = AdsNow();
    if (auto* sdk = Sdk(); sdk && s) sdk->LoadRewardedAd(s->RewardedAdUnitId);
}

void Advertisements::InitializeRewardedAds() {
    AdsState& s = AdsRecord();
    svc::MediationSdk* sdk = Sdk();
    if (!sdk) return;
    if (!s.rewardSubscribed) {
        s.rewardSubscribed = true;
        sdk->rewarded.loaded.Add(&OnRewardedAdLoadedEvent);
        sdk->rewarded.loadFailed.Add(&OnRewardedAdFailedEvent);
        sdk->rewarded.displayFailed.Add(&OnRewardedAdFailedToDisplayEvent);
        sdk->rewarded.displayed.Add(&OnRewardedAdDisplayedEvent);
        sdk->rewarded.clicked.Add(&OnRewardedAdClickedEvent);
        sdk->rewarded.hidden.Add(&OnRewardedAdDismissedEvent);
        sdk->rewarded.receivedReward.Add(&OnRewardedAdReceivedRewardEvent);
        sdk->rewarded.revenuePaid.Add(&OnRewardedAdRevenuePaidEvent);
    }
    LoadRewardedAd();
}

namespace {
// End the current request: the reward callback for Reward (once per request, whatever the network
// repeats), time scale 1, overlay hidden. Needs no component, so it works when the facade is gone.
void FinishReward(RewardAdResult rewardResult) {
    AdsState* state = AdsNow();
    if (!state) return;
    AdsState& s = *state;
    bool open = s.rewardRequestOpen;
    s.rewardRequestOpen = false;
    if (rewardResult == RewardAdResult::Reward && open && s.OnRewardAddFinished) s.OnRewardAddFinished();
    SetTimeScale(1);
    if (auto* panel = AdPanel()) panel->HidePanel();
}

// The settle of one close, 1 s of real time later: Reward when the reward arrived, else Skipped.
void SettleReward(uint64_t serial) {
    AdsState* state = AdsNow();
    if (!state || state->settling != serial) return;  // a newer request has ended this settle already
    AdsState& s = *state;
    s.settling = 0;
    if (s.isRewardAvailable) {
        s.lastAdShowTime = Now();
        FinishReward(RewardAdResult::Reward);
    } else {
        FinishReward(RewardAdResult::Skipped);
    }
}

// A new request ends the settle of the last close at once, unpaid (its callbacks are gone): left
// running it would mark the new request skipped and unfreeze time while the new ad shows.
void EndPendingSettle(AdsState& s) {
    if (s.settling == 0) return;
    s.settling = 0;
    s.settleCall.Kill();
    FinishReward(RewardAdResult::Skipped);
}
}  // namespace

bool Advertisements::ShowRewardedAd() {
    if (!IsRewardedAdReady()) return false;
    AdsState& s = AdsRecord();  // IsRewardedAdReady has found the record
    // A reward notification from an earlier ad never pays for this one.
    s.isRewardAvailable = false;
    s.rewardPhase = AdPhase::Requested;
    s.rewardRequestOpen = true;
    Sdk()->ShowRewardedAd(s.RewardedAdUnitId);
    return true;
}

void Advertisements::Reward(std::function<void()> onFinishCallback) {
    Reward(nullptr, std::move(onFinishCallback));
}

void Advertisements::Reward(std::function<void()> onOpenCallback, std::function<void()> onFinishCallback) {
    AdsState* state = AdsNow();
    if (!state) return;  // no ad can pay: the reward is not given
    AdsState& s = *state;
    s.OnOpenRewardAd = nullptr;
    s.OnRewardAddFinished = nullptr;
    EndPendingSettle(s);
    if (ShowRewardedAd()) {
        s.OnOpenRewardAd = std::move(onOpenCallback);
        s.OnRewardAddFinished = std::move(onFinishCallback);
        return;
    }
    Analytics::LogAnalyticsEvent("rw_unavailable");
    bool shown = false;
    if (TavoCore::instance())
        shown = TavoAdsCore::ShowRewarded(std::move(onOpenCallback), std::move(onFinishCallback));
    // Nothing from either source: a short notice, so that the player's tap is not silently lost.
    if (!shown)
        if (auto* ads = Current()) ads->ShowNoAdNotice();
}

void Advertisements::OnRewardedAdLoadedEvent(const svc::AdInfo&) {}

void Advertisements::OnRewardedAdFailedEvent(const svc::AdInfo&) {
    AfterRealSeconds(kLoadRetrySeconds, &LoadRewardedAd);
}

void Advertisements::OnRewardedAdFailedToDisplayEvent(const svc::AdInfo&) {
    if (AdsState* s = AdsNow()) s->rewardPhase = AdPhase::Idle;
    FinishReward(RewardAdResult::Failed);
    LoadRewardedAd();
}

void Advertisements::OnRewardedAdDisplayedEvent(const svc::AdInfo&) {
    AdsState* state = AdsNow();
    if (!state) return;
    AdsState& s = *state;
    if (s.OnOpenRewardAd) s.OnOpenRewardAd();
    Analytics::LogAnalyticsEvent("rw_impression");
    Analytics::LogAttributionEvent(std::string("rw_impression"));
    EventTracker::LogEvent("rw_impression", "");
    // Out of order (after the close, or for no request): neither the flag nor time is touched.
    if (s.rewardPhase == AdPhase::Requested) {
        s.rewardPhase = AdPhase::Displayed;
        s.isRewardAvailable = false;
        SetTimeScale(0);
    }
}

void Advertisements::OnRewardedAdClickedEvent(const svc::AdInfo&) {}

void Advertisements::OnRewardedAdReceivedRewardEvent(const svc::AdInfo&) {
    if (AdsState* s = AdsNow()) s->isRewardAvailable = true;
}

void Advertisements::OnRewardedAdDismissedEvent(const svc::AdInfo&) {
    AdsState* state = AdsNow();
    if (!state) return;
    AdsState& s = *state;
    s.rewardPhase = AdPhase::Idle;
    if (auto* panel = AdPanel()) panel->ShowPanel();
    // One settle per request: a second close notification does not start a second one.
    if (s.settling == 0) {
        uint64_t serial = ++s.settleSerial;
        s.settling = serial;
        s.settleCall = AfterRealSeconds(kRewardSettleSeconds, [serial] { SettleReward(serial); });
    }
    LoadRewardedAd();
}

void Advertisements::OnRewardedAdRevenuePaidEvent(const svc::AdInfo& info) {
    SendRevenue(info, "rewarded");
}

void Advertisements::RewardCallBack(RewardAdResult rewardResult) {
    FinishReward(rewardResult);
}

void Advertisements::ShowNoAdNotice() {
    eng::SceneObject* notice = noAdNotice.get();
    if (!notice || !object().activeInHierarchy()) return;
    notice->SetActive(true);
    if (noticeRoutine_) StopRoutine(noticeRoutine_);
    noticeRoutine_ = StartRoutine(HideNoAdNotice(noAdNoticeSeconds));
}

eng::Routine Advertisements::HideNoAdNotice(float seconds) {
    co_await eng::RealSeconds(seconds);
    if (auto* n = noAdNotice.get()) n->SetActive(false);
    noticeRoutine_ = {};
}

// ---------------------------------------------------------------- banner

void Advertisements::InitializeBannerAds() {
    eng::LogMessage("Initialize BannerADS");
    AdsState& s = AdsRecord();
    svc::MediationSdk* sdk = Sdk();
    if (!sdk) return;
    if (!s.bannerSubscribed) {
        s.bannerSubscribed = true;
        sdk->banner.loaded.Add(&OnBannerAdLoadedEvent);
        sdk->banner.loadFailed.Add(&OnBannerAdLoadFailedEvent);
        sdk->banner.revenuePaid.Add(&OnBannerAdRevenuePaidEvent);
    }
    sdk->CreateBanner(s.BannerAdUnitId, svc::BannerPosition::BottomCenter);
    sdk->SetBannerBackgroundColor(s.BannerAdUnitId, eng::Color::White());
}

namespace {

constexpr const char* kBannerInset = "banner";

// While the banner is asked for, the game's canvases lay out above whatever the network says it
// covers (nothing until it has loaded, nothing without consent), so no button sits under it.
void KeepUiAboveBanner(bool shown, const std::string& unit) {
    eng::App* app = sdkstate::RunningApp();
    if (!app) return;
    eng::UiHub& hub = eng::UiHub::Of(*app);
    if (!shown) {
        hub.ClearBottomInset(kBannerInset);
        return;
    }
    hub.SetBottomInset(kBannerInset, [app, unit](int width, int height) {
        auto* sdk = app->GetService<svc::MediationSdk>();
        return sdk ? sdk->BannerHeight(unit, width, height) : 0.0f;
    });
}

}  // namespace

void Advertisements::ShowBanner() {
    eng::LogMessage("SHOW BANNER");
    AdsState* s = AdsNow();
    if (!s) return;
    s->isBannerActive = true;
    if (auto* sdk = Sdk()) sdk->ShowBanner(s->BannerAdUnitId);
    KeepUiAboveBanner(true, s->BannerAdUnitId);
}

void Advertisements::HideBanner() {
    eng::LogMessage("HIDE BANNER");
    AdsState* s = AdsNow();
    if (!s) return;
    s->isBannerActive = false;
    if (auto* sdk = Sdk()) sdk->HideBanner(s->BannerAdUnitId);
    KeepUiAboveBanner(false, s->BannerAdUnitId);
}

void Advertisements::OnBannerAdLoadedEvent(const svc::AdInfo&) {
    eng::LogMessage("BANNERAD LOADED");
}
void Advertisements::OnBannerAdLoadFailedEvent(const svc::AdInfo&) {
    eng::LogMessage("BANNERAD FAILED TO LOAD");
}
void Advertisements::OnBannerAdRevenuePaidEvent(const svc::AdInfo& info) {
    SendRevenue(info, "banner");
}

}  // namespace TavoSdk
