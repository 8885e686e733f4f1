#pragma once
// AdCore: one house ad made ready for showing, built from the "Tavo/TavoAdsUI" template for one
// AdData record, as an interstitial or a rewarded ad. It finds its six elements, downloads the
// icon, prepares the video and the end card, and reports through three events: opened, closed and
// rejected. Shown at most once; it destroys itself when closed or rejected.
//
// Timeline of a shown ad (t = 0 at ShowAd): the video plays with a countdown (5 s for an
// interstitial, the video's length for a rewarded ad); an interstitial's install button slides in
// at 5 s of real time and its skip button once the countdown is over (unless the end card is
// already open); the video's end (or skip) opens the end card; the close button comes 1 s later;
// closing restores the banner, hides everything, and 0.5 s later hides the wait overlay, runs the
// closed event and destroys the player. A failure while on screen (video, GIF) restores the
// banner and the overlay the same way before the rejected event.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Texture.h"
#include "engine/routine/Routine.h"
#include "engine/ui/RectTransform.h"
#include "sdk/houseads/AdData.h"

namespace TavoSdk::Ads {

class Video;
class StoreButton;
class SkipButton;
class CloseButton;
class Timer;
class EndCard;

class AdCore : public eng::Component {
public:
    eng::Ref<eng::RectTransform> responsiveLayer;       ///< configured
    std::vector<eng::Ref<eng::Transform>> sizeHelpers;  ///< configured: four markers
    eng::Ref<eng::RectTransform> gif;                   ///< configured
    /// Configured: an object active only while the ad is on screen (automation waits for it).
    eng::Ref<eng::SceneObject> onScreen;
    eng::Ref<Video> video;
    eng::Ref<StoreButton> storeButton;
    eng::Ref<SkipButton> skipButton;
    eng::Ref<CloseButton> closeButton;
    eng::Ref<Timer> timer;
    eng::Ref<EndCard> endCard;
    TavoAds::AdData adData;
    float counter = 0;
    bool rewarded = false;
    bool onEndCard = false;
    bool reopenBanner = false;
    std::vector<std::function<void()>> openedEvent, closedEvent;
    std::vector<std::function<void(bool)>> rejectEvent;
    std::shared_ptr<eng::Sprite> icon;

    static void Describe(eng::Fields<AdCore>& f) {
        f("responsiveLayer", &AdCore::responsiveLayer)("sizeHelpers", &AdCore::sizeHelpers)(
            "gif", &AdCore::gif)("onScreen", &AdCore::onScreen)("counter", &AdCore::counter)(
            "rewarded", &AdCore::rewarded)("onEndCard", &AdCore::onEndCard);
    }

    void Initialize(TavoAds::AdData data, bool isRewarded);
    void Subscribe(std::function<void()> openCallback, std::function<void()> closeCallback,
                   std::function<void(bool)> rejectCallback);
    /// Shows the ad when its video and end card are ready; false (nothing changed) otherwise, and
    /// for a second request once it has been shown.
    bool ShowAd();
    /// Reject: on screen, restore the banner and the overlay first; then the rejected event, then
    /// destroy the player.
    void RejectAd();
    bool IsShown() const { return shown_; }

    // Button targets (public so tests can press what a player presses).
    void SkipClick();
    void CloseClick();
    void OpenStore();
    /// Layout by the screen's height/width ratio (done once by Initialize).
    void ResizeByRatio(int screenWidth, int screenHeight);

private:
    eng::Routine InitAsync();
    void ClosePanels();
    eng::Routine StartAd();
    void VideoFinished();
    void OpenEndCard();
    eng::Routine SendImpressionEvent();
    eng::Routine CloseCardWithDelay(float seconds);
    void EnableBanner();
    void DisableBanner();
    void IconRejected();
    static void SetRect(eng::RectTransform& rect, float left, float top, float right, float bottom);
    float HelperDistance(size_t a, size_t b) const;

    /// The six elements, in the order they are found, set up and hidden: the one list those steps
    /// walk. `visit` gets each element's field (a Ref of its own type).
    template <class Visit>
    void ForEachElement(Visit&& visit) {
        visit(video);
        visit(storeButton);
        visit(skipButton);
        visit(closeButton);
        visit(timer);
        visit(endCard);
    }

    bool shown_ = false, closing_ = false, rejected_ = false;
};

}  // namespace TavoSdk::Ads
