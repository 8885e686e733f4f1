#pragma once
// Advertisements: the game's one facade over the ad-mediation network (svc::MediationSdk, found in
// the App by interface type). Interstitials with pacing, rewarded ads with a 1 s settle after the
// close, and the bottom banner; house ads (TavoAdsCore) are the fallback when the network has
// nothing ready. Nearly everything is static, so the game calls it without a reference; the state
// lives in the running App and the component (on TavoCore's surviving object) runs the routines.
//
// Pacing uses the local wall clock (Clock::LocalSeconds), so moving the device clock back blocks
// ads until it has caught up. Full-screen network ads freeze game time (timeScale 0) while on
// screen; load retries (3 s) and the reward settle (1 s after a close) wait in real time, as
// delayed calls of the App, so they run whether or not the facade's object is active. Each settle
// belongs to the close that started it: a new request ends it.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/routine/Routine.h"

namespace svc {
class MediationSdk;
struct AdInfo;
struct SdkConfiguration;
}  // namespace svc
namespace eng {
class SceneObject;
}

namespace TavoSdk {

class GDPRPanel;
struct ConfigData;

enum class RewardAdResult { Skipped = 0, Reward = 1, Failed = 2 };

class Advertisements : public eng::Component {
public:
    /// Preference-store key of the stored consent (int: 1 consented, 0 not; absent: not asked).
    static constexpr const char* GDPR_CONSENT = "kestrel_consent";
    /// The earliest representable date-time (0001-01-01 00:00:00) as local seconds since the epoch.
    static constexpr double kEarliestTime = -62135596800.0;

    // ---- authored ----
    /// A short in-game notice shown when neither source has a rewarded ad (its text is authored).
    eng::Ref<eng::SceneObject> noAdNotice;
    float noAdNoticeSeconds = 2;  ///< real time the notice stays up

    static void Describe(eng::Fields<Advertisements>& f) {
        f("noAdNotice", &Advertisements::noAdNotice)("noAdNoticeSeconds", &Advertisements::noAdNoticeSeconds);
    }

    // ---- static state of the running App (references stay valid for the App's life) ----
    // These need a running App; every other static does nothing, or answers its fallback, without.
    static bool& isRewardAvailable();
    static bool& skipGdpr();
    static bool& isBannerActive();
    /// Local wall-clock seconds of the last full-screen ad shown or closed; kEarliestTime at first.
    static double& lastAdShowTime();
    static std::string& MediationSdkKey();
    static std::string& InterstitialAdUnitId();
    static std::string& RewardedAdUnitId();
    static std::string& BannerAdUnitId();
    static std::function<void()>& interstitialCallback();
    static std::function<void()>& OnRewardAddFinished();
    static std::function<void()>& OnOpenRewardAd();

    // ---- set-up ----
    static void SetIDs(const std::string& sdkKey, const std::string& inter_id, const std::string& rw_id,
                       const std::string& banner_id);
    /// Tell the network, store GDPR_CONSENT as 1 or 0 and save the preference store at once.
    static void SetUserConsent(bool state);
    /// Start the network; its initialised notification starts the outside services, settles
    /// consent (opening `gdprPanel` when it must be asked) and prepares the ad types.
    void Initialize(GDPRPanel* gdprPanel, std::shared_ptr<ConfigData> config_data);
    /// Prepare interstitials and the banner (only with stored consent 1) and rewarded ads (always);
    /// starts the pacing clock.
    void InitializeAds();
    /// Whether an ad-mediation network is installed at all.
    static bool HasNetwork();
    /// Whether the network's initialised notification has been handled.
    static bool NetworkReported();
    /// Start the services that do not need the network (attribution, game analytics, remote
    /// settings, the tracker), once: on the network's report, or when the boot gives up on it
    /// (ads then stay off until the network reports, if it ever does).
    void StartOutsideServices(const std::shared_ptr<ConfigData>& config_data);

    // ---- interstitials and pacing ----
    /// Show an interstitial when the pacing allows and one is available (network, then house ad).
    static bool ShowInterstitial();
    /// As ShowInterstitial; `action` runs once after the ad closes, or at once when none is shown.
    static bool ShowInterstitialWithCallback(std::function<void()> action);
    static void ShowMediationDebugger();
    /// Whether at least "ads_interval" seconds (remote, fallback 25, read at every call) lie
    /// between lastAdShowTime and `checkTime` (local seconds).
    static bool CheckCanShowAd(double checkTime);
    /// Seconds from lastAdShowTime to `checkTime`, rounded half to even, saturated to int32.
    static int GetDifferencesBetweenLastAdShownTimeInSecondsFrom(double checkTime);
    static void LoadInterstitial();
    bool IsInterstitialReady();

    // ---- rewarded ----
    /// Ask for a rewarded ad; `onFinishCallback` runs only when the reward was earned.
    static void Reward(std::function<void()> onFinishCallback);
    static void Reward(std::function<void()> onOpenCallback, std::function<void()> onFinishCallback);
    static bool IsRewardedAdReady();
    static void LoadRewardedAd();
    void InitializeRewardedAds();
    /// End the current request: run the reward callback for Reward, time scale 1, hide the overlay.
    void RewardCallBack(RewardAdResult rewardResult);

    // ---- banner ----
    void InitializeBannerAds();
    static void ShowBanner();
    static void HideBanner();

    // ---- network notifications ----
    static void OnInterstitialLoadedEvent(const svc::AdInfo& info);
    static void OnInterstitialFailedEvent(const svc::AdInfo& info);
    static void InterstitialFailedToDisplayEvent(const svc::AdInfo& info);
    static void OnInterstitialDismissedEvent(const svc::AdInfo& info);
    static void OnInterstitialClickedEvent(const svc::AdInfo& info);
    static void OnInterstitialDisplayEvent(const svc::AdInfo& info);
    static void OnInterstitialAdRevenuePaidEvent(const svc::AdInfo& info);
    static void OnRewardedAdLoadedEvent(const svc::AdInfo& info);
    static void OnRewardedAdFailedEvent(const svc::AdInfo& info);
    static void OnRewardedAdFailedToDisplayEvent(const svc::AdInfo& info);
    static void OnRewardedAdDisplayedEvent(const svc::AdInfo& info);
    static void OnRewardedAdClickedEvent(const svc::AdInfo& info);
    static void OnRewardedAdDismissedEvent(const svc::AdInfo& info);
    static void OnRewardedAdReceivedRewardEvent(const svc::AdInfo& info);
    static void OnRewardedAdRevenuePaidEvent(const svc::AdInfo& info);
    static void OnBannerAdLoadedEvent(const svc::AdInfo& info);
    static void OnBannerAdLoadFailedEvent(const svc::AdInfo& info);
    static void OnBannerAdRevenuePaidEvent(const svc::AdInfo& info);

    /// The facade component of the running App (the first one created), or nullptr.
    static Advertisements* Current();

    void Awake() override;

private:
    static bool ShowRewardedAd();
    void OnSdkInitialized(const svc::SdkConfiguration& config, eng::Ref<GDPRPanel> gdprPanel,
                          std::shared_ptr<ConfigData> config_data);
    void ShowNoAdNotice();
    eng::Routine HideNoAdNotice(float seconds);
    eng::RoutineHandle noticeRoutine_;
};

}  // namespace TavoSdk
