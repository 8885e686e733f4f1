/*
 * Runs two independent load chains, one per ad kind, over one state record of the running App.
 * LoadNextInterstitial and LoadNextRewarded give LoadAd a success handler and themselves as the
 * retry; success ends in InitializeNext, which builds a player and subscribes the open, close and
 * reject handlers. Those handlers keep the on-screen flags, run the caller's stored callbacks and
 * start the next load, which closes the loop. Awake has to set the instance first, because without
 * one no load starts.
 */
#include "sdk/houseads/TavoAdsCore.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/net/Http.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/SdkState.h"
#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/Core.h"
#include "sdk/tracking/EventTracker.h"

namespace TavoSdk {
namespace {

// The flags are set by the Opened handlers and cleared by the Closed ones or by AdRejected. Each
// callback slot holds one caller's function, emptied before or instead of being run.
struct HouseAdsState {
    eng::Ref<TavoAdsCore> instance;
    std::shared_ptr<eng::Template> sample;
    eng::Ref<eng::Transform> tavoAdsTransform;
    eng::Ref<Ads::AdCore> loadedInterstitial, loadedRewarded;
    TavoAdsCore::Callback openInterstitialCallback, closeInterstitialCallback;
    TavoAdsCore::Callback openRewardedCallback, closeRewardedCallback;
    bool initialized = false;
    bool interOnScreen = false, rewardedOnScreen = false;
};

// Can be null. The public static calls test for that; Awake, Initialize and the ad handlers
// dereference the result, so they need a live record.
HouseAdsState* HouseAdsNow() {
    return sdkstate::Record<HouseAdsState>();
}

void LogBoth(const std::string& name) {
    Analytics::LogAnalyticsEvent(name);
    EventTracker::LogEvent(name, "");
}

// Empties the slot before the call, so a callback that requests another show can store a new
// function here without losing it afterwards. The explicit nullptr is needed because a moved-from
// std::function has an unspecified value.
void Take(TavoAdsCore::Callback& slot) {
    TavoAdsCore::Callback fn = std::move(slot);
    slot = nullptr;
    if (fn) fn();
}

// One gate for both kinds: a rewarded ad on screen also blocks an interstitial, and the reverse.
bool AnyOnScreen(const HouseAdsState& s) {
    return s.interOnScreen || s.rewardedOnScreen;
}

}  // namespace

TavoAdsCore* TavoAdsCore::instance() {
    HouseAdsState* s = HouseAdsNow();
    return s ? s->instance.get() : nullptr;
}

Ads::AdCore* TavoAdsCore::loadedInterstitial() {
    HouseAdsState* s = HouseAdsNow();
    return s ? s->loadedInterstitial.get() : nullptr;
}

Ads::AdCore* TavoAdsCore::loadedRewarded() {
    HouseAdsState* s = HouseAdsNow();
    return s ? s->loadedRewarded.get() : nullptr;
}

void TavoAdsCore::Awake() {
    HouseAdsState& s = *HouseAdsNow();
    // A later manager leaves before touching the record, so the first one's chains and callbacks
    // carry on.
    if (s.instance && s.instance.get() != this) {
        app().Destroy(&object());
        return;
    }
    s.instance = this;
    app().DontDestroyOnLoad(object());
}

// Before Awake has set an instance this does nothing and remembers nothing, so the caller has to
// call again later.
void TavoAdsCore::InitializeOnce() {
    HouseAdsState* s = HouseAdsNow();
    if (s && s->instance && !s->initialized) s->instance->Initialize();
}

void TavoAdsCore::Initialize() {
    HouseAdsState& s = *HouseAdsNow();
    if (s.initialized) return;
    // Set before the template is loaded, so a missing template is final: later calls return above
    // and house ads stay off.
    s.initialized = true;
    s.sample = app().assets.Load<eng::Template>(TEMPLATE_PATH);
    s.tavoAdsTransform = &transform();
    if (!s.sample) {
        TavoAds::Core::ConsoleLog("No house-ad template; house ads stay off.");
        return;
    }
    LoadNextInterstitial(0);
    LoadNextRewarded(0);
    TavoAds::Core::ConsoleLog("Initialized.");
}

void TavoAdsCore::LoadNextInterstitial(float delay) {
    // The delay doubles as the reason for the load. Exactly 3 means a first failure and logs the
    // event; 0 (start or close) and 2 (rejected ad) log nothing. A chain that began at 2 goes on
    // with 5 and 8, so it never logs here.
    if (delay == 3) LogBoth("tavoads_inter_jsonFailed");
    if (TavoAdsCore* self = instance())
        self->StartRoutine(TavoAds::Core::LoadAd(delay, &InitializeNextInterstitial, &LoadNextInterstitial));
}

void TavoAdsCore::LoadNextRewarded(float delay) {
    if (delay == 3) LogBoth("tavoads_rw_jsonFailed");
    if (TavoAdsCore* self = instance())
        self->StartRoutine(TavoAds::Core::LoadAd(delay, &InitializeNextRewarded, &LoadNextRewarded));
}

void TavoAdsCore::InitializeNextInterstitial(TavoAds::AdData adData) {
    InitializeNext(std::move(adData), false);
}

void TavoAdsCore::InitializeNextRewarded(TavoAds::AdData adData) {
    InitializeNext(std::move(adData), true);
}

void TavoAdsCore::InitializeNext(TavoAds::AdData adData, bool rewarded) {
    HouseAdsState& s = *HouseAdsNow();
    eng::Http* http = instance() ? instance()->app().GetSystem<eng::Http>() : nullptr;
    // Without an instance http is null too, so this return also protects the instance() use below.
    // The retry of 3 counts as a failed load and logs the event.
    if (!http || !http->IsReachable()) {
        TavoAds::Core::ConsoleLog("No internet connection.");
        rewarded ? LoadNextRewarded(3) : LoadNextInterstitial(3);
        return;
    }
    eng::App& app = instance()->app();
    eng::SceneObject* obj = app.Instantiate(*s.sample, s.tavoAdsTransform.get());
    Ads::AdCore* ad = obj ? obj->GetComponent<Ads::AdCore>() : nullptr;
    // The useless copy is destroyed before the retry, or each round would leave one more under the
    // manager. A delay of 2 keeps this out of the failed-load events.
    if (!ad) {
        TavoAds::Core::ConsoleLog("The house-ad template has no AdCore.");
        if (obj) app.Destroy(obj);
        rewarded ? LoadNextRewarded(2) : LoadNextInterstitial(2);
        return;
    }
    (rewarded ? s.loadedRewarded : s.loadedInterstitial) = ad;
    ad->Initialize(std::move(adData), rewarded);
    obj->name = rewarded ? "Rewarded Ad" : "Interstitial Ad";
    // Both kinds share AdRejected, which is told the kind by its argument.
    if (rewarded)
        ad->Subscribe(&RewardedOpened, &RewardedClosed, &AdRejected);
    else
        ad->Subscribe(&InterstitialOpened, &InterstitialClosed, &AdRejected);
}

bool TavoAdsCore::ShowInterstitial() {
    HouseAdsState* s = HouseAdsNow();
    // A player that exists may still be preparing; when ShowAd() then returns false, the request
    // ends in the same unavailable event as having no player.
    if (s && !AnyOnScreen(*s) && s->loadedInterstitial && s->loadedInterstitial->ShowAd()) return true;
    LogBoth("tavoads_inter_unavailable");
    return false;
}

bool TavoAdsCore::ShowInterstitial(Callback openCallback, Callback closeCallback) {
    HouseAdsState* s = HouseAdsNow();
    if (!s) {
        if (closeCallback) closeCallback();
        return false;
    }
    if (AnyOnScreen(*s)) {
        // Refused: the callbacks of the ad on screen stay as they are.
        LogBoth("tavoads_inter_unavailable");
        if (closeCallback) closeCallback();
        return false;
    }
    // Stored before the show, because InterstitialOpened takes the open callback while ShowAd() is
    // still running.
    s->openInterstitialCallback = std::move(openCallback);
    s->closeInterstitialCallback = std::move(closeCallback);
    if (ShowInterstitial()) return true;
    // Nothing opened, so the open callback is dropped unrun, while the close callback runs to let
    // the game go on.
    s->openInterstitialCallback = nullptr;
    Take(s->closeInterstitialCallback);
    return false;
}

bool TavoAdsCore::ShowRewarded() {
    HouseAdsState* s = HouseAdsNow();
    if (s && !AnyOnScreen(*s) && s->loadedRewarded && s->loadedRewarded->ShowAd()) return true;
    LogBoth("tavoads_rw_unavailable");
    return false;
}

// Unlike the interstitial version, no failure path runs the close callback, since running it
// grants the reward.
bool TavoAdsCore::ShowRewarded(Callback openCallback, Callback closeCallback) {
    HouseAdsState* s = HouseAdsNow();
    if (!s) return false;
    if (AnyOnScreen(*s)) {
        LogBoth("tavoads_rw_unavailable");
        return false;
    }
    s->openRewardedCallback = std::move(openCallback);
    s->closeRewardedCallback = std::move(closeCallback);
    if (ShowRewarded()) return true;
    s->openRewardedCallback = nullptr;
    s->closeRewardedCallback = nullptr;
    return false;
}

void TavoAdsCore::InterstitialOpened() {
    HouseAdsState& s = *HouseAdsNow();
    // Set before the callback, so a show requested from inside it is refused.
    s.interOnScreen = true;
    Take(s.openInterstitialCallback);
    LogBoth("tavoads_inter_impression");
    Analytics::LogAttributionEvent(std::string("tavoads_inter_impression"));
}

void TavoAdsCore::RewardedOpened() {
    HouseAdsState& s = *HouseAdsNow();
    s.rewardedOnScreen = true;
    Take(s.openRewardedCallback);
    LogBoth("tavoads_rw_impression");
    Analytics::LogAttributionEvent(std::string("tavoads_rw_impression"));
}

void TavoAdsCore::InterstitialClosed() {
    HouseAdsState& s = *HouseAdsNow();
    // The flag is cleared and the time stamped before the callback, so code run from it sees no ad
    // on screen and a fresh last-ad time. Stamping at the close leaves the ad's own duration out
    // of the time since the last ad.
    s.interOnScreen = false;
    Advertisements::lastAdShowTime() = eng::App::Current().clock.LocalSeconds();
    Take(s.closeInterstitialCallback);
    LoadNextInterstitial(0);
}

void TavoAdsCore::RewardedClosed() {
    HouseAdsState& s = *HouseAdsNow();
    s.rewardedOnScreen = false;
    Advertisements::lastAdShowTime() = eng::App::Current().clock.LocalSeconds();
    Take(s.closeRewardedCallback);
    LoadNextRewarded(0);
}

// An ad rejected while still loading leaves the flags and callbacks alone and only starts a new
// load. One rejected on screen must also clear its flag, or AnyOnScreen would refuse every later
// show of both kinds.
void TavoAdsCore::AdRejected(bool rewarded) {
    HouseAdsState& s = *HouseAdsNow();
    if (rewarded) {
        if (s.rewardedOnScreen) {
            // Failed on screen: the caller's flow goes on without the reward.
            s.rewardedOnScreen = false;
            s.openRewardedCallback = nullptr;
            s.closeRewardedCallback = nullptr;
        }
        LoadNextRewarded(2);
    } else {
        // The open callback was already taken when the ad opened, so only the close callback is
        // left to run.
        if (s.interOnScreen) {
            s.interOnScreen = false;
            Take(s.closeInterstitialCallback);
        }
        LoadNextInterstitial(2);
    }
}

}  // namespace TavoSdk
