/*
 * Keeps three maps of text values and moves remote ones through them: a reply fills the fetched
 * map, activation copies it over the active map and saves it, and reads look in the active map
 * before the defaults. All of this sits in a shared State guarded by one mutex. Network and
 * Dispatcher callbacks reach it through weak pointers, so a late reply finds nothing once the
 * provider is gone. The dependency test is separate and runs its continuation on the provider's
 * own thread.
 */
#include "services/LocalRemoteConfig.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"

namespace svc {

namespace {

constexpr const char* kTag = "[RemoteConfig] ";

double WallClockUtc() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Remote values are text; other JSON scalars keep their JSON spelling, nulls are dropped.
std::optional<ConfigMap> ValuesFromJson(const eng::Json& j) {
    if (!j.is_object()) return std::nullopt;
    ConfigMap values;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it->is_null()) continue;
        // Strings are taken raw because dump() would keep their quotes. {"a": "x", "b": 3, "c":
        // null} gives a = x and b = 3, with no c; a nested object or array is stored as its JSON
        // text.
        values[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
    }
    return values;
}

}  // namespace

// The options are set once in the constructor and only read afterwards; the mutex guards the maps,
// flag, status and time below.
struct LocalRemoteConfig::State {
    LocalRemoteConfigOptions options;
    mutable std::mutex mutex;
    ConfigMap defaults;
    ConfigMap active;
    ConfigMap fetched;
    bool fetchedNew = false;  // fetched holds values not yet activated
    FetchStatus status = FetchStatus::Pending;
    double lastSuccessUtc = 0;

    double Now() const { return options.utcNow ? options.utcNow() : WallClockUtc(); }

    // Runs from the constructor before any callback can hold the State, so it takes no lock.
    void Load() {
        const std::string& path = options.storePath;
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec)) return;
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto j = eng::ParseJson(text.str());
        std::optional<ConfigMap> values;
        if (j && j->is_object() && j->contains("values")) values = ValuesFromJson((*j)["values"]);
        if (!values) {
            eng::LogWarning(std::string(kTag) + "ignoring unreadable activated values in " + path);
            return;
        }
        active = std::move(*values);
        // Restoring the time lets the cache age span runs: with the default of 12 * 3600 = 43200
        // seconds, a restart one hour after the saved fetch still counts as cached. A missing or
        // non-numeric time leaves 0, which means never fetched.
        auto t = j->find("fetchTime");
        if (t != j->end() && t->is_number()) lastSuccessUtc = t->get<double>();
    }

    // Caller holds the mutex. Replaced whole, so a crash never leaves half a file.
    void Save() const {
        const std::string& path = options.storePath;
        if (path.empty()) return;
        eng::Json j = eng::Json::object();
        j["fetchTime"] = lastSuccessUtc;
        j["values"] = eng::Json::object();
        for (const auto& [k, v] : active) j["values"][k] = v;
        // Folder creation reports through ec instead of throwing. The dump below likewise replaces
        // invalid UTF-8, where the default handler would throw.
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        // Atomic and durable, through the temp-file naming that start-up clears after a kill.
        if (!eng::WriteFileAtomic(path, j.dump(2, ' ', false, eng::Json::error_handler_t::replace)))
            eng::LogWarning(std::string(kTag) + "cannot write " + path + "; activated values are not kept");
    }

    // Parses before taking the lock, so readers wait only while the result is stored. A failure
    // changes nothing but the status: values fetched earlier can still be activated, and the last
    // success time stays. A reply of {} is a success with no values.
    TaskResult OnReply(const eng::HttpResponse& r) {
        std::optional<ConfigMap> values;
        std::string cause;
        if (!r.ok()) {
            cause = r.error.empty() ? "no reply" : r.error;
        } else {
            auto j = eng::ParseJson(r.body);
            if (j) values = ValuesFromJson(*j);
            if (!values) cause = "the reply is not a JSON object";
        }
        std::lock_guard lock(mutex);
        if (!values) {
            status = FetchStatus::Failure;
            eng::LogWarning(std::string(kTag) + "fetch failed: " + cause);
            return TaskResult::Faulted;
        }
        fetched = std::move(*values);
        fetchedNew = true;
        lastSuccessUtc = Now();
        status = FetchStatus::Success;
        return TaskResult::Completed;
    }

    bool Activate() {
        std::lock_guard lock(mutex);
        if (!fetchedNew) return false;
        // The whole map is replaced, not merged, so a key absent from the latest reply falls back
        // to its default.
        active = fetched;
        fetchedNew = false;
        // The fetch time reaches the disk only here, together with the values it belongs to. A
        // fetch that was never activated therefore does not look fresh to the next run.
        Save();
        return true;
    }
};

LocalRemoteConfig::LocalRemoteConfig(eng::Http& http, Dispatcher& dispatcher,
                                     LocalRemoteConfigOptions options)
    : http_(http), dispatcher_(dispatcher), state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    // Load reads the store path, so the options must be in place first.
    state_->Load();
}

LocalRemoteConfig::~LocalRemoteConfig() {
    // Destroying a joinable std::thread ends the process. Joining here also keeps the members
    // alive while the continuation may still use them, so the provider must not be destroyed from
    // that continuation.
    if (worker_.joinable()) worker_.join();
}

std::string LocalRemoteConfig::StorePathIn(const std::string& persistentFolder) {
    return (std::filesystem::path(persistentFolder) / "remoteConfig.json").string();
}

void LocalRemoteConfig::CheckDependencies(std::function<void(DependencyStatus)> continuation) {
    // A finished thread stays joinable until joined, and assigning over it would terminate. A
    // second call thus waits for the earlier continuation to end; from inside that continuation
    // the wait would be on itself, so the call is refused.
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id()) {
            eng::LogError(std::string(kTag) + "CheckDependencies called from its own continuation; ignored");
            return;
        }
        worker_.join();
    }
    DependencyStatus status = state_->options.dependencyStatus;
    worker_ = std::thread([continuation = std::move(continuation), status] {
        if (!continuation) return;
        // An exception that left the thread function would terminate the process.
        try {
            continuation(status);
        } catch (const std::exception& e) {
            eng::LogError(std::string(kTag) + "dependency continuation threw: " + e.what());
        } catch (...) {
            eng::LogError(std::string(kTag) + "dependency continuation threw");
        }
    });
}

void LocalRemoteConfig::SetDefaults(ConfigMap defaults) {
    std::lock_guard lock(state_->mutex);
    state_->defaults = std::move(defaults);
}

void LocalRemoteConfig::Fetch(double cacheExpirationSeconds, std::function<void(TaskResult)> done) {
    std::weak_ptr<State> weak = state_;
    auto finish = [weak, done](TaskResult r) {
        if (weak.lock() && done) done(r);
    };
    bool cached = false;
    {
        std::lock_guard lock(state_->mutex);
        double now = state_->Now();
        // With an expiration of 3600 and a success 1000 seconds ago, 1000 < 3600 and no request is
        // made. An expiration of 0, or no success so far, rules the cache out.
        cached = cacheExpirationSeconds > 0 && state_->lastSuccessUtc > 0 &&
                 now - state_->lastSuccessUtc < cacheExpirationSeconds;
        state_->status = cached ? FetchStatus::Success : FetchStatus::Pending;
        if (!cached && state_->options.url.empty()) state_->status = FetchStatus::Failure;
    }
    if (cached) {
        dispatcher_.Post([finish] { finish(TaskResult::Completed); });
        return;
    }
    if (state_->options.url.empty()) {
        eng::LogWarning(std::string(kTag) + "fetch failed: no remoteConfig URL is set");
        dispatcher_.Post([finish] { finish(TaskResult::Faulted); });
        return;
    }
    http_.Get(state_->options.url, [weak, finish](const eng::HttpResponse& r) {
        auto s = weak.lock();
        if (!s) return;
        // OnReply has released the mutex by the time done runs, so done may call Info or GetValue
        // without deadlock.
        finish(s->OnReply(r));
    });
}

void LocalRemoteConfig::FetchAndActivate(std::function<void(TaskResult, bool activated)> done) {
    std::weak_ptr<State> weak = state_;
    Fetch(state_->options.fetchAndActivateCacheSeconds, [weak, done](TaskResult r) {
        auto s = weak.lock();
        if (!s) return;
        // A cached fetch also ends as Completed, so values fetched earlier but not yet activated
        // become active here. If there are none, done gets Completed with false.
        bool activated = r == TaskResult::Completed && s->Activate();
        if (done) done(r, activated);
    });
}

FetchInfo LocalRemoteConfig::Info() const {
    std::lock_guard lock(state_->mutex);
    return {state_->status, state_->lastSuccessUtc};
}

ConfigValue LocalRemoteConfig::GetValue(std::string_view key) const {
    std::lock_guard lock(state_->mutex);
    // An active value wins even when its text is empty. The text is copied under the lock, so a
    // later activation cannot change what the caller holds.
    if (auto it = state_->active.find(key); it != state_->active.end())
        return {it->second, ValueSource::Remote};
    if (auto it = state_->defaults.find(key); it != state_->defaults.end())
        return {it->second, ValueSource::Default};
    return {};
}

}  // namespace svc
