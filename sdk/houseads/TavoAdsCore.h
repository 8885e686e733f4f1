#pragma once
// TavoAdsCore: the house-ad manager. Keeps one interstitial and one rewarded house ad ready
// through two load chains that retry without limit (0, 3, 6 ... s after failures; 2, 5, 8 ... s
// after a rejected ad; 0 s after a close), shows a ready one on request and reports the house-ad
// life cycle as analytics events. Static calls, state in the running App; the component (on the
// boot scene's surviving object) runs the chains. Until Initialize runs, every show reports
// unavailable. Initialize runs once the ad facade has heard from the ad network.
//
// A show request while a house ad is on screen is refused (reported unavailable). A shown ad that
// fails restores the screen; an interstitial's close callback then still runs so the game goes on,
// while a rewarded ad's close callback (the reward) does not: nothing is granted that was not
// watched.

#include <functional>
#include <memory>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "sdk/houseads/AdData.h"

namespace TavoSdk {

namespace Ads {
class AdCore;
}

class TavoAdsCore : public eng::Component {
public:
    using Callback = std::function<void()>;
    /// Template of the house-ad player.
    static constexpr const char* TEMPLATE_PATH = "resources/Tavo/TavoAdsUI.json";

    static void Describe(eng::Fields<TavoAdsCore>&) {}

    /// The one manager of the running App, or nullptr.
    static TavoAdsCore* instance();
    /// The ready (or preparing) players; empty when none.
    static Ads::AdCore* loadedInterstitial();
    static Ads::AdCore* loadedRewarded();

    /// A second manager removes its own object; the first stays across scene loads.
    void Awake() override;
    /// Load the template, start both load chains, log "[TavoAds] Initialized.".
    void Initialize();
    /// Initialize the manager once, if there is one (the ad facade calls this).
    static void InitializeOnce();

    /// True if the ready house interstitial was shown.
    static bool ShowInterstitial();
    /// As ShowInterstitial; `openCallback` runs before it returns, `closeCallback` when the ad has
    /// closed; when none can be shown `closeCallback` runs at once and false returns.
    static bool ShowInterstitial(Callback openCallback, Callback closeCallback);
    /// True if the ready rewarded house ad was shown.
    static bool ShowRewarded();
    /// Stores the callbacks, then ShowRewarded(); with nothing ready neither callback runs. The
    /// close callback runs only for an ad watched to its end.
    static bool ShowRewarded(Callback openCallback, Callback closeCallback);

private:
    static void LoadNextInterstitial(float delay);
    static void LoadNextRewarded(float delay);
    static void InitializeNextInterstitial(TavoAds::AdData adData);
    static void InitializeNextRewarded(TavoAds::AdData adData);
    static void InitializeNext(TavoAds::AdData adData, bool rewarded);
    static void InterstitialOpened();
    static void InterstitialClosed();
    static void RewardedOpened();
    static void RewardedClosed();
    static void AdRejected(bool rewarded);
};

}  // namespace TavoSdk
