#pragma once
// RemoteConfigProvider: the remote-config service and the dependency test of the provider it
// comes from. Remote values are fetched, then activated; reads see the active values, else the
// defaults.
//
// Threads: CheckDependencies' continuation runs on a worker thread owned by the provider (joined
// when the provider is destroyed). SetDefaults and Fetch may be called from that continuation
// (any thread); their completions, like every other notification, arrive on the main thread.
// Info and GetValue may be called from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace svc {

/// Outcome of the dependency test.
enum class DependencyStatus { Available, Missing, Disabled, UpdateRequired, Failed };
std::string_view ToString(DependencyStatus s);

/// Status of the most recent fetch.
enum class FetchStatus { Success, Failure, Pending };
std::string_view ToString(FetchStatus s);

/// How an asynchronous operation ended.
enum class TaskResult { Completed, Faulted, Canceled };
std::string_view ToString(TaskResult r);

struct FetchInfo {
    FetchStatus lastFetchStatus = FetchStatus::Pending;  ///< Pending until a fetch of this run ends
    double fetchTimeUtc = 0;  ///< UTC seconds of the last successful fetch (any run); 0 = never
};

enum class ValueSource { Static, Default, Remote };

/// One value as the service holds it. Static (no remote, no default value) reads as empty / 0.
struct ConfigValue {
    std::string text;
    ValueSource source = ValueSource::Static;

    const std::string& String() const { return text; }
    /// Decimal integer (surrounding blanks allowed); a whole number written as a decimal ("3.0")
    /// also counts; anything else reads 0.
    int64_t Int64() const;
    /// Number with "." as decimal point in any locale; anything else reads 0.
    double Double() const;
};

using ConfigMap = std::map<std::string, std::string, std::less<>>;

class RemoteConfigProvider {
public:
    virtual ~RemoteConfigProvider() = default;

    /// Begin the dependency test; `continuation` runs once with its status on the provider's
    /// worker thread (not marshalled to the main thread).
    virtual void CheckDependencies(std::function<void(DependencyStatus)> continuation) = 0;
    /// Replace the default values (used for keys that have no active remote value).
    virtual void SetDefaults(ConfigMap defaults) = 0;
    /// Fetch remote values without activating them. A successful fetch younger than
    /// `cacheExpirationSeconds` is reused instead (0: always ask the service). `done` runs on
    /// the main thread; Info() then tells success, failure or pending.
    virtual void Fetch(double cacheExpirationSeconds, std::function<void(TaskResult)> done = {}) = 0;
    /// Fetch (with the provider's usual cache expiration) and activate what was fetched. `done`
    /// runs on the main thread with whether new values were activated.
    virtual void FetchAndActivate(std::function<void(TaskResult, bool activated)> done = {}) = 0;
    virtual FetchInfo Info() const = 0;
    /// The active value of `key`, else its default, else an empty Static value.
    virtual ConfigValue GetValue(std::string_view key) const = 0;
};

}  // namespace svc
