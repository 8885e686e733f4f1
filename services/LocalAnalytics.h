#pragma once
// Local stand-ins of the analytics-like outside services used by the real app. Each call that
// does something appends one line to the shared AnalyticsLog (analytics.jsonl in the persistent
// folder); queries (IsInitialized, CollectionEnabled) are not logged. Service names in the lines:
// "mobileAnalytics", "gameAnalytics", "attribution", "social".

#include <atomic>
#include <functional>
#include <memory>

#include "services/AnalyticsLog.h"
#include "services/Attribution.h"
#include "services/Dispatcher.h"
#include "services/GameAnalytics.h"
#include "services/MobileAnalytics.h"
#include "services/SocialSdk.h"

namespace svc {

/// Events logged while collection is off are written with "collected": false (the real service
/// drops them).
class LocalMobileAnalytics final : public MobileAnalytics {
public:
    explicit LocalMobileAnalytics(std::shared_ptr<AnalyticsLog> log, bool collectionEnabled = true);
    void LogEvent(std::string_view name) override;
    void SetCollectionEnabled(bool enabled) override;
    bool CollectionEnabled() const override { return enabled_.load(); }

private:
    std::shared_ptr<AnalyticsLog> log_;
    std::atomic<bool> enabled_;
};

class LocalGameAnalytics final : public GameAnalytics {
public:
    explicit LocalGameAnalytics(std::shared_ptr<AnalyticsLog> log) : log_(std::move(log)) {}
    void Initialize() override;
    void AddDesignEvent(std::string_view eventId) override;
    void AddProgressionEvent(ProgressionStatus status, std::string_view progression) override;

private:
    std::shared_ptr<AnalyticsLog> log_;
};

/// The app token is not written out; the line says whether one was given.
class LocalAttribution final : public Attribution {
public:
    explicit LocalAttribution(std::shared_ptr<AnalyticsLog> log) : log_(std::move(log)) {}
    void Start(const AttributionConfig& config) override;
    void TrackEvent(const AttributionEvent& event) override;

private:
    std::shared_ptr<AnalyticsLog> log_;
};

/// Initialises at the next frame (through the Dispatcher) and never hides the game.
class LocalSocialSdk final : public SocialSdk {
public:
    LocalSocialSdk(std::shared_ptr<AnalyticsLog> log, Dispatcher& dispatcher);
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHide) override;
    void ActivateApp() override;

private:
    std::shared_ptr<AnalyticsLog> log_;
    Dispatcher& dispatcher_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool initialized_ = false;
    std::function<void(bool)> onHide_;
};

}  // namespace svc
