#pragma once
// MediationSdk: the ad-mediation network as the services layer sees it. One interstitial unit, one
// rewarded unit and a banner; every notification is a Signal that fires on the main thread.
// Implementations: LocalMediation (the real app: draws its own test ads in the game window) and
// FakeMediation (tests: records calls, fires notifications when told).
//   auto& sdk = *app.GetService<svc::MediationSdk>();
//   sdk.interstitial.displayed.Add([](const svc::AdInfo& info) { ... });

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace svc {

/// What the network says about the consent dialog when it has initialised.
enum class ConsentDialogState { Applies, DoesNotApply, NotDetermined };
/// "applies", "does_not_apply", "not_determined".
std::string_view ToString(ConsentDialogState s);
/// The state for one of the three texts; nullopt for anything else.
std::optional<ConsentDialogState> ParseConsentDialogState(std::string_view text);

/// The one-shot result of InitializeSdk.
struct SdkConfiguration {
    ConsentDialogState consentDialogState = ConsentDialogState::NotDetermined;
};

/// What a notification tells about one ad. Outside data: the network name may be empty and the
/// revenue may be NaN or negative; receivers must cope.
struct AdInfo {
    std::string adUnitId;
    std::string networkName;
    double revenue = 0;  ///< this impression's revenue (revenue-paid notifications)
    int errorCode = 0;   ///< failures
    std::string errorMessage;
};

/// A list of handlers; Add returns an id for Remove. Handlers added or removed while it fires
/// take effect from the next Fire. Main thread only.
template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    int Add(Handler h) {
        handlers_.emplace_back(next_, std::move(h));
        return next_++;
    }
    void Remove(int id) {
        std::erase_if(handlers_, [id](const auto& p) { return p.first == id; });
    }
    void Clear() { handlers_.clear(); }
    size_t Count() const { return handlers_.size(); }
    void Fire(Args... args) const {
        auto copy = handlers_;
        for (auto& [id, h] : copy)
            if (h) h(args...);
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

/// Notifications of one full-screen ad type. `receivedReward` fires for rewarded ads only.
struct FullScreenAdEvents {
    Signal<const AdInfo&> loaded, loadFailed, displayFailed, displayed, clicked, hidden, revenuePaid,
        receivedReward;
};
struct BannerEvents {
    Signal<const AdInfo&> loaded, loadFailed, revenuePaid;
};

enum class BannerPosition { BottomCenter };

class MediationSdk {
public:
    virtual ~MediationSdk() = default;

    virtual void SetSdkKey(const std::string& key) = 0;
    /// Start the network; `initialized` fires once, later, with the consent-dialog state.
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual bool HasUserConsent() const = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, eng::Color color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    /// Screen pixels at the bottom of a `width` x `height` screen that the banner covers now: 0
    /// while it is not on screen (never created, not loaded yet, hidden).
    virtual float BannerHeight(const std::string& adUnitId, int width, int height) const = 0;

    /// The network's own debugging screen.
    virtual void ShowMediationDebugger() = 0;

    Signal<const SdkConfiguration&> initialized;
    FullScreenAdEvents interstitial;
    FullScreenAdEvents rewarded;
    BannerEvents banner;
};

}  // namespace svc
