/*
 * Gives the game its remote settings and sends its events to several services. InitializeServices
 * asks the provider for its dependencies; the callback sets the defaults, requests a fetch and
 * raises servicesReady, and FetchComplete later raises isRemoteDataReady. Until that second flag
 * is up the getters read the local RemoteData list, afterwards the provider, and the caller's
 * fallback covers missing or unusable values. Both flags belong to a state record of the running
 * app, and without the record they read as false. Completing a level also feeds attribution and
 * the count that triggers store reviews.
 */
#include "sdk/analytics/Analytics.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/platform/Platform.h"
#include "sdk/analytics/RemoteData.h"
#include "sdk/core/SdkState.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tracking/EventTracker.h"
#include "services/Attribution.h"
#include "services/GameAnalytics.h"
#include "services/MobileAnalytics.h"
#include "services/RemoteConfigProvider.h"
#include "services/SocialSdk.h"

namespace TavoSdk {
namespace {

// Written once by the provider's worker thread; shared with it so it outlives a late continuation.
struct SharedFlags {
    // Stored with release order after the defaults are set and read with acquire order in
    // servicesReady, so a thread that sees true also sees the setup done before it.
    std::atomic<bool> servicesReady{false};
};

struct AnalyticsState {
    std::shared_ptr<SharedFlags> shared = std::make_shared<SharedFlags>();
    // A plain bool, unlike the flag above, so FetchComplete has to run on the same thread as the
    // getters that read it.
    bool isRemoteDataReady = false;
};

using sdkstate::RunningApp;

AnalyticsState* AnalyticsNow() {
    return sdkstate::Record<AnalyticsState>();
}

template <class T>
T* ServiceOf() {
    return sdkstate::Service<T>();
}

std::string UtcText(double utcSeconds) {
    // Rounds down, not towards zero, so a time just before the epoch such as -0.5 becomes second
    // -1. gmtime_r fills the local tm and shares no static buffer.
    std::time_t t = static_cast<std::time_t>(std::floor(utcSeconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// Default-list value for a read before readiness; nullopt (logged) when there is none.
std::optional<std::string> DefaultFor(const std::string& key) {
    eng::App* app = RunningApp();
    std::shared_ptr<RemoteData> remote =
        app ? app->assets.Reload<RemoteData>(Analytics::REMOTE_PATH) : nullptr;
    if (remote) {
        // The list is searched in order, so the first of several elements with the same key wins.
        for (const RemoteElement& e : remote->remoteElements)
            if (e.key == key) {
                eng::LogMessage("Remote config not set up, using defaults. " + key + " -> " +
                                eng::LogSafe(e.value));
                return e.value;
            }
    }
    eng::LogMessage("No Defaults available.");
    return std::nullopt;
}

std::optional<svc::ConfigValue> RemoteFor(const std::string& key) {
    AnalyticsState* s = AnalyticsNow();
    // nullopt means "not ready, try the local defaults". Once ready, a value is returned even when
    // the provider has none, and the getters treat its empty text as not found, without going back
    // to the defaults.
    if (!s || !s->isRemoteDataReady) return std::nullopt;
    svc::ConfigValue value;
    if (auto* provider = ServiceOf<svc::RemoteConfigProvider>()) value = provider->GetValue(key);
    eng::LogMessage(key + " -> " + eng::LogSafe(value.String()));  // outside text: no line breaks or escapes
    return value;
}

void WarnUnparsable(const char* what, const std::string& key, const std::string& text, const char* type) {
    eng::LogWarning(std::string(what) + " \"" + key + "\" is not a valid " + type + ": \"" +
                    eng::LogSafe(text, 64) + "\"; using the fallback.");
}

bool CoreAlive() {
    return TavoCore::instance() != nullptr;
}

std::string TwoDigits(int n) {
    // Widened before the sign is changed, since negating the smallest int would overflow. The sign
    // stays outside the padding: 7 gives "07", -5 gives "-05" and 123 stays "123".
    std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : static_cast<long long>(n));
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return (n < 0 ? "-" : "") + digits;
}

void LevelEvent(int level, const char* suffix, svc::ProgressionStatus status) {
    // Names are laid out for two digits, so higher levels get no event of their own; the general
    // level events sent by the callers still go out.
    if (level > 99) return;
    std::string name = Analytics::LevelName(level);
    Analytics::LogAnalyticsEvent(name + suffix);
    // GameAnalytics takes the bare name with the status beside it, while the other two get one
    // joined text: level 7 started is "level_07" with Start here and "level_07_started" there.
    if (auto* ga = ServiceOf<svc::GameAnalytics>()) ga->AddProgressionEvent(status, name);
    EventTracker::LogEvent(name + suffix, "");
}

}  // namespace

// ---- en-US number text ----

using eng::TrimBlanks;

// Accepts blanks around the text, one sign and digits only. "1,000" is refused here, although
// ParseFloatEnUs takes it.
std::optional<int> ParseIntEnUs(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the next multiplication far inside long long, however
        // long the text is. The limit is one above the largest int so that "-2147483648" passes;
        // the check after the sign then refuses the positive 2147483648.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<float> ParseFloatEnUs(std::string_view text) {
    text = TrimBlanks(text);
    // The number is rebuilt without a plus sign or group commas, because std::from_chars accepts
    // neither. It also ignores the locale, so the result is the same on every device.
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    // Integer part: digits, with "," group separators between digits.
    size_t digits = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            ++digits;
        } else if (c == ',' && digits > 0 && i + 1 < text.size() && text[i + 1] >= '0' &&
                   text[i + 1] <= '9') {
            // Drops the comma only between two digits, and does not check the group size:
            // "1,234.5" becomes "1234.5" and "1,2" becomes "12".
            continue;
        } else {
            break;
        }
    }
    if (i < text.size() && text[i] == '.') {
        plain += '.';
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            plain += text[i];
            ++digits;
        }
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "-" and "." do
    // not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        size_t expDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits) plain += text[i];
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over makes the whole text invalid, so "1.5x" is not read as 1.5.
    if (i != text.size()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    // The limit is the largest float. "1e39" is a fine double but would not survive the cast, so
    // it counts as unparsable.
    if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38) return std::nullopt;
    return static_cast<float>(value);
}

// ---- remote settings ----

bool Analytics::servicesReady() {
    AnalyticsState* s = AnalyticsNow();
    return s && s->shared->servicesReady.load(std::memory_order_acquire);
}

bool Analytics::isRemoteDataReady() {
    AnalyticsState* s = AnalyticsNow();
    return s && s->isRemoteDataReady;
}

void Analytics::InitializeServices() {
    eng::App* app = RunningApp();
    if (!app) return;
    AnalyticsState& state = app->Service<AnalyticsState>();
    // The list is loaded here, on the calling thread, because the callback runs on a worker and
    // must not use the App's assets or services.
    std::shared_ptr<RemoteData> remote = app->assets.Load<RemoteData>(REMOTE_PATH);
    auto* provider = app->GetService<svc::RemoteConfigProvider>();
    if (!provider) {
        app->log.Error("Analytics: no remote-config provider; remote settings stay on their defaults.");
        // servicesReady stays false from here on, so LogAnalyticsEvent drops its events for this
        // app.
        return;
    }
    auto* mobile = app->GetService<svc::MobileAnalytics>();
    std::shared_ptr<SharedFlags> shared = state.shared;
    // The list and the flag are captured as shared pointers and live as long as the callback.
    // provider and mobile are plain pointers, so both services must outlive it.
    provider->CheckDependencies([provider, mobile, remote, shared](svc::DependencyStatus status) {
        if (status != svc::DependencyStatus::Available) {
            eng::LogError("Could not resolve all remote-config dependencies: " +
                          std::string(svc::ToString(status)));
            // Leaves servicesReady false, so a caller waiting for it needs a limit of its own; the
            // boot test expects 15 s.
            return;
        }
        eng::LogMessage("Remote-config dependency status: available");
        InitOrdered(*provider, mobile, remote);
        // Raised last, after the defaults are in and the fetch has been requested, so whoever sees
        // it can rely on both.
        shared->servicesReady.store(true, std::memory_order_release);
    });
}

// The defaults map, collection on and the first fetch; runs on the provider's worker thread, so
// it touches only what it is given (not the App's service table).
void Analytics::InitOrdered(svc::RemoteConfigProvider& provider, svc::MobileAnalytics* mobile,
                            const std::shared_ptr<RemoteData>& remote) {
    eng::LogMessage("Setting Defaults...");
    svc::ConfigMap defaults;
    if (remote && !remote->remoteElements.empty())
        for (const RemoteElement& e : remote->remoteElements) defaults.emplace(e.key, e.value);
    eng::LogMessage("Send Defaults...");
    // The defaults go in before the fetch is requested, so the provider has something to answer
    // with if the fetch fails.
    provider.SetDefaults(std::move(defaults));
    eng::LogMessage("Finished Defaults...");
    if (mobile) mobile->SetCollectionEnabled(true);
    FetchRemoteDataAsync(provider);
}

void Analytics::FetchRemoteDataAsync(svc::RemoteConfigProvider& provider) {
    eng::LogMessage("Fetching data...");
    provider.Fetch(0, [](svc::TaskResult result) { FetchComplete(result); });
}

void Analytics::FetchComplete(svc::TaskResult result) {
    // Looked up again instead of captured, because the app may have gone while the fetch ran; then
    // there is nothing to update.
    AnalyticsState* s = AnalyticsNow();
    auto* provider = ServiceOf<svc::RemoteConfigProvider>();
    if (!s || !provider) return;
    // The task result is only logged. Whether the data counts as ready is decided below by the
    // provider's lastFetchStatus.
    switch (result) {
        case svc::TaskResult::Canceled:
            eng::LogMessage("Fetch canceled.");
            break;
        case svc::TaskResult::Faulted:
            eng::LogMessage("Fetch encountered an error.");
            break;
        case svc::TaskResult::Completed:
            eng::LogMessage("Fetch completed successfully!");
            break;
    }
    svc::FetchInfo info = provider->Info();
    switch (info.lastFetchStatus) {
        case svc::FetchStatus::Pending:
            eng::LogMessage("Remote Data Latest fetch still pending");
            return;
        case svc::FetchStatus::Failure:
            eng::LogMessage("Remote Data failed.");
            return;
        case svc::FetchStatus::Success:
            break;
    }
    eng::LogMessage("Remote Data Loaded and Ready (last fetch time " + UtcText(info.fetchTimeUtc) + "). ");
    // From here on the getters ask the provider and no longer read the local list.
    s->isRemoteDataReady = true;
    provider->FetchAndActivate();
}

std::string Analytics::GetRemoteStringValue(const std::string& key, const std::string& notFound_return) {
    if (auto remote = RemoteFor(key)) return remote->String().empty() ? notFound_return : remote->String();
    return DefaultFor(key).value_or(notFound_return);
}

// The two sources are read differently: a remote value is true unless it is empty or "0", while a
// local default is true only when it is exactly "1". A text such as "yes" is therefore true from
// remote and false from the list.
bool Analytics::GetRemoteBoolValue(const std::string& key, bool notFound_return) {
    if (auto remote = RemoteFor(key))
        return remote->String().empty() ? notFound_return : remote->String() != "0";
    auto text = DefaultFor(key);
    return text ? *text == "1" : notFound_return;
}

int Analytics::GetRemoteIntValue(const std::string& key, int notFound_return) {
    if (auto remote = RemoteFor(key))
        return remote->String().empty() ? notFound_return : static_cast<int>(remote->Int64());
    auto text = DefaultFor(key);
    if (!text) return notFound_return;
    // A default that is present but not a whole number, such as "4.5", is logged and gives the
    // caller's fallback, not a rounded value.
    if (auto v = ParseIntEnUs(*text)) return *v;
    WarnUnparsable("Remote default", key, *text, "integer");
    return notFound_return;
}

float Analytics::GetRemoteFloatValue(const std::string& key, float notFound_return) {
    if (auto remote = RemoteFor(key)) {
        if (remote->String().empty()) return notFound_return;
        // Narrowing a double beyond the float range is undefined: such a value is not a float.
        double value = remote->Double();
        // The comparison is false for NaN as well as for infinities and values that are too large,
        // so all of them take the warning and the fallback.
        if (std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))
            return static_cast<float>(value);
        WarnUnparsable("Remote value", key, remote->String(), "number");
        return notFound_return;
    }
    auto text = DefaultFor(key);
    if (!text) return notFound_return;
    if (auto v = ParseFloatEnUs(*text)) return *v;
    WarnUnparsable("Remote default", key, *text, "number");
    return notFound_return;
}

// ---- events ----

std::string Analytics::LevelName(int level) {
    return "level_" + TwoDigits(level);
}

void Analytics::LogAnalyticsEvent(const std::string& _message) {
    if (!CoreAlive()) return;
    // Events that come before the services are ready are dropped, not queued, so they are never
    // sent later.
    if (servicesReady()) {
        if (auto* mobile = ServiceOf<svc::MobileAnalytics>()) mobile->LogEvent(_message);
        eng::LogMessage("Analytics event sent: " + eng::LogSafe(_message, 128));
    } else {
        eng::LogMessage("Analytics service not ready, event dropped: " + eng::LogSafe(_message, 128));
    }
}

void Analytics::LogEvent(const std::string& _message) {
    if (!CoreAlive()) return;
    LogAnalyticsEvent(_message);
    // The tracker and GameAnalytics get the event whether or not servicesReady is set; only the
    // mobile analytics call depends on it.
    EventTracker::LogEvent(_message, "");
    if (auto* ga = ServiceOf<svc::GameAnalytics>()) ga->AddDesignEvent(_message);
}

void Analytics::LogLevelStartWithIndex(int _level) {
    if (!CoreAlive()) return;
    // Each start sends a general event and then one for the level: level 7 gives "level_started"
    // and "level_07_started", level 120 only the first.
    LogLevelStarted();
    LevelEvent(_level, "_started", svc::ProgressionStatus::Start);
}

void Analytics::LogLevelFailedEventWithIndex(int _level) {
    if (!CoreAlive()) return;
    LogLevelFailed();
    LevelEvent(_level, "_failed", svc::ProgressionStatus::Fail);
}

void Analytics::LogLevelCompletedWithIndex(int _level) {
    if (!CoreAlive()) return;
    // This call also does the attribution event and the review count, so they happen for every
    // level number, including those above 99.
    LogLevelCompleted();
    LevelEvent(_level, "_completed", svc::ProgressionStatus::Complete);
}

void Analytics::LogLevelStarted() {
    // Checking here avoids the "event dropped" line that LogAnalyticsEvent would log; the tracker
    // gets the event either way.
    if (servicesReady()) LogAnalyticsEvent("level_started");
    EventTracker::LogEvent("level_started", "");
}

void Analytics::LogLevelFailed() {
    if (servicesReady()) LogAnalyticsEvent("level_failed");
    EventTracker::LogEvent("level_failed", "");
}

void Analytics::LogLevelCompleted() {
    if (servicesReady()) LogAnalyticsEvent("level_completed");
    EventTracker::LogEvent("level_completed", "");
    LogAttributionEvent("lvl_completed");
    CallReviewPopUp();
}

// Counts completed levels across launches and asks for a review at reviewStartLevel, then after
// every reviewLoopCount further levels. With 5 and 10, level 5 asks and stores loop 0, level 6
// stores 1, and level 15 reaches 10, asks and starts again at 0.
void Analytics::CallReviewPopUp() {
    TavoCore* core = TavoCore::instance();
    eng::Platform* platform = sdkstate::PlatformOf();
    if (!core || !platform) return;
    eng::PrefStore& prefs = platform->prefs;
    int total = prefs.GetInt(LEVELS_TOTAL, 0) + 1;
    if (total >= core->reviewStartLevel) {
        // The fallback of -1 makes the first stored loop value 0, so counting starts at the level
        // that made the first request.
        int loop = prefs.GetInt(LEVELS_LOOP, -1) + 1;
        if (total == core->reviewStartLevel) {
            core->RequestStoreReview();
        } else if (loop == core->reviewLoopCount) {
            core->RequestStoreReview();
            loop = 0;
        }
        prefs.SetInt(LEVELS_LOOP, loop);
    }
    prefs.SetInt(LEVELS_TOTAL, total);
    // Saved once after both counters are set, so they reach storage together.
    prefs.Save();
}

void Analytics::LogAttributionEvent(const std::string& key) {
    TavoCore* core = TavoCore::instance();
    if (!core) return;
    std::string token;
    // Keys are mapped to tokens by the configuration, and the first row with the key wins.
    for (const TavoAttributionEvent& row : core->GetConfigData().attributionEvents)
        if (row.Key == key) {
            token = row.Value;
            break;
        }
    svc::AttributionEvent event;
    event.token = token;
    if (auto* attribution = ServiceOf<svc::Attribution>()) attribution->TrackEvent(event);
}

void Analytics::LogAttributionEvent(TavoAttributionEnums key) {
    // The enumerator's own name is the lookup key, so renaming one also means changing the Key in
    // the configuration.
    LogAttributionEvent(std::string(eng::EnumToName(key)));
}

void Analytics::SocialInit() {
    auto* social = ServiceOf<svc::SocialSdk>();
    if (!social) return;
    // Init is for the first call only; an SDK that is already up is just activated again.
    if (social->IsInitialized())
        social->ActivateApp();
    else
        social->Init([] { InitCallBack(); }, [](bool isGameShown) { OnHideGame(isGameShown); });
}

void Analytics::InitCallBack() {
    auto* social = ServiceOf<svc::SocialSdk>();
    // Init can call back without having succeeded, so the state is checked again before
    // activating.
    if (social && social->IsInitialized())
        social->ActivateApp();
    else
        eng::LogMessage("Failed to Activate App");
}

void Analytics::OnHideGame(bool isGameShown) {
    // Hiding the game stops game time, and with it whatever counts in game time, such as the
    // loading text and the boot's 3 s remote limit. Showing it sets the scale to 1, not to an
    // earlier value.
    if (eng::App* app = RunningApp()) app->time.timeScale = isGameShown ? 1.0f : 0.0f;
}

}  // namespace TavoSdk
