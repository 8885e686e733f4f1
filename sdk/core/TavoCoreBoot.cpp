// TavoCore's boot sequence, loading screen and consent hand-off.

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/ads/OnAdPanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/GDPRPanel.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tracking/EventTracker.h"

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

eng::Routine TavoCore::Initialize() {
    co_await LoadLocation();

    const ConfigData& config = GetConfigData();
    Advertisements::SetIDs(config.mediationSDK_key, config.android_inter_id, config.android_rw_id,
                           config.android_banner_id);
    if (auto* a = ads.get()) a->Initialize(gdpr_panel.get(), config_data);

    auto* platform = eng::Platform::TryCurrent();
    gdpr_consent = platform && platform->prefs.GetInt(Advertisements::GDPR_CONSENT, 0) == 1;

    co_await eng::Until([this] { return gdpr_consent || Advertisements::skipGdpr(); });
    Analytics::SocialInit();

    co_await eng::Until([] { return Analytics::servicesReady(); });
    const double start = app().time.time;

    co_await eng::Until(
        [this, start] { return Analytics::isRemoteDataReady() || app().time.time - start >= 3.0; });

    if (useTavoTracker) co_await eng::Until([] { return EventTracker::ConfigApplied(); });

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
