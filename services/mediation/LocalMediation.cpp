/*
 * Acts as an ad network inside the game: it answers load, show and banner requests with timed
 * results and draws its own test ads from JSON scene trees. A request changes a slot or a banner
 * flag at once and queues its result with After; BeginFrame runs that queue and then advances the
 * ad on screen. A full-screen ad goes from Load to Show to CloseAd, and showing it empties its
 * slot, so the next show needs a new load. Both slots share showing_, which allows one full-screen
 * ad at a time.
 */
#include "services/mediation/LocalMediation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace svc {
namespace {

// Draw orders: the banner sits under the game's own overlays' top; full-screen ads above all.
constexpr int kBannerOrder = 30000;
// The debugger opens one above this, at 32001, so that it can be read over an ad.
constexpr int kAdOrder = 32000;

using eng::Json;

// Anchors are fractions of the parent; pos and size are offsets from them. Anchors {0, 1} to {1,
// 1} with size {-48, 600} give a block along the parent's top, 48 units narrower than the parent
// and 600 high.
Json Rect(std::array<float, 2> anchorMin, std::array<float, 2> anchorMax, std::array<float, 2> pos,
          std::array<float, 2> size, std::array<float, 2> pivot = {0.5f, 0.5f}) {
    return Json{{"anchorMin", anchorMin},
                {"anchorMax", anchorMax},
                {"pivot", pivot},
                {"anchoredPosition", pos},
                {"sizeDelta", size}};
}
// Anchors at opposite corners with no size offset make the node match its parent.
Json Fill() {
    return Rect({0, 0}, {1, 1}, {0, 0}, {0, 0});
}
Json Node(const std::string& name, Json rect, Json components, Json children = Json::array()) {
    return Json{{"name", name},
                {"rect", std::move(rect)},
                {"components", std::move(components)},
                {"children", std::move(children)}};
}
Json ImageC(const std::string& color, bool raycast = true) {
    return Json{{"type", "Image"}, {"color", color}, {"raycastTarget", raycast}};
}
// Rounded corners from the shared 9-slice picture; without it the image is a plain rectangle.
Json RoundC(const std::string& color, bool raycast = true) {
    Json j = ImageC(color, raycast);
    j["sprite"] = "pictures/ui/rounded.png#40,40,40,40";
    j["imageType"] = "Sliced";
    return j;
}
Json TextC(const std::string& text, float size, const std::string& color,
           const std::string& align = "MiddleCenter") {
    return Json{{"type", "Text"},     {"text", text},   {"fontSize", size},
                {"alignment", align}, {"color", color}, {"raycastTarget", false}};
}
Json ShadowC(float alpha, float dy) {
    return Json{{"type", "Shadow"}, {"effectColor", {0, 0, 0, alpha}}, {"effectDistance", {0, dy}}};
}
// Each view gets a canvas of its own, so order alone decides how the banner, the ad and the
// debugger stack.
Json CanvasRoot(const std::string& name, int order, Json children) {
    return Json{{"name", name},
                {"rect", Json::object()},
                {"components",
                 Json::array({Json{{"type", "Canvas"}, {"sortingOrder", order}, {"ignoreInsets", true}}})},
                {"children", std::move(children)}};
}

// Reads one number and keeps it usable: a finite value outside lo..hi moves to the nearer limit,
// while NaN or an infinity takes the fallback. With limits 0 and 1, 1.5 becomes 1 and -0.2 becomes
// 0, each with a warning that names the key.
double Sane(const eng::Settings& s, const char* key, double fallback, double lo, double hi, eng::Log& log) {
    double v = s.GetDouble(std::string("services.mediation.") + key, fallback);
    // isfinite is needed because NaN compares false with both limits and would otherwise pass as
    // in range.
    if (!std::isfinite(v) || v < lo || v > hi) {
        double fixed = std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
        char buf[160];
        std::snprintf(buf, sizeof buf, "LocalMediation: services.mediation.%s = %g is out of range; using %g",
                      key, v, fixed);
        log.Warning(buf);
        return fixed;
    }
    return v;
}

}  // namespace

LocalMediationSettings LocalMediationSettings::From(const eng::Settings& s, eng::Log& log) {
    // Each field starts at its struct default and is passed as its own fallback, so the defaults
    // are kept in one place.
    LocalMediationSettings o;
    o.fillRate = Sane(s, "fillRate", o.fillRate, 0, 1, log);
    o.revenuePerImpression = Sane(s, "revenuePerImpression", o.revenuePerImpression, 0, 1000, log);
    constexpr eng::SecondsRange kLatency{0, 3600}, kShowing{0, 600};
    o.loadLatencySeconds =
        s.GetSeconds("services.mediation.loadLatencySeconds", o.loadLatencySeconds, kLatency);
    o.initDelaySeconds = s.GetSeconds("services.mediation.initDelaySeconds", o.initDelaySeconds, kLatency);
    o.rewardedSeconds = s.GetSeconds("services.mediation.rewardedSeconds", o.rewardedSeconds, kShowing);
    o.interstitialCloseSeconds =
        s.GetSeconds("services.mediation.interstitialCloseSeconds", o.interstitialCloseSeconds, kShowing);
    std::string state = s.GetString("services.mediation.consentDialogState", "applies");
    // A missing key reads as "applies" and gives no warning. In the else branch o simply keeps its
    // default state.
    if (auto parsed = ParseConsentDialogState(state)) {
        o.consentDialogState = *parsed;
    } else {
        // An unknown value asks for consent: the safe side for the player's data.
        log.Warning("LocalMediation: services.mediation.consentDialogState \"" + state +
                    "\" is not applies, does_not_apply or not_determined; using applies");
    }
    o.networkName = s.GetString("services.mediation.networkName", o.networkName);
    return o;
}

LocalMediation::LocalMediation(eng::App& app, LocalMediationSettings settings)
    : app_(app), settings_(std::move(settings)) {
    // The slots point at the signals inherited from MediationSdk, so Load, Show and CloseAd serve
    // both kinds of ad with the same code. These pointers, like the `this` held by timers, need
    // the object to stay at one address.
    inter_.events = &interstitial;
    reward_.rewarded = true;
    reward_.events = &rewarded;
}

LocalMediation::~LocalMediation() = default;

LocalMediation& LocalMediation::Install(eng::App& app) {
    LocalMediationSettings s;
    if (auto* p = app.GetService<eng::Platform>()) s = LocalMediationSettings::From(p->settings, app.log);
    // The settings are copied into the new object, so later edits to the Platform's settings do
    // not reach it.
    auto& sdk = app.AddSystem(std::make_unique<LocalMediation>(app, s));
    // The App owns the system; the service entry only exposes it by interface.
    app.SetService<MediationSdk>(std::shared_ptr<MediationSdk>(std::shared_ptr<void>(), &sdk));
    return sdk;
}

void LocalMediation::After(double seconds, std::function<void()> fn) {
    timers_.push_back({app_.time.unscaledTime + std::max(0.0, seconds), std::move(fn)});
}

AdInfo LocalMediation::Info(const std::string& unit, double revenue) const {
    AdInfo info;
    info.adUnitId = unit;
    info.networkName = settings_.networkName;
    info.revenue = revenue;
    return info;
}

void LocalMediation::BeginFrame() {
    // Due timers in the order they fall due; timers added meanwhile wait for the next frame.
    double now = app_.time.unscaledTime;
    // Due timers leave timers_ before the first one runs, because a callback may call After and
    // grow timers_, which would invalidate an iteration over it.
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->at <= now) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    // Timers with equal times keep the order in which they were added, which a plain sort would
    // not promise.
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.at < b.at; });
    for (auto& t : due) t.fn();
    // Needed even when no timer was due, as the countdown follows the clock. It also picks up an
    // ad that a callback above has just shown or closed.
    UpdateAdView();
}

void LocalMediation::InitializeSdk() {
    if (initStarted_) return;  // one-shot, as the network's own start
    initStarted_ = true;
    After(settings_.initDelaySeconds, [this] {
        // Set before the signal, so that handlers find IsInitialized true.
        initialized_ = true;
        app_.log.Message("LocalMediation: initialised, consent dialog " +
                         std::string(ToString(settings_.consentDialogState)));
        initialized.Fire(SdkConfiguration{settings_.consentDialogState});
    });
}

void LocalMediation::Load(Slot& slot, const std::string& unit) {
    // A request dropped here queues no notification, so a caller that may already hold an ad must
    // check readiness and not wait for `loaded`.
    if (slot.loading || slot.ready) return;  // one ad per unit, as the real network keeps it
    slot.loading = true;
    slot.unit = unit;
    // The outcome is drawn now and carried to the timer. With a fillRate of 0.7, a draw of 0.65
    // fills and 0.7 does not. The next line makes a rate of 1 fill whatever was drawn.
    bool fills = app_.random.Value() < settings_.fillRate;
    if (settings_.fillRate >= 1) fills = true;
    // The slot may be captured by reference because it and the timer queue are members of the same
    // object.
    After(settings_.loadLatencySeconds, [this, &slot, unit, fills] {
        // The flags change before the signal fires, so a loadFailed handler can call Load again at
        // once and a loaded handler can call Show.
        slot.loading = false;
        if (fills) {
            slot.ready = true;
            slot.events->loaded.Fire(Info(unit));
        } else {
            AdInfo info = Info(unit);
            info.errorCode = 204;
            info.errorMessage = "No fill";
            slot.events->loadFailed.Fire(info);
        }
    });
}

void LocalMediation::Show(Slot& slot, const std::string& unit) {
    // A refused show leaves slot.ready as it was, so an ad held back by another one on screen can
    // be shown later without a new load.
    if (!slot.ready || showing_) {
        AdInfo info = Info(unit);
        info.errorCode = -23;
        info.errorMessage = showing_ ? "Another ad is on screen" : "Ad not ready";
        // The refusal is told on a later frame, so the caller's handler does not run inside its
        // own Show call. info was built above, so its message describes the moment of the call.
        After(0, [&slot, info] { slot.events->displayFailed.Fire(info); });
        return;
    }
    // Emptied as the ad opens, which lets the next one load while this one plays.
    slot.ready = false;
    // The state from here to closeShown_ must be reset before BuildAdView, which ends in
    // UpdateAdView and reads it.
    showing_ = &slot;
    shownAt_ = app_.time.unscaledTime;
    rewardGranted_ = false;
    closeShown_ = false;
    BuildAdView(slot.rewarded);
    After(0, [this, &slot, unit] {
        slot.events->displayed.Fire(Info(unit));
        slot.events->revenuePaid.Fire(Info(unit, settings_.revenuePerImpression));
    });
}

bool LocalMediation::IsShowingAd() const {
    return showing_ != nullptr;
}

// Ends the ad at once, played out or not. A rewarded ad closed before its time sends hidden
// without receivedReward, which is how a listener can tell a skip.
void LocalMediation::CloseAd() {
    if (!showing_) return;
    Slot& slot = *showing_;
    // Cleared before hidden fires, so a handler may call Show for the next ad without being
    // refused.
    showing_ = nullptr;
    if (auto* v = adView_.get()) app_.Destroy(v);
    adView_.reset();
    slot.events->hidden.Fire(Info(slot.unit));
}

void LocalMediation::UpdateAdView() {
    if (!showing_) return;
    // Taken from the clock and not added up frame by frame, so uneven frames cause no drift.
    double elapsed = app_.time.unscaledTime - shownAt_;
    double total = showing_->rewarded ? settings_.rewardedSeconds : settings_.interstitialCloseSeconds;
    double left = std::max(0.0, total - elapsed);
    if (auto* t = countdown_.get()) {
        // Rounded up so that 0 does not appear while time remains. With rewardedSeconds at 5 and
        // 3.2 s elapsed, left is 1.8: the text says "Reward in 2 s" and the bar stands at 1 - 1.8
        // / 5 = 0.64.
        int secs = static_cast<int>(std::ceil(left));
        if (showing_->rewarded)
            t->text = left > 0 ? "Reward in " + std::to_string(secs) + " s" : "Reward earned!";
        else
            t->text = left > 0 ? std::to_string(secs) : "";
    }
    // A total of 0 would divide by zero, so such an ad counts as fully played.
    if (auto* p = progress_.get()) p->fillAmount = total > 0 ? static_cast<float>(1.0 - left / total) : 1.0f;
    if (showing_->rewarded && left <= 0 && !rewardGranted_) {
        // Set before the signal, so the reward is paid once per show although this method keeps
        // running each frame until the ad is closed.
        rewardGranted_ = true;
        if (auto* l = closeLabel_.get()) l->text = "Close";
        showing_->events->receivedReward.Fire(Info(showing_->unit));
    }
    if (!showing_) return;  // a handler may have closed it
    // A rewarded ad offers its button from the first update, labelled "Skip" until the reward is
    // earned; an interstitial holds it back until the countdown ends. closeShown_ limits the
    // activation to once per show.
    if (!closeShown_ && (showing_->rewarded || left <= 0)) {
        closeShown_ = true;
        if (auto* c = closeButton_.get()) c->SetActive(true);
    }
}

// Describes the whole ad as JSON, instantiates it, then looks up by path the nodes that change or
// can be pressed. A node renamed in the tree must be renamed in the lookups too, since a failed
// lookup is skipped without a message.
void LocalMediation::BuildAdView(bool isRewarded) {
    const std::string accent = isRewarded ? "#3BD16F" : "#FF9F1C";
    Json card = Node(
        "Card", Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {880, 1180}),
        Json::array({RoundC("#FFFFFF"), ShadowC(0.45f, -14)}),
        Json::array({
            Node("Hero", Rect({0, 1}, {1, 1}, {0, -24}, {-48, 600}, {0.5f, 1}),
                 Json::array({RoundC(accent, false)}),
                 Json::array({Node("Title", Fill(), Json::array({TextC("Test ad", 150, "#FFFFFF")})),
                              Node("Tag", Rect({0, 0}, {1, 0}, {0, 60}, {0, 70}, {0.5f, 0}),
                                   Json::array({TextC(isRewarded ? "REWARDED VIDEO" : "INTERSTITIAL", 44,
                                                      "#FFFFFFCC")}))})),
            Node("Network", Rect({0, 1}, {1, 1}, {0, -680}, {-80, 80}, {0.5f, 1}),
                 Json::array({TextC(settings_.networkName, 56, "#1B2340")})),
            Node("Info", Rect({0, 1}, {1, 1}, {0, -780}, {-120, 120}, {0.5f, 1}),
                 Json::array(
                     {TextC("This is a local test ad. Nothing is installed and no money changes hands.", 38,
                            "#6B7390")})),
            Node("Install", Rect({0.5f, 0}, {0.5f, 0}, {0, 70}, {560, 150}, {0.5f, 0}),
                 Json::array({RoundC(accent), ShadowC(0.3f, -8), Json{{"type", "Button"}}}),
                 Json::array({Node("Label", Fill(), Json::array({TextC("Learn more", 64, "#FFFFFF")}))})),
        }));
    // The countdown and the close button share the top right corner. In an interstitial both are
    // 110 x 110 at -70, so the button takes the place of the countdown, whose text is empty by
    // then. In a rewarded ad both are visible together, so the button sits at -180: 70 for the
    // margin, 90 for the countdown and a gap of 20.
    Json children = Json::array({
        Node("Backdrop", Fill(), Json::array({ImageC("#141A30F2")})),
        card,
        Node("Countdown",
             Rect({1, 1}, {1, 1}, {-70, -70},
                  isRewarded ? std::array<float, 2>{420, 90} : std::array<float, 2>{110, 110}, {1, 1}),
             Json::array({RoundC("#00000066", false)}),
             Json::array({Node("Text", Fill(), Json::array({TextC("", 52, "#FFFFFF")}))})),
        Node("Close",
             Rect({1, 1}, {1, 1}, {-70, isRewarded ? -180.0f : -70.0f}, {isRewarded ? 220.0f : 110.0f, 110},
                  {1, 1}),
             Json::array({RoundC("#FFFFFF"), ShadowC(0.35f, -6), Json{{"type", "Button"}}}),
             Json::array(
                 {Node("Label", Fill(), Json::array({TextC(isRewarded ? "Skip" : "X", 52, "#1B2340")}))})),
    });
    if (isRewarded)
        children.push_back(Node("Progress", Rect({0, 0}, {1, 0}, {0, 0}, {0, 24}, {0.5f, 0}),
                                Json::array({ImageC("#FFFFFF33", false)}),
                                Json::array({Node("Fill", Fill(),
                                                  Json::array({Json{{"type", "Image"},
                                                                    {"color", accent},
                                                                    {"raycastTarget", false},
                                                                    {"imageType", "Filled"},
                                                                    {"fillMethod", "Horizontal"},
                                                                    {"fillAmount", 0}}}))})));
    eng::SceneObject* view = app_.InstantiateJson(
        CanvasRoot(isRewarded ? "Test Rewarded Ad" : "Test Interstitial Ad", kAdOrder, children), nullptr,
        "LocalMediation ad view");
    if (!view) return;
    // The game may change scenes while the ad is open, and the view has to survive that.
    app_.DontDestroyOnLoad(*view);
    adView_ = view;
    auto find = [&](const char* path) -> eng::SceneObject* {
        eng::Transform* t = view->transform().Find(path);
        return t ? &t->object() : nullptr;
    };
    if (auto* o = find("Countdown/Text")) countdown_ = o->GetComponent<eng::Text>();
    if (auto* o = find("Progress/Fill")) progress_ = o->GetComponent<eng::Image>();
    if (auto* o = find("Close")) {
        closeButton_ = o;
        // Hidden until UpdateAdView activates it; for a rewarded ad the call at the end of this
        // method already does.
        o->SetActive(false);
        if (auto* b = o->GetComponent<eng::Button>()) {
            // The view belongs to the scene and can outlast this object. alive_ is a member, so
            // the weak pointer expires with the object and a later press does nothing instead of
            // using a dead `this`.
            std::weak_ptr<int> alive = alive_;
            b->onClick.AddListener([this, alive] {
                if (!alive.expired()) CloseAd();
            });
        }
    }
    if (auto* o = find("Close/Label")) closeLabel_ = o->GetComponent<eng::Text>();
    if (auto* o = find("Card/Install")) {
        if (auto* b = o->GetComponent<eng::Button>()) {
            std::weak_ptr<int> alive = alive_;
            b->onClick.AddListener([this, alive] {
                // The press is only reported: the ad stays open and its countdown goes on.
                if (!alive.expired() && showing_) showing_->events->clicked.Fire(Info(showing_->unit));
            });
        }
    }
    // Fills in the countdown now, so that it is not empty until the next BeginFrame.
    UpdateAdView();
}

void LocalMediation::CreateBanner(const std::string& adUnitId, BannerPosition) {
    bannerUnit_ = adUnitId;
    bannerCreated_ = true;
    After(settings_.loadLatencySeconds, [this, adUnitId] {
        banner.loaded.Fire(Info(adUnitId));
        // Serves a show requested before the banner was created. If ShowBanner came after
        // CreateBanner it has already built the view, and BuildBanner returns at once.
        if (bannerVisible_) BuildBanner();
    });
}

void LocalMediation::SetBannerBackgroundColor(const std::string&, eng::Color color) {
    // Kept for BuildBanner, so a colour set before the banner exists is not lost; a strip already
    // built is recoloured in place.
    bannerColor_ = color;
    if (auto* b = banner_.get())
        if (auto* img = b->transform().Find("Strip")
                            ? b->transform().Find("Strip")->object().GetComponent<eng::Image>()
                            : nullptr)
            img->color = color;
}

void LocalMediation::ShowBanner(const std::string& adUnitId) {
    // Remembered even when the check below returns, so that the timer of a later CreateBanner can
    // build the banner.
    bannerVisible_ = true;
    // A banner that was never created (no consent) shows nothing, as on the real network.
    if (!bannerCreated_ || adUnitId != bannerUnit_) return;
    // A hidden banner is reactivated and not rebuilt, so hiding and showing it again does not
    // queue another revenuePaid.
    if (auto* b = banner_.get()) {
        b->SetActive(true);
        return;
    }
    BuildBanner();
}

void LocalMediation::HideBanner(const std::string&) {
    bannerVisible_ = false;
    if (auto* b = banner_.get()) b->SetActive(false);
}

float LocalMediation::BannerHeight(const std::string& adUnitId, int width, int height) const {
    const eng::SceneObject* b = banner_.get();
    // HideBanner keeps the view and only deactivates it, so the active flag must be checked as
    // well as the reference.
    if (!b || !b->activeInHierarchy() || adUnitId != bannerUnit_) return 0;
    const eng::Transform* strip = b->transform().Find("Strip");
    if (!strip) return 0;
    eng::Rect r = eng::UiRectOf(*strip, width, height);
    // Adding r.y gives the strip's top edge and not just its thickness: y = 0 and height = 160
    // give 160.
    return std::max(0.0f, r.y + r.height);
}

void LocalMediation::BuildBanner() {
    if (banner_) return;
    char color[16];
    // Clamping keeps each channel to two hex digits, so the text is 9 characters long and fits the
    // buffer. A channel of 0.5 gives 127.5, which rounds to 128 and is written as 80.
    auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    std::snprintf(color, sizeof color, "#%02X%02X%02X%02X", byte(bannerColor_.r), byte(bannerColor_.g),
                  byte(bannerColor_.b), byte(bannerColor_.a));
    Json strip =
        Node("Strip", Rect({0, 0}, {1, 0}, {0, 0}, {0, 160}, {0.5f, 0}),
             Json::array({ImageC(color), ShadowC(0.18f, 6)}),
             Json::array({
                 Node("Badge", Rect({0, 0.5f}, {0, 0.5f}, {40, 0}, {96, 56}, {0, 0.5f}),
                      Json::array({RoundC("#FFB400", false)}),
                      Json::array({Node("Text", Fill(), Json::array({TextC("AD", 34, "#FFFFFF")}))})),
                 Node("Text", Rect({0, 0}, {1, 1}, {60, 0}, {-260, 0}),
                      Json::array({TextC("Test banner  \xC2\xB7  " + settings_.networkName, 42, "#1B2340")})),
             }));
    eng::SceneObject* view = app_.InstantiateJson(
        CanvasRoot("Test Banner", kBannerOrder, Json::array({strip})), nullptr, "LocalMediation banner");
    if (!view) return;
    app_.DontDestroyOnLoad(*view);
    banner_ = view;
    // Built now, so the payment names the unit this view was made for even if CreateBanner changes
    // bannerUnit_ before the timer runs.
    AdInfo paid = Info(bannerUnit_, settings_.revenuePerImpression);
    After(0, [this, paid] { banner.revenuePaid.Fire(paid); });
}

void LocalMediation::ShowMediationDebugger() {
    // A call while the panel is open closes it, so one debug key or button can toggle it.
    if (auto* d = debugger_.get()) {
        app_.Destroy(d);
        debugger_.reset();
        return;
    }
    // The text is a snapshot taken on opening. To see later changes, close the panel and open it
    // again.
    char lines[512];
    // The key itself is not printed, only whether one is set. snprintf cuts the text at 511
    // characters if a longer one is ever put together here.
    std::snprintf(lines, sizeof lines,
                  "SDK key: %s\nInitialised: %s\nConsent: %s\nConsent dialog: %s\nFill rate: %.2f\n"
                  "Load latency: %.2f s\nInterstitial: %s\nRewarded: %s\nBanner: %s",
                  sdkKey_.empty() ? "(none)" : "set", initialized_ ? "yes" : "no", consent_ ? "yes" : "no",
                  std::string(ToString(settings_.consentDialogState)).c_str(), settings_.fillRate,
                  settings_.loadLatencySeconds,
                  inter_.ready ? "ready" : (inter_.loading ? "loading" : "empty"),
                  reward_.ready ? "ready" : (reward_.loading ? "loading" : "empty"),
                  bannerCreated_ ? (bannerVisible_ ? "shown" : "hidden") : "not created");
    Json panel =
        Node("Panel", Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 1000}),
             Json::array({RoundC("#1B2340F0"), ShadowC(0.4f, -10)}),
             Json::array({
                 Node("Title", Rect({0, 1}, {1, 1}, {0, -40}, {-80, 100}, {0.5f, 1}),
                      Json::array({TextC("Mediation debugger", 64, "#FFFFFF")})),
                 Node("Body", Rect({0, 0}, {1, 1}, {0, -40}, {-120, -300}),
                      Json::array({TextC(lines, 42, "#DDE3F5", "UpperLeft")})),
                 Node("Close", Rect({0.5f, 0}, {0.5f, 0}, {0, 50}, {400, 120}, {0.5f, 0}),
                      Json::array({RoundC("#FF9F1C"), Json{{"type", "Button"}}}),
                      Json::array({Node("Label", Fill(), Json::array({TextC("Close", 56, "#FFFFFF")}))})),
             }));
    eng::SceneObject* view =
        app_.InstantiateJson(CanvasRoot("Mediation Debugger", kAdOrder + 1, Json::array({panel})), nullptr,
                             "LocalMediation debugger");
    if (!view) return;
    app_.DontDestroyOnLoad(*view);
    debugger_ = view;
    if (eng::Transform* t = view->transform().Find("Panel/Close"))
        if (auto* b = t->object().GetComponent<eng::Button>()) {
            // The same guard as on the ad's buttons: once it has expired, debugger_ and app_ must
            // not be touched.
            std::weak_ptr<int> alive = alive_;
            b->onClick.AddListener([this, alive] {
                if (alive.expired()) return;
                if (auto* d = debugger_.get()) app_.Destroy(d);
                debugger_.reset();
            });
        }
}

}  // namespace svc
