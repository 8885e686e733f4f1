// TavoCore's boot sequence, loading screen and consent hand-off.

#include <cstdio>
#include <string>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/ads/OnAdPanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/GDPRPanel.h"
#include "sdk/core/SdkState.h"
#include "sdk/core/TavoCore.h"
#include "sdk/houseads/TavoAdsCore.h"
#include "sdk/tracking/EventTracker.h"
#include "services/RemoteConfigProvider.h"

namespace TavoSdk {

// "加", "加载", "加载中", "加载中" with 4, 2, 0 and 1 trailing blanks: the text grows, then breathes.
const char* const TavoCore::kLoadingFrames[4] = {"\xE5\x8A\xA0    ", "\xE5\x8A\xA0\xE8\xBD\xBD  ",
                                                 "\xE5\x8A\xA0\xE8\xBD\xBD\xE4\xB8\xAD",
                                                 "\xE5\x8A\xA0\xE8\xBD\xBD\xE4\xB8\xAD "};

void TavoCore::TakeSiblings() {
    if (!gdpr_panel) gdpr_panel = GetComponent<GDPRPanel>();
    if (!on_ad_panel) on_ad_panel = GetComponent<OnAdPanel>();
    if (!ads) ads = GetComponent<Advertisements>();
}

void TavoCore::Start() {
    if (instance() != this) return;  // a second TavoCore is on its way out
    TakeSiblings();
    // The boot belongs to the boot scene's object, which carries the ad facade beside TavoCore. A
    // bare TavoCore (tools, tests of the lookup and review) only serves config, country and review.
    if (!ads) return;
    loadingHandle_ = StartRoutine(Loading());
    StartRoutine(Initialize());
}

eng::Routine TavoCore::Loading() {
    int index = 0;
    for (;;) {
        if (auto* text = loading.get()) text->text = kLoadingFrames[index];
        index = (index + 1) % 4;
        co_await eng::Seconds(0.5);
    }
}

namespace {

constexpr double kDefaultBootWaitSeconds = 15;

double BootWaitSeconds(eng::App& app) {
    auto* platform = app.GetService<eng::Platform>();
    if (!platform) return kDefaultBootWaitSeconds;
    return platform->settings.GetSeconds(TavoCore::BOOT_WAIT_SETTING, kDefaultBootWaitSeconds,
                                         eng::SecondsRange{0.5, 600});
}

std::string SecondsText(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", seconds);
    return buf;
}

}  // namespace

eng::Routine TavoCore::LookUpLocation() {
    locationPending_ = true;
    co_await LoadLocation();
    locationPending_ = false;
    locationEnded_ = true;
}

bool TavoCore::ConsentPanelShown() const {
    GDPRPanel* panel = gdpr_panel.get();
    eng::SceneObject* shown = panel ? panel->gdprPanel.get() : nullptr;
    return shown && shown->activeInHierarchy();
}

eng::Routine TavoCore::WaitAtMost(double seconds, std::function<bool()> done, std::string failure) {
    const double start = app().time.unscaledTime;
    auto wait = eng::Until(
        [this, start, seconds, &done] { return done() || app().time.unscaledTime - start >= seconds; });
    co_await wait;
    if (!done()) app().log.Error("TavoCore: " + failure + " within " + SecondsText(seconds));
}

eng::Routine TavoCore::Initialize() {
    const double bound = BootWaitSeconds(app());
    // The lookup runs beside the rest of the boot: against a silent host it would otherwise hold
    // every later step back for its whole deadline. The boot waits for it before it ends, and the
    // tracker's first event waits for its answer (within the tracker's own limit).
    locationEnded_ = false;
    if (!StartRoutine(LookUpLocation())) locationEnded_ = true;

    const ConfigData& config = GetConfigData();
    Advertisements::SetIDs(config.mediationSDK_key, config.android_inter_id, config.android_rw_id,
                           config.android_banner_id);
    Advertisements* facade = ads.get();
    if (facade) facade->Initialize(gdpr_panel.get(), config_data);

    auto* platform = sdkstate::PlatformOf();
    gdpr_consent = platform && platform->prefs.GetInt(Advertisements::GDPR_CONSENT, 0) == 1;

    // Consent: no limit while the consent panel waits for the player; otherwise the network's
    // report (which settles consent or opens the panel) is waited for up to the bound.
    const double started = app().time.unscaledTime;
    auto consent = eng::Until([this, started, bound] {
        return gdpr_consent || Advertisements::skipGdpr() || !Advertisements::HasNetwork() ||
               (!ConsentPanelShown() && app().time.unscaledTime - started >= bound);
    });
    co_await consent;
    Analytics::SocialInit();

    if (!Advertisements::NetworkReported()) {
        auto reported = eng::Until([this, started, bound] {
            return Advertisements::NetworkReported() || !Advertisements::HasNetwork() ||
                   app().time.unscaledTime - started >= bound;
        });
        co_await reported;
        if (!Advertisements::NetworkReported()) {
            app().log.Error(Advertisements::HasNetwork()
                                ? "TavoCore: the ad network did not report within " + SecondsText(bound) +
                                      "; going on without ads"
                                : std::string("TavoCore: no ad network; going on without ads"));
            if (facade) facade->StartOutsideServices(config_data);
            // House ads come from the studio's own server: without the network's ads they are
            // the only ones, so they start here rather than wait for a report that may never come.
            TavoAdsCore::InitializeOnce();
        }
    }

    // Without a provider there is nothing to wait for: remote values are the local defaults.
    if (app().GetService<svc::RemoteConfigProvider>()) {
        eng::Routine services = WaitAtMost(
            bound, [] { return Analytics::servicesReady(); },
            "the remote settings did not come up (going on with the local defaults)");
        co_await services;
    }
    if (Analytics::servicesReady()) {
        const double start = app().time.time;
        co_await eng::Until(
            [this, start] { return Analytics::isRemoteDataReady() || app().time.time - start >= 3.0; });
    }

    if (useTavoTracker) {
        eng::Routine tracker = WaitAtMost(
            bound, [] { return EventTracker::ConfigApplied(); },
            "the event tracker did not decide online/offline");
        co_await tracker;
    }
    eng::Routine location = WaitAtMost(
        bound, [this] { return locationEnded_; }, "the country lookup did not end");
    co_await location;

    if (!manualLoading) CloseLoadingScreen();
    Advertisements::ShowBanner();
    if (loadGameScene) app().LoadScene(1);
}

void TavoCore::CloseLoadingScreen() {
    if (!loadingHandle_) return;
    StopRoutine(loadingHandle_);
    if (auto* text = loading.get())
        if (eng::Transform* parent = text->transform().parent()) parent->object().SetActive(false);
}

void TavoCore::HasConsent() {
    gdpr_consent = true;
    Advertisements::SetUserConsent(true);
    TakeSiblings();
    if (auto* a = ads.get()) a->InitializeAds();
}

OnAdPanel* TavoCore::GetAdPanel() {
    TakeSiblings();
    return on_ad_panel.get();
}

}  // namespace TavoSdk
