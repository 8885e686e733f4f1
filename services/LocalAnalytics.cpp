/*
 * Turns each service call into one entry for a shared log, made of a service name, a call name and
 * a JSON object of arguments. The calls all go through one small helper, so the classes hold
 * little state of their own. Only the social service also has a completion to deliver, which it
 * posts to the Dispatcher instead of running it inside Init.
 */
#include "services/LocalAnalytics.h"

#include <string>

namespace svc {

namespace {
void Write(const std::shared_ptr<AnalyticsLog>& log, std::string_view service, std::string_view call,
           eng::Json args = eng::Json::object()) {
    // A null log makes the write a no-op, so the services work without one.
    if (log) log->Append(service, call, std::move(args));
}
}  // namespace

LocalMobileAnalytics::LocalMobileAnalytics(std::shared_ptr<AnalyticsLog> log, bool collectionEnabled)
    : log_(std::move(log)), enabled_(collectionEnabled) {}

void LocalMobileAnalytics::LogEvent(std::string_view name) {
    eng::Json args = {{"name", std::string(name)}};
    // The key is added only while collection is off, so a line without "collected" was logged
    // while it was on.
    if (!enabled_.load()) args["collected"] = false;
    Write(log_, "mobileAnalytics", "LogEvent", std::move(args));
}

void LocalMobileAnalytics::SetCollectionEnabled(bool enabled) {
    enabled_.store(enabled);
    Write(log_, "mobileAnalytics", "SetCollectionEnabled", {{"enabled", enabled}});
}

void LocalGameAnalytics::Initialize() {
    Write(log_, "gameAnalytics", "Initialize");
}

void LocalGameAnalytics::AddDesignEvent(std::string_view eventId) {
    Write(log_, "gameAnalytics", "AddDesignEvent", {{"eventId", std::string(eventId)}});
}

void LocalGameAnalytics::AddProgressionEvent(ProgressionStatus status, std::string_view progression) {
    Write(log_, "gameAnalytics", "AddProgressionEvent",
          {{"status", std::string(ToString(status))}, {"progression", std::string(progression)}});
}

void LocalAttribution::Start(const AttributionConfig& config) {
    Write(log_, "attribution", "Start",
          {{"appTokenSet", !config.appToken.empty()},
           {"environment", std::string(ToString(config.environment))},
           {"logLevel", std::string(ToString(config.logLevel))},
           {"sendInBackground", config.sendInBackground},
           {"eventBuffering", config.eventBuffering},
           {"launchDeferredDeeplink", config.launchDeferredDeeplink}});
}

void LocalAttribution::TrackEvent(const AttributionEvent& event) {
    eng::Json args = {{"token", event.token}};
    // Currency is written only along with a revenue; an event without revenue yields just its
    // token.
    if (event.revenue) {
        args["revenue"] = *event.revenue;
        args["currency"] = event.currency;
    }
    Write(log_, "attribution", "TrackEvent", std::move(args));
}

LocalSocialSdk::LocalSocialSdk(std::shared_ptr<AnalyticsLog> log, Dispatcher& dispatcher)
    : log_(std::move(log)), dispatcher_(dispatcher) {}

void LocalSocialSdk::Init(std::function<void()> onInitComplete,
                          std::function<void(bool isGameShown)> onHide) {
    Write(log_, "social", "Init");
    onHide_ = std::move(onHide);
    // The posted work holds a raw this, so it first checks this weak pointer. Once the service is
    // destroyed the lock fails and no member is touched.
    std::weak_ptr<int> alive = alive_;
    dispatcher_.Post([this, alive, done = std::move(onInitComplete)] {
        if (!alive.lock()) return;
        // Set before the callback runs, so that the callback already sees IsInitialized() as true.
        initialized_ = true;
        if (done) done();
    });
}

void LocalSocialSdk::ActivateApp() {
    // Called between Init and the posted completion, this still logs "initialized": false.
    Write(log_, "social", "ActivateApp", {{"initialized", initialized_}});
}

}  // namespace svc
