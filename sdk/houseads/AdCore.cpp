/*
 * Runs one full-screen ad from loading its parts to removing its own object. Initialize stores the
 * ad data, fits the layout and starts InitAsync, which finds the child elements, waits for the
 * icon and wires the clicks. ShowAd is refused until the video and end card are ready; after that
 * the path goes from video to end card to close. Callbacks should be added through Subscribe
 * before an outcome can fire, since past events are not replayed. The flags shown_, onEndCard,
 * closing_ and rejected_ are only ever raised here, so an object serves for one showing.
 */
#include "sdk/houseads/AdCore.h"

#include <cmath>
#include <type_traits>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/net/Http.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/ads/OnAdPanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/TavoCore.h"
#include "sdk/houseads/Core.h"
#include "sdk/houseads/EndCard.h"
#include "sdk/houseads/Video.h"
#include "sdk/tracking/EventTracker.h"

namespace TavoSdk::Ads {

namespace {
constexpr float kInterstitialCountdown = 5;
constexpr float kStoreButtonDelay = 5;
constexpr float kCloseButtonDelay = 1;
constexpr float kCloseSeconds = 0.5f;
// Height over width, for a portrait video: a width of 1080 gives a height of 1920.
constexpr float kVideoRatio = 16.0f / 9.0f;

OnAdPanel* AdPanel() {
    TavoCore* core = TavoCore::instance();
    return core ? core->GetAdPanel() : nullptr;
}

std::string BundleId() {
    eng::Platform* p = eng::Platform::TryCurrent();
    return p ? p->device.BundleId() : "";
}

// The values are passed on as copies, one set per handler. Empty callbacks, which Subscribe
// accepts, are skipped.
template <class... Args, class List>
void Fire(const List& list, Args... args) {
    auto copy = list;  // a handler may subscribe more
    for (auto& fn : copy)
        if (fn) fn(args...);
}
}  // namespace

void AdCore::Initialize(TavoAds::AdData data, bool isRewarded) {
    adData = std::move(data);
    rewarded = isRewarded;
    const eng::Screen& screen = app().Service<eng::Screen>();
    ResizeByRatio(screen.width, screen.height);
    StartRoutine(InitAsync());
}

void AdCore::Subscribe(std::function<void()> openCallback, std::function<void()> closeCallback,
                       std::function<void(bool)> rejectCallback) {
    openedEvent.push_back(std::move(openCallback));
    closedEvent.push_back(std::move(closeCallback));
    rejectEvent.push_back(std::move(rejectCallback));
}

// Every element must be found before any is initialised, because later steps use them without null
// checks. A template with a gap is rejected as a whole.
eng::Routine AdCore::InitAsync() {
    bool complete = true;
    ForEachElement([&](auto& element) {
        element = GetComponentInChildren<std::remove_reference_t<decltype(*element)>>(true);
        complete = complete && element;
    });
    if (!complete) {
        TavoAds::Core::ConsoleLog("The house-ad template lacks one of its elements.");
        RejectAd();
        co_return;
    }
    ForEachElement([](auto& element) { element->Init(); });
    ClosePanels();
    // The icon load and the clicks can outlast this object, so their callbacks hold a reference
    // that tests false once it is gone, not a bare this.
    eng::Ref<AdCore> self(this);
    StartRoutine(TavoAds::Core::LoadIconAsync(
        adData.icon,
        [self](std::shared_ptr<eng::Sprite> s) {
            if (self) self->icon = std::move(s);
        },
        [self] {
            if (self) self->IconRejected();
        }));
    // A named awaiter: GCC 12 can destroy a co_await operand's temporaries twice, and this one
    // holds a reference-counted handle.
    auto iconLoaded = eng::Until([self] { return !self || self->icon != nullptr; });
    co_await iconLoaded;
    // The wait also ends when the object disappears, which is how it ends after a failed icon:
    // IconRejected sets no icon but has the object destroyed. Members may be touched only after
    // self is tested.
    if (!self || rejected_) co_return;
    video->SetUp(rewarded, adData.videoLink, this);
    storeButton->SetUp(icon);
    endCard->SetUp(rewarded, adData.gameName, adData.endCardLink, icon, this);
    // The video and end card were handed this ad during SetUp, so a rejection may already have
    // come; no handlers are attached then.
    if (rejected_ || !video) co_return;
    if (video->videoPlayer)
        video->videoPlayer->OnEnd([self] {
            if (self) self->VideoFinished();
        });
    storeButton->AddClickEvent([self] {
        if (self) self->OpenStore();
    });
    closeButton->AddClickEvent([self] {
        if (self) self->CloseClick();
    });
    skipButton->AddClickEvent([self] {
        if (self) self->SkipClick();
    });
    endCard->AddClickEvent([self] {
        if (self) self->OpenStore();
    });
}

// RejectAd comes last because it destroys the object once the failure has been logged under the
// name for the ad's format.
void AdCore::IconRejected() {
    std::string name = rewarded ? "tavoads_rw_iconFailed" : "tavoads_inter_iconFailed";
    Analytics::LogAnalyticsEvent(name);
    EventTracker::LogEvent(name, "");
    RejectAd();
}

void AdCore::ClosePanels() {
    ForEachElement([](auto& element) {
        if (element) element->Hide();
    });
}

// Returns false with nothing changed while parts are still loading, so the caller can ask again.
// After a success or a rejection it stays false.
bool AdCore::ShowAd() {
    if (shown_ || rejected_ || !video || !endCard) return false;
    if (!video->IsVideoReady() || !endCard->IsEndCardReady()) return false;
    shown_ = true;
    if (onScreen) onScreen->SetActive(true);
    Fire(openedEvent);
    if (OnAdPanel* panel = AdPanel()) panel->ShowPanel();
    DisableBanner();
    StartRoutine(StartAd());
    StartRoutine(SendImpressionEvent());
    return true;
}

// Counts down in frame time from the video's length for a rewarded ad, or from 5 seconds
// otherwise. With frames of 0.5 s, 5 seconds take ten passes.
eng::Routine AdCore::StartAd() {
    video->Show(0);
    float start = rewarded ? video->GetVideoLength() : kInterstitialCountdown;
    if (!rewarded) storeButton->Show(kStoreButtonDelay);
    counter = start;
    timer->TimeUpdate(start);
    timer->Show(0);
    while (counter > 0) {
        counter -= app().time.deltaTime;
        timer->TimeUpdate(counter);
        co_await eng::NextFrame();
    }
    timer->Hide();
    // The video may end before the countdown does; the skip button must not then appear over the
    // end card. A rewarded ad never gets one.
    if (!onEndCard && !rewarded) skipButton->Show(0);
}

void AdCore::VideoFinished() {
    if (video) video->StopVideo();
    OpenEndCard();
}

void AdCore::SkipClick() {
    if (rewarded || !shown_) return;  // a rewarded ad has no way on but the video's end
    VideoFinished();
}

// Reached from both the video's end and the skip click, so the second arrival is ignored, as is
// one during closing.
void AdCore::OpenEndCard() {
    if (onEndCard || closing_) return;
    endCard->Show(0);
    video->Hide();
    closeButton->Show(kCloseButtonDelay);
    onEndCard = true;
}

void AdCore::OpenStore() {
    auto url = TavoAds::Core::FillTracker(adData.clickTrackerURL, BundleId(), rewarded, adData);
    if (!url) {
        TavoAds::Core::ConsoleLog("Click tracker link is malformed; not opened.");
        return;
    }
    if (!eng::IsOpenableUrl(*url)) {
        TavoAds::Core::ConsoleLog("Click tracker link is not an http or https link; not opened.");
        return;
    }
    if (eng::Platform* p = eng::Platform::TryCurrent()) p->device.OpenURL(*url);
}

eng::Routine AdCore::SendImpressionEvent() {
    auto url = TavoAds::Core::FillTracker(adData.impressionTrackerURL, BundleId(), rewarded, adData);
    if (!url) {
        TavoAds::Core::ConsoleLog("Impression tracker link is malformed; not sent.");
        co_return;
    }
    eng::Http* http = app().GetSystem<eng::Http>();
    if (!http) co_return;
    eng::HttpAwaiter wait(http->Get(*url));
    eng::HttpResponse response = co_await wait;
    // Only a 2xx answer counts: a tracker that answers 404 or 500 has not counted the view.
    if (!response.ok())
        TavoAds::Core::ConsoleLog("Attribution impression failed: " +
                                  eng::LogSafe(response.error.empty()
                                                   ? "HTTP " + std::to_string(response.status)
                                                   : response.error));
    else
        TavoAds::Core::ConsoleLog("Attribution impression sent.");
}

// closing_ is raised before the delay starts, so a second click cannot start another close and
// fire closedEvent twice.
void AdCore::CloseClick() {
    if (closing_ || !onEndCard) return;
    closing_ = true;
    if (onScreen) onScreen->SetActive(false);
    StartRoutine(CloseCardWithDelay(kCloseSeconds));
}

// The overlay panel stays up through the delay. Subscribers are told before Destroy, while the ad
// object still exists.
eng::Routine AdCore::CloseCardWithDelay(float seconds) {
    EnableBanner();
    ClosePanels();
    co_await eng::RealSeconds(seconds);
    if (OnAdPanel* panel = AdPanel()) panel->HidePanel();
    Fire(closedEvent);
    app().Destroy(&object());
}

// Only the first call counts, so subscribers hear of one rejection however many parts fail. An ad
// that was never shown skips the screen clean-up.
void AdCore::RejectAd() {
    if (rejected_) return;
    rejected_ = true;
    if (shown_ && !closing_) {
        // The ad was on screen: give the screen back before the manager hears of it.
        EnableBanner();
        ClosePanels();
        if (OnAdPanel* panel = AdPanel()) panel->HidePanel();
        if (onScreen) onScreen->SetActive(false);
    }
    Fire(rejectEvent, rewarded);
    app().Destroy(&object());
}

void AdCore::EnableBanner() {
    if (reopenBanner) Advertisements::ShowBanner();
}

// Remembers whether a banner was showing, so that EnableBanner does not bring up one that was not
// there before the ad.
void AdCore::DisableBanner() {
    reopenBanner = Advertisements::isBannerActive();
    if (reopenBanner) Advertisements::HideBanner();
}

// Takes insets from each edge, hence the negated right and top: 10, 20, 30, 40 give a minimum of
// (10, 40) and a maximum of (-30, -20).
void AdCore::SetRect(eng::RectTransform& rect, float left, float top, float right, float bottom) {
    rect.SetOffsetMin({left, bottom});
    rect.SetOffsetMax({-right, -top});
}

// Compares local positions and ignores depth, so both helpers need the same parent for a
// meaningful result. A missing helper gives 0.
float AdCore::HelperDistance(size_t a, size_t b) const {
    if (a >= sizeHelpers.size() || b >= sizeHelpers.size() || !sizeHelpers[a] || !sizeHelpers[b]) return 0;
    eng::Vec3 pa = sizeHelpers[a]->localPosition, pb = sizeHelpers[b]->localPosition;
    return std::hypot(pa.x - pb.x, pa.y - pb.y);
}

// Chooses the layout by height over width. 1080x2340 (2.17) gets a vertically centred 16:9 band,
// 1080x1920 (1.78) fills the screen, and 1000x1600 (1.6) keeps the authored layout.
void AdCore::ResizeByRatio(int screenWidth, int screenHeight) {
    if (!responsiveLayer || screenWidth <= 0 || screenHeight <= 0) return;
    float ratio = static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
    double r = ratio;
    eng::RectTransform& layer = *responsiveLayer;
    if (r >= 1.87) {
        layer.anchorMin = {0, 0.5f};
        layer.anchorMax = {1, 0.5f};
        SetRect(layer, 0, 0, 0, 0);
        float d = HelperDistance(0, 2);
        layer.sizeDelta = {layer.sizeDelta.x, d * kVideoRatio};
        if (gif) gif->sizeDelta = {d, d};
    } else if (r >= 1.74) {
        layer.anchorMin = {0, 0};
        layer.anchorMax = {1, 1};
        SetRect(layer, 0, 0, 0, 0);
        float d = HelperDistance(0, 2);
        if (gif) gif->sizeDelta = {d, d};
    } else if (ratio >= 1.5f || std::abs(r - 1.6) < 1e-6) {
        // The authored layout.
    } else {
        // Wider screens, such as 1536x2048 (1.33), use the full height and a centred column: a
        // helper distance of 2048 gives a width of 1152.
        layer.anchorMin = {0.5f, 0};
        layer.anchorMax = {0.5f, 1};
        SetRect(layer, 0, 0, 0, 0);
        float d = HelperDistance(1, 3);
        layer.sizeDelta = {d / kVideoRatio, layer.sizeDelta.y};
    }
}

}  // namespace TavoSdk::Ads
