#pragma once
// FakeRemoteConfig: a scriptable remote-config provider for tests. It records its calls, reports
// the scripted dependency status on its own worker thread (now, or when released), and ends
// fetches the scripted way (success with `serverValues`, failure or pending), on the main thread
// through the Dispatcher or when the test says so.
// Set the script before the calls it affects; read results on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "services/CallLog.h"
#include "services/Dispatcher.h"
#include "services/RemoteConfigProvider.h"

namespace svc {

class FakeRemoteConfig final : public RemoteConfigProvider {
public:
    explicit FakeRemoteConfig(Dispatcher& dispatcher);
    ~FakeRemoteConfig() override;
    FakeRemoteConfig(const FakeRemoteConfig&) = delete;
    FakeRemoteConfig& operator=(const FakeRemoteConfig&) = delete;

    // ---- script ----
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    bool holdDependencyCheck = false;  ///< the continuation waits for ReleaseDependencyCheck()
    FetchStatus fetchOutcome = FetchStatus::Success;
    bool holdFetches = false;  ///< fetches wait for CompleteFetches()
    ConfigMap serverValues;    ///< what a successful fetch brings
    double fetchTimeUtc = 1700000000;

    /// Run the held dependency continuation on the worker thread.
    void ReleaseDependencyCheck();
    /// Wait until the dependency continuation has ended.
    void JoinDependencyCheck();
    /// End the held fetches now, in order (main thread). Returns how many ended.
    size_t CompleteFetches();
    size_t HeldFetchCount() const;

    CallLog calls;
    ConfigMap Defaults() const;
    ConfigMap Active() const;

    void CheckDependencies(std::function<void(DependencyStatus)> continuation) override;
    void SetDefaults(ConfigMap defaults) override;
    void Fetch(double cacheExpirationSeconds, std::function<void(TaskResult)> done = {}) override;
    void FetchAndActivate(std::function<void(TaskResult, bool activated)> done = {}) override;
    FetchInfo Info() const override;
    ConfigValue GetValue(std::string_view key) const override;

private:
    struct PendingFetch {
        bool activate = false;
        std::function<void(TaskResult)> done;
        std::function<void(TaskResult, bool)> doneActivate;
    };
    void Queue(PendingFetch fetch);
    void Finish(PendingFetch& fetch);
    void StartWorker(std::function<void(DependencyStatus)> continuation);

    Dispatcher& dispatcher_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    mutable std::mutex mutex_;
    ConfigMap defaults_;
    ConfigMap active_;
    ConfigMap fetched_;
    FetchInfo info_;
    std::vector<PendingFetch> held_;
    std::function<void(DependencyStatus)> heldContinuation_;
    std::thread worker_;
};

}  // namespace svc
