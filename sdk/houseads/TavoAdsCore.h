#pragma once
// TavoAdsCore: the house-ad manager's public operations, as the ad facade and the ad test screen
// call them. This is the state before its Initialize has run: nothing is loaded, so every show
// reports unavailable (and logs the unavailability event). The loader, players and load chains
// arrive with the house-ads work, which replaces the bodies of this file.

#include <functional>

namespace TavoSdk {

class TavoAdsCore {
public:
    using Callback = std::function<void()>;

    /// True if the ready house interstitial was shown.
    static bool ShowInterstitial();
    /// As ShowInterstitial; when none can be shown `closeCallback` runs at once and false returns.
    static bool ShowInterstitial(Callback openCallback, Callback closeCallback);
    /// True if the ready rewarded house ad was shown.
    static bool ShowRewarded();
    /// Stores the callbacks, then ShowRewarded(); with nothing ready neither callback runs.
    static bool ShowRewarded(Callback openCallback, Callback closeCallback);
};

}  // namespace TavoSdk
