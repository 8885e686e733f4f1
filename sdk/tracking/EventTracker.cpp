/*
 * Sends session, game and revenue events as JSON to two collection addresses. Initialize fills a
 * TrackerState record shared through the running app, then either starts the Init routine or
 * settles on offline mode at once. Init sends "AppStart", and the first reply to arrive decides
 * between online and offline. LogEvent and LogRevenueEvent drop their events until that decision
 * and while offline; nothing is queued. What passes goes through SendEvent or SendRevenue to Post,
 * which runs SendRequest as a routine on the single EventTracker component.
 */
#include "sdk/tracking/EventTracker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

#include "engine/core/App.h"
#include "engine/core/SingleInstance.h"
#include "engine/net/Http.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "sdk/core/SdkState.h"
#include "sdk/core/TavoCore.h"

namespace TavoSdk {
namespace {

// configApplied means that the mode has been decided, not that it is online; offlineMode says
// nothing until then. An empty sessionId means that no session is open, which PauseEvent relies
// on.
struct TrackerState {
    bool configApplied = false;
    TrackerUserDto trackerUser;
    std::string trackerPath;
    std::string sessionId;
    bool offlineMode = false;
    bool isPaused = false;
    bool trackerUserConfirmed = false;
    std::string eventUrl;
    std::string revenueUrl;
};

constexpr double kDefaultRequestSeconds = 10;
constexpr double kDefaultCountryWaitSeconds = 5;

// May return null, so callers check it. Code that waits must call it again afterwards instead of
// keeping the pointer.
TrackerState* TrackerNow() {
    return sdkstate::Record<TrackerState>();
}

// Trailing slashes are removed from the host, so a setting written with or without them gives the
// same address. Without a platform the result is the path alone.
std::string Endpoint(const eng::Platform* platform, const char* hostKey, const char* path) {
    std::string host = platform ? platform->settings.GetString(hostKey) : std::string();
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + path;
}

std::string CountryCode() {
    TavoCore* core = TavoCore::instance();
    return core ? core->GetCountryCode() : "ZZ";
}

struct AppIdentity {
    std::string version;
    std::string bundleId;
};

AppIdentity Identity() {
    eng::Platform* platform = sdkstate::PlatformOf();
    if (!platform) return {};
    return {platform->device.AppVersion(), platform->device.BundleId()};
}

// Prefers the app's clock, so event times follow it; the system time serves only when no app is
// running.
std::string NowText() {
    eng::App* app = sdkstate::RunningApp();
    return FormatEventTime(app ? app->clock.UtcSeconds() : static_cast<double>(std::time(nullptr)));
}

}  // namespace

std::string FormatEventTime(double utcSeconds) {
    // floor rounds towards the past for times before 1970 too: -0.5 becomes -1, where a plain cast
    // would give 0.
    std::time_t t = static_cast<std::time_t>(std::floor(utcSeconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Hours 0 and 12 both print as 12, and 15 prints as 03.
    int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, hour12, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string NewGuidText() {
    // Session ids must differ between runs and installs, so not the App's seeded generator.
    std::random_device device;
    std::mt19937_64 gen((static_cast<uint64_t>(device()) << 32) ^ device());
    uint64_t hi = gen(), lo = gen();
    // The low 16 bits of hi print as the third group, whose first digit becomes 4: 0xABCD turns
    // into 0x4BCD. On the next line the top two bits of lo become binary 10, so the fourth group
    // starts with 8, 9, a or b.
    hi = (hi & ~uint64_t{0xF000}) | 0x4000;                      // version 4
    lo = (lo & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);  // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating zero.
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

void EventTracker::ConsoleLog(const std::string& message) {
    eng::LogMessage("[EventTracker] " + message);
}

// Initialize looks the instance up straight after adding the component, so the claim must be made
// by then.
void EventTracker::Awake() {
    eng::SingleInstance<EventTracker>::Claim(*this);
}

bool EventTracker::ConfigApplied() {
    TrackerState* s = TrackerNow();
    return s && s->configApplied;
}

bool EventTracker::OfflineMode() {
    TrackerState* s = TrackerNow();
    return s && s->offlineMode;
}

std::string EventTracker::SessionId() {
    TrackerState* s = TrackerNow();
    return s ? s->sessionId : std::string();
}

// The session id and both addresses are set before the routine starts, because "AppStart" uses
// them.
void EventTracker::Initialize() {
    eng::App* app = sdkstate::RunningApp();
    if (!app) return;
    TrackerState& s = app->Service<TrackerState>();
    ConsoleLog("Initializing...");
    s.sessionId = NewGuidText();
    eng::Platform* platform = app->GetService<eng::Platform>();
    s.trackerPath = platform ? platform->paths.PersistentDir() : std::string();
    s.eventUrl = Endpoint(platform, "hosts.eventCollection", EVENT_PATH);
    s.revenueUrl = Endpoint(platform, "hosts.revenueCollection", REVENUE_PATH);
    FilesSetup();

    // An existing tracker is reused. A new one sits on an object kept across scene loads, so its
    // running requests do not end with a scene.
    if (!eng::SingleInstance<EventTracker>::Get()) {
        eng::SceneObject& holder = app->CreateObject("EventTracker");
        app->DontDestroyOnLoad(holder);
        holder.AddComponent<EventTracker>();
    }
    eng::Http* http = app->GetSystem<eng::Http>();
    EventTracker* tracker = eng::SingleInstance<EventTracker>::Get();
    // Without a reachable network or an active tracker no reply could ever decide the mode, so it
    // is settled here as offline.
    if (http && http->IsReachable() && tracker && tracker->object().activeInHierarchy()) {
        tracker->StartRoutine(tracker->Init());
    } else {
        s.offlineMode = true;
        s.configApplied = true;
        ConsoleLog("Offline mode.");
    }
}

// Resets the collection file to an empty bundle on each Initialize. A failure is only logged and
// start-up continues.
void EventTracker::FilesSetup() {
    TrackerState* s = TrackerNow();
    eng::Platform* platform = sdkstate::PlatformOf();
    if (!s || !platform) return;
    std::string path = platform->paths.PersistentPath(COLLECTION_FILE);
    if (path.empty() || !eng::WriteFileAtomic(path, EMPTY_BUNDLE))
        ConsoleLog(std::string("Could not write ") + COLLECTION_FILE);
}

void EventTracker::SetUserParams() {
    TrackerState* s = TrackerNow();
    if (!s) return;
    ConsoleLog("Setting Android User!");
    eng::Platform* platform = sdkstate::PlatformOf();
    s->trackerUser = TrackerUserDto{};
    s->trackerUser.IDFA = platform ? platform->device.UniqueId() : std::string();
    s->trackerUser.IDFV = "AndroidNoIDFV";
    s->trackerUser.UserEmail = "";
    s->trackerUser.Platform = "Android";
    // Set last, once the user record is complete, because Init waits for this flag.
    s->trackerUserConfirmed = true;
}

eng::Routine EventTracker::Init() {
    SetUserParams();
    co_await eng::Until([] {
        TrackerState* s = TrackerNow();
        return !s || s->trackerUserConfirmed;
    });
    // "AppStart" carries the country, so it waits for the boot's lookup: at most
    // COUNTRY_WAIT_SETTING and half the request's time limit, and the request then gets what is
    // left of that limit. The decision so comes no later than a lone request's would.
    eng::Http* http = app().GetSystem<eng::Http>();
    const double limit = http ? http->options().timeoutSeconds : kDefaultRequestSeconds;
    double most = kDefaultCountryWaitSeconds;
    if (eng::Platform* platform = sdkstate::PlatformOf())
        most = platform->settings.GetSeconds(COUNTRY_WAIT_SETTING, most, eng::SecondsRange{0, 600});
    // With a limit of 10 seconds and the default wait of 5, this stays 5; with a limit of 6 it
    // drops to 3.
    most = std::min(most, limit / 2);
    using SteadyClock = std::chrono::steady_clock;
    // A steady clock, so a change of the device's time neither stretches nor cuts the wait.
    const auto start = SteadyClock::now();
    auto waited = [start] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); };
    auto country = eng::Until([&waited, most] {
        TavoCore* core = TavoCore::instance();
        return !core || !core->LocationPending() || waited() >= most;
    });
    co_await country;
    if (TavoCore* core = TavoCore::instance(); core && core->LocationPending())
        ConsoleLog("The country lookup has not answered; AppStart goes without it.");
    // With a limit of 10 and 4 seconds waited, the request gets 6. If a late frame stretches the
    // wait to 5.2, it gets 5 instead of 4.8.
    SendEvent("AppStart", SessionId(), std::max(limit - waited(), limit / 2));
    PauseEvent();
    // SendRequest sets the flag for a failed request as well, so this wait ends either way.
    co_await eng::Until([] { return ConfigApplied(); });
}

namespace {
// The members both bodies share; their order on the wire is each record's own.
template <class Dto>
void FillCommon(Dto& body, const TrackerState& s, const AppIdentity& id, std::string time,
                std::string location) {
    body.AppVersion = id.version;
    body.BundleId = id.bundleId;
    body.EventTime = std::move(time);
    body.TrackerUserIDFA = s.trackerUser.IDFA;
    body.TrackerUserIDFV = s.trackerUser.IDFV;
    body.TrackerUserPlatform = s.trackerUser.Platform;
    body.Location = std::move(location);
}
}  // namespace

// The request needs an active component to run on; without one it is dropped silently.
void EventTracker::Post(const std::string& url, std::string bytes, double timeoutSeconds) {
    TrackerState* s = TrackerNow();
    if (EventTracker* tracker = s ? eng::SingleInstance<EventTracker>::Get() : nullptr;
        tracker && tracker->object().activeInHierarchy())
        tracker->StartRoutine(tracker->SendRequest(url, std::move(bytes), timeoutSeconds));
}

// Does not look at the mode, which lets Init send "AppStart" before it is decided. Other events
// should come through LogEvent, which does check. Only the logged name is cleaned; the body
// carries it as given.
void EventTracker::SendEvent(const std::string& name, const std::string& value, double timeoutSeconds) {
    TrackerState* s = TrackerNow();
    if (!s) return;
    ConsoleLog("Event: " + eng::LogSafe(name, 128));
    AWSEventDto body;
    FillCommon(body, *s, Identity(), NowText(), CountryCode());
    body.GameEventName = name;
    body.GameEventValue = value;
    Post(s->eventUrl, eng::ToJson(body), timeoutSeconds);
}

void EventTracker::SendRevenue(const std::string& networkName, const std::string& placement,
                               const std::string& revenue) {
    TrackerState* s = TrackerNow();
    if (!s) return;
    ConsoleLog("RevenueEvent: " + eng::LogSafe(networkName, 128));
    AWSRevenueEventDto body;
    FillCommon(body, *s, Identity(), NowText(), CountryCode());
    body.NetworkName = networkName;
    body.Placement = placement;
    body.Revenue = revenue;
    Post(s->revenueUrl, eng::ToJson(body));
}

// Takes its texts by value because the routine outlives the call that started it.
eng::Routine EventTracker::SendRequest(std::string url, std::string bytes, double timeoutSeconds) {
    eng::HttpResponse reply;
    if (eng::Http* http = app().GetSystem<eng::Http>()) {
        // Named locals, no temporaries in the co_await: GCC 12 destroys those twice.
        eng::HttpHeaders headers;
        headers.emplace_back("Content-Type", "application/json");
        eng::HttpHandle request = http->PostRaw(url, std::move(bytes), headers, {}, timeoutSeconds);
        eng::HttpAwaiter wait(request);
        reply = co_await wait;
    } else {
        reply.error = "no HTTP client";
    }
    // Fetched after the wait, since the record may have gone in the meantime.
    TrackerState* s = TrackerNow();
    if (!s) co_return;
    if (!reply.ok()) {
        ConsoleLog(eng::LogSafe(reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error));
        // Only the first outcome sets the mode. A later failure is logged but does not switch an
        // online session to offline.
        if (!s->configApplied) {
            s->offlineMode = true;
            s->configApplied = true;
            ConsoleLog("Offline mode.");
        }
    } else if (!s->configApplied) {
        s->offlineMode = false;
        s->configApplied = true;
        ConsoleLog("Online mode.");
    }
}

void EventTracker::LogEvent(const std::string& key, const std::string& value) {
    TrackerState* s = TrackerNow();
    if (!s || !s->configApplied || key.empty() || s->offlineMode) return;
    SendEvent(key, value);
}

// Without a value of its own, the event carries the current session id.
void EventTracker::LogEvent(const std::string& key) {
    LogEvent(key, SessionId());
}

void EventTracker::LogRevenueEvent(const std::string& networkName, const std::string& placement,
                                   const std::string& revenue) {
    TrackerState* s = TrackerNow();
    // All three texts are required: a revenue event with an empty network, placement or amount is
    // dropped.
    if (!s || !s->configApplied || networkName.empty() || placement.empty() || revenue.empty() ||
        s->offlineMode)
        return;
    SendRevenue(networkName, placement, revenue);
}

// Acts only when the pause flag and the session disagree: paused with a session open closes it,
// running without one opens a new one under a fresh id. Repeated calls in the same state do
// nothing, so focus and pause callbacks for one change produce a single event. The id changes even
// when LogEvent drops the event.
void EventTracker::PauseEvent() {
    TrackerState* s = TrackerNow();
    if (!s) return;
    if (s->isPaused && !s->sessionId.empty()) {
        // Sent before the id is cleared, so the event still names the session that ends.
        LogEvent("Session Paused", s->sessionId);
        s->sessionId.clear();
    } else if (!s->isPaused && s->sessionId.empty()) {
        s->sessionId = NewGuidText();
        LogEvent("Session Resumed", s->sessionId);
    }
}

// Losing focus counts as a pause, hence the inverted flag. Both callbacks write the same isPaused,
// so the latest one wins.
void EventTracker::OnApplicationFocus(bool hasFocus) {
    if (TrackerState* s = TrackerNow()) s->isPaused = !hasFocus;
    PauseEvent();
}

void EventTracker::OnApplicationPause(bool pauseStatus) {
    if (TrackerState* s = TrackerNow()) s->isPaused = pauseStatus;
    PauseEvent();
}

}  // namespace TavoSdk
