#pragma once
// Scriptable fakes of the analytics-like services and the review service, for tests. Each
// records its calls (name and arguments as text) in `calls`; the asynchronous ones complete at
// the next Dispatcher drain, or when the test says so (hold…, Complete…), and can be told to fail.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/Attribution.h"
#include "services/CallLog.h"
#include "services/Dispatcher.h"
#include "services/GameAnalytics.h"
#include "services/MobileAnalytics.h"
#include "services/ReviewService.h"
#include "services/SocialSdk.h"

namespace svc {

/// Records every LogEvent; `Events()` holds those that arrived while collection was on.
class FakeMobileAnalytics final : public MobileAnalytics {
public:
    explicit FakeMobileAnalytics(bool collectionEnabled = true) : enabled_(collectionEnabled) {}
    void LogEvent(std::string_view name) override;
    void SetCollectionEnabled(bool enabled) override;
    bool CollectionEnabled() const override { return enabled_.load(); }
    std::vector<std::string> Events() const;

    CallLog calls;

private:
    std::atomic<bool> enabled_;
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

class FakeGameAnalytics final : public GameAnalytics {
public:
    void Initialize() override { calls.Record("Initialize"); }
    void AddDesignEvent(std::string_view eventId) override {
        calls.Record("AddDesignEvent", {std::string(eventId)});
    }
    void AddProgressionEvent(ProgressionStatus status, std::string_view progression) override {
        calls.Record("AddProgressionEvent", {std::string(ToString(status)), std::string(progression)});
    }
    CallLog calls;
};

class FakeAttribution final : public Attribution {
public:
    void Start(const AttributionConfig& config) override;
    void TrackEvent(const AttributionEvent& event) override;

    CallLog calls;
    std::optional<AttributionConfig> config;  ///< the last Start
    std::vector<AttributionEvent> events;
};

class FakeSocialSdk final : public SocialSdk {
public:
    explicit FakeSocialSdk(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

    // ---- script ----
    bool failInit = false;  ///< Init ends without initialising
    bool holdInit = false;  ///< Init waits for CompleteInit()

    /// End a held Init now (main thread).
    void CompleteInit();
    /// The platform covers (false) or uncovers (true) the game.
    void FireHide(bool isGameShown);
    /// Pretend an earlier Init already succeeded.
    void SetInitialized(bool initialized) { initialized_ = initialized; }

    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHide) override;
    void ActivateApp() override { calls.Record("ActivateApp"); }

    CallLog calls;

private:
    void Finish();
    Dispatcher& dispatcher_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool initialized_ = false;
    bool initPending_ = false;
    std::function<void()> onInit_;
    std::function<void(bool)> onHide_;
};

class FakeReviewService final : public ReviewService {
public:
    explicit FakeReviewService(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

    // ---- script ----
    ReviewError requestError = ReviewError::None;  ///< what RequestReviewFlow yields
    ReviewError launchError = ReviewError::None;   ///< what LaunchReviewFlow yields
    bool holdRequests = false;                     ///< requests wait for CompleteRequests()
    bool holdLaunches = false;                     ///< launches wait for CompleteLaunches()

    /// End held operations now, in order (main thread). Return how many ended.
    size_t CompleteRequests();
    size_t CompleteLaunches();

    Async<ReviewFlow> RequestReviewFlow() override;
    Async<ReviewError> LaunchReviewFlow(const ReviewInfo& info) override;

    CallLog calls;

private:
    Dispatcher& dispatcher_;
    std::vector<std::function<void()>> heldRequests_;
    std::vector<std::function<void()>> heldLaunches_;
    int next_ = 1;
};

}  // namespace svc
