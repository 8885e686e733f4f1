#pragma once
// LocalRemoteConfig: the remote-config stand-in used by the real app. A fetch GETs the URL from
// the settings ("remoteConfig"), whose reply is a JSON object of key to value text; no URL, a
// transport error, an error status or a reply that is not such an object is a failed fetch (one
// warning line with the cause). Activated values are kept in a JSON file in the persistent
// folder, so a later run starts with what an earlier run activated.
// The dependency test reports the configured status (Available unless told otherwise).
// Threads: see RemoteConfigProvider. The Http and the Dispatcher must outlive the provider;
// once the provider is destroyed none of its notifications run.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/net/Http.h"
#include "services/Dispatcher.h"
#include "services/RemoteConfigProvider.h"

namespace svc {

struct LocalRemoteConfigOptions {
    std::string url;        ///< the settings' "remoteConfig" URL; empty: every fetch fails
    std::string storePath;  ///< file of the activated values; empty: nothing is kept on disk
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    double fetchAndActivateCacheSeconds = 12 * 3600;  ///< FetchAndActivate reuses younger fetches
    /// UTC seconds (fetch times, cache age); the system clock when empty. Called from any thread.
    std::function<double()> utcNow;
};

class LocalRemoteConfig final : public RemoteConfigProvider {
public:
    LocalRemoteConfig(eng::Http& http, Dispatcher& dispatcher, LocalRemoteConfigOptions options);
    /// Waits for the dependency-test continuation to end.
    ~LocalRemoteConfig() override;
    LocalRemoteConfig(const LocalRemoteConfig&) = delete;
    LocalRemoteConfig& operator=(const LocalRemoteConfig&) = delete;

    /// The store file inside the persistent folder: <folder>/remoteConfig.json.
    static std::string StorePathIn(const std::string& persistentFolder);

    void CheckDependencies(std::function<void(DependencyStatus)> continuation) override;
    void SetDefaults(ConfigMap defaults) override;
    void Fetch(double cacheExpirationSeconds, std::function<void(TaskResult)> done = {}) override;
    void FetchAndActivate(std::function<void(TaskResult, bool activated)> done = {}) override;
    FetchInfo Info() const override;
    ConfigValue GetValue(std::string_view key) const override;

private:
    struct State;
    eng::Http& http_;
    Dispatcher& dispatcher_;
    std::shared_ptr<State> state_;  // callbacks hold it weakly
    std::thread worker_;
};

}  // namespace svc
