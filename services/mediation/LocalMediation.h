#pragma once
// LocalMediation: the mediation stand-in of the real app. It "fills" ads after a latency with a
// configurable fill rate and draws its own test ads in the game window above everything:
//   interstitial: a full-screen card (network name, "Test ad", a countdown, then a close button);
//   rewarded: plays for a few seconds and grants the reward only when watched to the end (closing
//             earlier is a skip);
//   banner: a white strip at the bottom of the screen; BannerHeight tells how much it covers.
// Its own views draw over the whole window, under no UI inset.
// Timers run on real time in BeginFrame, so every notification arrives on the main thread, also
// while the game's time scale is 0. Settings "services.mediation.*" (see LocalMediationSettings).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Object.h"
#include "services/mediation/MediationSdk.h"

namespace eng {
class Settings;
class Text;
class Image;
class SceneObject;
}  // namespace eng

namespace svc {

struct LocalMediationSettings {
    double fillRate = 1;              ///< chance that a load fills, 0..1
    double loadLatencySeconds = 0.5;  ///< real time from a load to its result
    double initDelaySeconds = 0.5;    ///< real time from InitializeSdk to `initialized`
    double revenuePerImpression = 0.0012;
    double rewardedSeconds = 5;           ///< a rewarded ad must play this long to pay
    double interstitialCloseSeconds = 3;  ///< the close button appears after this long
    ConsentDialogState consentDialogState = ConsentDialogState::Applies;
    std::string networkName = "Local Test Network";

    /// From "services.mediation.*"; values out of range are clamped and logged as warnings
    /// (a fill rate above 1 fills every load; times go through Settings::GetSeconds: a negative
    /// one counts as 0, latencies stop at an hour, ad lengths at ten minutes).
    static LocalMediationSettings From(const eng::Settings& settings, eng::Log& log);
};

class LocalMediation final : public MediationSdk, public eng::System {
public:
    LocalMediation(eng::App& app, LocalMediationSettings settings);
    ~LocalMediation() override;

    /// Build one from the Platform's settings (defaults without a Platform), add it as a system
    /// and register it as the App's MediationSdk service. Returns it.
    static LocalMediation& Install(eng::App& app);

    const LocalMediationSettings& settings() const { return settings_; }

    // ---- MediationSdk ----
    void SetSdkKey(const std::string& key) override { sdkKey_ = key; }
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }
    void SetHasUserConsent(bool consent) override { consent_ = consent; }
    bool HasUserConsent() const override { return consent_; }
    void LoadInterstitial(const std::string& adUnitId) override { Load(inter_, adUnitId); }
    bool IsInterstitialReady(const std::string&) const override { return inter_.ready; }
    void ShowInterstitial(const std::string& adUnitId) override { Show(inter_, adUnitId); }
    void LoadRewardedAd(const std::string& adUnitId) override { Load(reward_, adUnitId); }
    bool IsRewardedAdReady(const std::string&) const override { return reward_.ready; }
    void ShowRewardedAd(const std::string& adUnitId) override { Show(reward_, adUnitId); }
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, eng::Color color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    /// The strip's top edge on that screen while it is on screen, else 0.
    float BannerHeight(const std::string& adUnitId, int width, int height) const override;
    void ShowMediationDebugger() override;

    // ---- System ----
    void BeginFrame() override;

    /// Whether a full-screen test ad is on screen (tests, debugging).
    bool IsShowingAd() const;
    /// Close the full-screen ad as its close (or skip) button does.
    void CloseAd();

private:
    struct Slot {
        bool rewarded = false;
        bool loading = false;
        bool ready = false;
        std::string unit;
        FullScreenAdEvents* events = nullptr;
    };
    void Load(Slot& slot, const std::string& unit);
    void Show(Slot& slot, const std::string& unit);
    void After(double seconds, std::function<void()> fn);
    AdInfo Info(const std::string& unit, double revenue = 0) const;
    void BuildAdView(bool rewarded);
    void BuildBanner();
    void UpdateAdView();

    eng::App& app_;
    LocalMediationSettings settings_;
    std::string sdkKey_;
    bool initialized_ = false;
    bool initStarted_ = false;
    bool consent_ = false;
    Slot inter_, reward_;

    struct Timer {
        double at;
        std::function<void()> fn;
    };
    std::vector<Timer> timers_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    // The full-screen ad on screen.
    Slot* showing_ = nullptr;
    double shownAt_ = 0;
    bool rewardGranted_ = false;
    bool closeShown_ = false;
    eng::Ref<eng::SceneObject> adView_;
    eng::Ref<eng::Text> countdown_;
    eng::Ref<eng::Image> progress_;
    eng::Ref<eng::SceneObject> closeButton_;
    eng::Ref<eng::Text> closeLabel_;

    // The banner.
    std::string bannerUnit_;
    bool bannerCreated_ = false;
    bool bannerVisible_ = false;
    eng::Color bannerColor_ = eng::Color::White();
    eng::Ref<eng::SceneObject> banner_;
    eng::Ref<eng::SceneObject> debugger_;
};

}  // namespace svc
