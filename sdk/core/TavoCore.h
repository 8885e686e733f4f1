#pragma once
// TavoCore: the access point of the services layer. One lives on the boot scene's surviving
// object; other code tests TavoCore::instance() before using any layer feature. This file holds
// the configuration, the country lookup and the review prompt; the boot sequence (Start,
// Initialize, Loading, consent) is added beside them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "sdk/core/ConfigData.h"
#include "sdk/core/LocationDetails.h"

namespace svc {
class ReviewService;
}

namespace TavoSdk {

class GDPRPanel;
class OnAdPanel;
class Advertisements;

class TavoCore : public eng::Component {
public:
    /// The single live TavoCore of the running App, or nullptr (none created, or destroyed).
    static TavoCore* instance();

    int reviewStartLevel = 0;  ///< completed-level count of the first review request
    int reviewLoopCount = 0;   ///< completions between later review requests; 0 = never again
    bool manualLoading = false;
    bool useTavoTracker = false;
    /// Remote key of the ad pacing interval.
    static constexpr const char* ads_interval = "ads_interval";
    /// "Tavo/ConfigData", loaded when the component is created; null when the asset is missing.
    std::shared_ptr<ConfigData> config_data;
    /// Reply of the country lookup; empty until a lookup succeeds.
    std::optional<LocationDetails> locationDetails;
    bool gdpr_consent = false;

    static constexpr const char* CONFIG_PATH = "Tavo/ConfigData";
    static constexpr const char* LOCATION_PATH = "/data/reverse-geocode-client";
    /// Setting: the longest the boot waits for each outside service (the ad network's report,
    /// the remote settings, the tracker's decision, the country lookup) before it goes on
    /// without it; 15 s when absent. The player's consent answer has no limit.
    static constexpr const char* BOOT_WAIT_SETTING = "boot.serviceWaitSeconds";

    static void Describe(eng::Fields<TavoCore>& f) {
        f("reviewStartLevel", &TavoCore::reviewStartLevel)("reviewLoopCount", &TavoCore::reviewLoopCount)(
            "manualLoading", &TavoCore::manualLoading)("useTavoTracker", &TavoCore::useTavoTracker);
        f("loading", &TavoCore::loading)("loadGameScene",
                                         &TavoCore::loadGameScene);  // boot (TavoCoreBoot.cpp)
    }

    /// Registers the instance (a second TavoCore removes its own object), keeps the object across
    /// scene loads, loads the configuration and takes the review service client.
    void Awake() override;

    /// The looked-up ISO 3166-1 alpha-2 code, or "ZZ" when none is known. A reply code that is
    /// not two ASCII letters counts as unknown: the code is sent with every tracker event.
    std::string GetCountryCode() const;
    /// The configuration asset; an empty one when "Tavo/ConfigData" could not be loaded.
    const ConfigData& GetConfigData() const;
    /// Start the in-app review flow in the background (a no-op without a review service).
    void RequestStoreReview();

    /// Country lookup: one GET to setting "hosts.reverseGeocode" + LOCATION_PATH, bounded by
    /// setting "network.totalTimeoutSeconds" (clamped into eng::kNetworkTimeoutRange) of
    /// wall-clock time (a hanging service would keep the boot on its loading screen). Ends by
    /// itself in every case; awaited by the boot routine.
    eng::Routine LoadLocation();

    // ---- boot sequence, loading screen and consent (TavoCoreBoot.cpp) ----
    /// The loading text; its parent object is the loading screen (authored).
    eng::Ref<eng::Text> loading;
    /// True: the boot ends by loading scene 1. The ad test scene sets it false to stay where it is.
    bool loadGameScene = true;
    /// The consent panel, ad overlay and ad facade on this object (taken when the boot starts).
    eng::Ref<GDPRPanel> gdpr_panel;
    eng::Ref<OnAdPanel> on_ad_panel;
    eng::Ref<Advertisements> ads;
    /// The four loading frames, shown in order every 0.5 s of game time.
    static const char* const kLoadingFrames[4];

    /// Starts Loading (keeping its handle), then Initialize; only on an object that also carries
    /// the Advertisements facade (the boot scene's), so a bare TavoCore does not boot.
    void Start() override;
    /// Cycle the loading text until CloseLoadingScreen.
    eng::Routine Loading();
    /// The boot: the country lookup (beside the rest), ads and consent, social, services, remote
    /// values (3 s of game time at most), tracker, the lookup's end, loading screen, banner, then
    /// scene 1. Every wait but the player's consent answer is bounded (BOOT_WAIT_SETTING): the
    /// boot logs an error and goes on, without ads or with the local remote defaults.
    eng::Routine Initialize();
    /// True while the boot's country lookup runs: the tracker's first event waits for its answer.
    bool LocationPending() const { return locationPending_; }
    /// Stop the loading text and hide the loading screen; repeating it is harmless.
    void CloseLoadingScreen();
    /// The player consented (the consent panel's OK): store it, tell the network, prepare ads.
    void HasConsent();
    OnAdPanel* GetAdPanel();

private:
    void TakeSiblings();
    eng::Routine LookUpLocation();
    bool ConsentPanelShown() const;
    /// Wait until `done` or `seconds` of real time; log `failure` when it did not come.
    eng::Routine WaitAtMost(double seconds, std::function<bool()> done, std::string failure);
    eng::RoutineHandle loadingHandle_;
    bool locationEnded_ = false;
    bool locationPending_ = false;
    // ---- end of the boot part ----

    void AttachReviewService();
    eng::Routine ShowReviewAndroid();

    svc::ReviewService* review_ = nullptr;  // owned by the App's services
    ConfigData emptyConfig_;
};

/// True for a two-letter ASCII code; the tracker sends nothing else as a location.
bool IsCountryCode(const std::string& code);

}  // namespace TavoSdk
