/*
 * Plays a remote-config backend from scripted fields. Dependency checks go through StartWorker to
 * a thread of their own, while fetches go through Queue to either the Dispatcher or a held list,
 * and both of those end in Finish. Finish moves the scripted values into the stored state and then
 * calls back. The mutex guards the config maps, the fetch info and the held fetches, but not the
 * script fields.
 */
#include "services/FakeRemoteConfig.h"

#include <string>

namespace svc {

FakeRemoteConfig::FakeRemoteConfig(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

// Destroying a std::thread that is still joinable terminates the process, so the worker is joined
// first.
FakeRemoteConfig::~FakeRemoteConfig() {
    JoinDependencyCheck();
}

void FakeRemoteConfig::JoinDependencyCheck() {
    // A continuation may itself get here on the worker thread, and a thread that joins itself
    // would throw or deadlock.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void FakeRemoteConfig::StartWorker(std::function<void(DependencyStatus)> continuation) {
    JoinDependencyCheck();
    // Copied on the calling thread, so the worker never reads the script field. A held check
    // therefore reports the status set at release time.
    DependencyStatus status = dependencyStatus;
    worker_ = std::thread([continuation = std::move(continuation), status] {
        if (continuation) continuation(status);
    });
}

void FakeRemoteConfig::CheckDependencies(std::function<void(DependencyStatus)> continuation) {
    calls.Record("CheckDependencies");
    if (holdDependencyCheck) {
        heldContinuation_ = std::move(continuation);
        return;
    }
    StartWorker(std::move(continuation));
}

void FakeRemoteConfig::ReleaseDependencyCheck() {
    if (!heldContinuation_) return;
    StartWorker(std::exchange(heldContinuation_, nullptr));
}

void FakeRemoteConfig::SetDefaults(ConfigMap defaults) {
    calls.Record("SetDefaults", {std::to_string(defaults.size())});
    std::lock_guard lock(mutex_);
    defaults_ = std::move(defaults);
}

void FakeRemoteConfig::Queue(PendingFetch fetch) {
    {
        std::lock_guard lock(mutex_);
        info_.lastFetchStatus = FetchStatus::Pending;
        if (holdFetches) {
            held_.push_back(std::move(fetch));
            return;
        }
    }
    // The posted closure can outlive this object; once `alive_` is gone the lock fails and the
    // fetch is dropped without a callback.
    std::weak_ptr<int> alive = alive_;
    dispatcher_.Post([this, alive, fetch = std::move(fetch)]() mutable {
        if (alive.lock()) Finish(fetch);
    });
}

void FakeRemoteConfig::Finish(PendingFetch& fetch) {
    // Only Failure faults the task. A scripted Pending still completes it, leaving lastFetchStatus
    // at Pending and the values untouched.
    TaskResult result = fetchOutcome == FetchStatus::Failure ? TaskResult::Faulted : TaskResult::Completed;
    bool activated = false;
    {
        std::lock_guard lock(mutex_);
        info_.lastFetchStatus = fetchOutcome;
        if (fetchOutcome == FetchStatus::Success) {
            fetched_ = serverValues;
            info_.fetchTimeUtc = fetchTimeUtc;
            // A plain Fetch stops at `fetched_`, so GetValue keeps answering from the earlier
            // active values or the defaults.
            if (fetch.activate) {
                active_ = fetched_;
                activated = true;
            }
        }
    }
    // Called after the mutex is released, because a callback that reads GetValue or Info would
    // otherwise lock it twice.
    if (fetch.done) fetch.done(result);
    if (fetch.doneActivate) fetch.doneActivate(result, activated);
}

void FakeRemoteConfig::Fetch(double cacheExpirationSeconds, std::function<void(TaskResult)> done) {
    calls.Record("Fetch", {std::to_string(cacheExpirationSeconds)});
    Queue({false, std::move(done), {}});
}

void FakeRemoteConfig::FetchAndActivate(std::function<void(TaskResult, bool activated)> done) {
    calls.Record("FetchAndActivate");
    Queue({true, {}, std::move(done)});
}

size_t FakeRemoteConfig::CompleteFetches() {
    std::vector<PendingFetch> fetches;
    {
        std::lock_guard lock(mutex_);
        // A fetch started by a callback lands in the emptied list and waits for the next call.
        fetches.swap(held_);
    }
    for (auto& f : fetches) Finish(f);
    return fetches.size();
}

size_t FakeRemoteConfig::HeldFetchCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

ConfigMap FakeRemoteConfig::Defaults() const {
    std::lock_guard lock(mutex_);
    return defaults_;
}

ConfigMap FakeRemoteConfig::Active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

FetchInfo FakeRemoteConfig::Info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

ConfigValue FakeRemoteConfig::GetValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // Activated values win over defaults, and a key in neither map gives a default-constructed
    // ConfigValue.
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::Remote};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::Default};
    return {};
}

}  // namespace svc
