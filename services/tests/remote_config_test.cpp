/*
 * Tests the local remote config against a real HTTP server on this machine and a store file in a
 * temporary folder. A test sets the server's reply, builds a provider and pumps app frames until
 * the fetch callback arrives. Fetched values take effect once activated, and activated ones go to
 * the store file, where a provider built later finds them. The server's handler and the test share
 * the reply and the hit count under one mutex, and the test moves the clock itself, so cache ages
 * are exact. The last test covers number parsing alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/net/tests/TestServer.h"
#include "services/LocalRemoteConfig.h"
#include "services/tests/ServiceTestKit.h"

namespace {

using svc::ConfigValue;
using svc::FetchStatus;
using svc::LocalRemoteConfig;
using svc::TaskResult;
using svc::ValueSource;

constexpr double kConfigNow = 1714564800;  // 2024-05-01T12:00:00Z

// The mutex and the reply fields are declared before the server, so they are destroyed after it
// and the handler does not outlive what it uses. Providers are locals of the tests and go before
// env, whose network and dispatcher they refer to.
class LocalRemoteConfigTest : public ::testing::Test {
protected:
    // The handler runs on a server thread, so it takes the mutex for both the count and the reply.
    // The lock also keeps status and body from the same Reply call together.
    LocalRemoteConfigTest() {
        server->Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++hits;
            res.status = replyStatus;
            res.set_content(replyBody, "application/json");
        });
    }

    // An empty url selects the test server, so a test that wants no URL at all has to clear o.url
    // afterwards. The clock reads now at each call, which lets a test age the cache while a
    // provider is alive.
    svc::LocalRemoteConfigOptions Options(std::string url = "") {
        svc::LocalRemoteConfigOptions o;
        o.url = url.empty() ? server.Url("/config") : url;
        o.storePath = LocalRemoteConfig::StorePathIn(dir.str());
        o.utcNow = [this] { return now.load(); };
        return o;
    }
    std::unique_ptr<LocalRemoteConfig> Make(svc::LocalRemoteConfigOptions o) {
        return std::make_unique<LocalRemoteConfig>(env.http, env.dispatcher, std::move(o));
    }
    std::unique_ptr<LocalRemoteConfig> Make() { return Make(Options()); }

    void Reply(int status, std::string body) {
        std::lock_guard lock(mutex);
        replyStatus = status;
        replyBody = std::move(body);
    }
    int Hits() {
        std::lock_guard lock(mutex);
        return hits;
    }

    // Turns the asynchronous fetch into a plain call by pumping frames until the callback has set
    // the result. With no callback in time, the expectation fails and Canceled is returned, a
    // result no test here expects. The default cache of 0 asks the server.
    TaskResult FetchNow(svc::RemoteConfigProvider& rc, double cache = 0) {
        std::optional<TaskResult> result;
        rc.Fetch(cache, [&](TaskResult r) { result = r; });
        EXPECT_TRUE(env.PumpUntil([&] { return result.has_value(); }));
        return result.value_or(TaskResult::Canceled);
    }
    // Same waiting scheme as FetchNow; the bool tells whether new values became active.
    std::pair<TaskResult, bool> FetchAndActivateNow(svc::RemoteConfigProvider& rc) {
        std::optional<std::pair<TaskResult, bool>> result;
        rc.FetchAndActivate([&](TaskResult r, bool activated) { result = {r, activated}; });
        EXPECT_TRUE(env.PumpUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair{TaskResult::Canceled, false});
    }

    std::mutex mutex;
    int hits = 0;
    int replyStatus = 200;
    // Mixes text, a number, a bool and a null, so that conversion to text and the fallback for
    // null can both be checked.
    std::string replyBody = R"({"a": "2", "c": "3.5", "n": 7, "t": true, "z": null})";
    testpeer::Server server;
    svctest::ServiceApp env;
    eng::test::TempDir dir;
    // Atomic because the provider may read the clock on another thread than the test's; the
    // dependency test calls Fetch from a worker.
    std::atomic<double> now{kConfigNow};
};

// The continuation runs on a worker thread, sets defaults, starts a fetch and raises a flag as its
// last step. Code on the main thread that sees the flag may then rely on all of that.
TEST_F(LocalRemoteConfigTest, DependencyContinuationRunsOnTheWorkerAndPublishesLast) {
    for (auto status : {svc::DependencyStatus::Available, svc::DependencyStatus::Missing}) {
        SCOPED_TRACE(std::string(svc::ToString(status)));
        auto o = Options();
        o.dependencyStatus = status;
        auto rc = Make(o);
        std::atomic<bool> ready{false};
        std::thread::id continuationThread;
        std::optional<svc::DependencyStatus> seen;
        std::optional<TaskResult> fetched;
        rc->CheckDependencies([&](svc::DependencyStatus s) {
            continuationThread = std::this_thread::get_id();
            seen = s;
            // With a missing dependency the flag is never raised. The main thread cannot wait for
            // it in that case and joins the worker instead.
            if (s != svc::DependencyStatus::Available) return;
            rc->SetDefaults({{"a", "1"}, {"b", "x"}});
            rc->Fetch(0, [&](TaskResult r) { fetched = r; });
            ready.store(true, std::memory_order_release);  // last write of the continuation
        });
        if (status == svc::DependencyStatus::Available) {
            ASSERT_TRUE(env.PumpUntil([&] { return ready.load(std::memory_order_acquire); }));
            // Everything the continuation did before the flag is visible once the flag is.
            EXPECT_EQ(seen, status);
            EXPECT_NE(continuationThread, std::this_thread::get_id());
            EXPECT_EQ(rc->GetValue("b").source, ValueSource::Default);
            // The fetch was started on the worker but is finished by pumping frames here.
            ASSERT_TRUE(env.PumpUntil([&] { return fetched.has_value(); }));
            EXPECT_EQ(fetched, TaskResult::Completed);
            EXPECT_EQ(rc->Info().lastFetchStatus, FetchStatus::Success);
        } else {
            rc.reset();  // joins the worker: the continuation has run
            EXPECT_EQ(seen, status);
            EXPECT_FALSE(ready.load());
            EXPECT_NE(continuationThread, std::this_thread::get_id());
        }
    }
}

// Follows one reply through its stages: after Fetch the defaults still show, and after
// FetchAndActivate the remote values do. The second step reuses the fetch made at the same clock
// time, so the server is asked once.
TEST_F(LocalRemoteConfigTest, FetchedValuesStayInactiveUntilActivated) {
    auto rc = Make();
    rc->SetDefaults({{"a", "1"}, {"b", "x"}, {"z", "zz"}});
    EXPECT_EQ(rc->Info().lastFetchStatus, FetchStatus::Pending);

    EXPECT_EQ(FetchNow(*rc), TaskResult::Completed);
    EXPECT_EQ(rc->Info().lastFetchStatus, FetchStatus::Success);
    EXPECT_EQ(rc->Info().fetchTimeUtc, kConfigNow);
    EXPECT_EQ(rc->GetValue("a").text, "1");  // fetched, not active
    EXPECT_EQ(rc->GetValue("a").source, ValueSource::Default);

    auto [result, activated] = FetchAndActivateNow(*rc);
    EXPECT_EQ(result, TaskResult::Completed);
    EXPECT_TRUE(activated);
    EXPECT_EQ(Hits(), 1);  // the young fetch was reused
    struct Case {
        const char* key;
        std::string text;
        ValueSource source;
    };
    // Remote values are kept as text, so the number 7 reads "7" and true reads "true". The null
    // for "z" counts as absent and leaves the default "zz"; a key known to neither side gives
    // empty text with source Static.
    for (const Case& c : {Case{"a", "2", ValueSource::Remote}, Case{"c", "3.5", ValueSource::Remote},
                          Case{"n", "7", ValueSource::Remote}, Case{"t", "true", ValueSource::Remote},
                          Case{"b", "x", ValueSource::Default}, Case{"z", "zz", ValueSource::Default},
                          Case{"missing", "", ValueSource::Static}}) {
        SCOPED_TRACE(c.key);
        ConfigValue v = rc->GetValue(c.key);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.source, c.source);
    }
    EXPECT_EQ(rc->GetValue("n").Int64(), 7);
    EXPECT_EQ(rc->GetValue("c").Double(), 3.5);

    // Nothing new to activate the second time.
    EXPECT_FALSE(FetchAndActivateNow(*rc).second);
}

// A fetch is answered from the cache while the last one is younger than the given number of
// seconds. 1800 s is under 3600, so the hit count stays at 1; passing 0 then raises it to 2.
TEST_F(LocalRemoteConfigTest, CacheExpirationDecidesWhetherTheServiceIsAsked) {
    auto rc = Make();
    EXPECT_EQ(FetchNow(*rc, 3600), TaskResult::Completed);  // nothing cached yet
    EXPECT_EQ(Hits(), 1);
    now = kConfigNow + 1800;
    EXPECT_EQ(FetchNow(*rc, 3600), TaskResult::Completed);
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(FetchNow(*rc, 0), TaskResult::Completed);  // zero always asks
    EXPECT_EQ(Hits(), 2);
    EXPECT_EQ(rc->Info().fetchTimeUtc, kConfigNow + 1800);
    // The last fetch was at +1800 s, so its age is now 13 h less half an hour, or 12.5 h.
    now = kConfigNow + 13 * 3600;
    Reply(200, R"({"a": "3"})");
    auto [result, activated] = FetchAndActivateNow(*rc);  // older than 12 h: asks again
    EXPECT_EQ(Hits(), 3);
    EXPECT_TRUE(activated);
    EXPECT_EQ(rc->GetValue("a").text, "3");
    EXPECT_EQ(rc->GetValue("c").source, ValueSource::Static);  // activation replaces, not merges
}

// Three providers in turn act as three runs on one store file. The second sees the first one's
// values and fetch time, but its fetch status starts again at Pending. The third still reads "2",
// because the second fetched "9" without activating it.
TEST_F(LocalRemoteConfigTest, ALaterRunSeesWhatAnEarlierRunActivated) {
    {
        auto first = Make();
        ASSERT_TRUE(FetchAndActivateNow(*first).second);
    }
    {
        auto second = Make();
        EXPECT_EQ(second->GetValue("a").text, "2");
        EXPECT_EQ(second->GetValue("a").source, ValueSource::Remote);
        EXPECT_EQ(second->Info().lastFetchStatus, FetchStatus::Pending);
        EXPECT_EQ(second->Info().fetchTimeUtc, kConfigNow);
        // Fetched but never activated: not what the next run starts with.
        Reply(200, R"({"a": "9"})");
        EXPECT_EQ(FetchNow(*second), TaskResult::Completed);
    }
    auto third = Make();
    EXPECT_EQ(third->GetValue("a").text, "2");
}

TEST_F(LocalRemoteConfigTest, FailedFetchesKeepTheActiveValues) {
    const std::string store = LocalRemoteConfig::StorePathIn(dir.str());
    // Written by hand as if by an earlier run. Its fetch time of 5 s after 1970 is far too old to
    // be reused, so each attempt below has to go through a new fetch.
    dir.Write("remoteConfig.json", R"({"fetchTime": 5, "values": {"a": "old"}})");
    struct Case {
        const char* name;
        std::string url;  // "" = the server
        int status;
        std::string body;
        eng::Reachability reachability;
    };
    // A port where the connection is refused, for the case in which no server answers.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testpeer::RefusedPort()) + "/config";
    std::vector<Case> cases = {
        {"error status", "", 500, R"({"a": "new"})", eng::Reachability::Auto},
        {"not JSON", "", 200, "<html>oops</html>", eng::Reachability::Auto},
        {"JSON array", "", 200, R"(["a", "new"])", eng::Reachability::Auto},
        {"truncated JSON", "", 200, R"({"a": "ne)", eng::Reachability::Auto},
        {"refused", refused, 200, "", eng::Reachability::Auto},
        {"offline", "", 200, R"({"a": "new"})", eng::Reachability::Offline},
        {"not http", "file:///etc/passwd", 200, "", eng::Reachability::Auto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply(c.status, c.body);
        // Set anew for each row, so the offline case does not carry over to the row after it.
        env.http.SetReachability(c.reachability);
        // Clears the earlier rows' warnings, so the count at the end covers this row alone.
        env.app->log.ClearCaptured();
        auto rc = Make(Options(c.url));
        EXPECT_EQ(FetchNow(*rc), TaskResult::Faulted);
        EXPECT_EQ(rc->Info().lastFetchStatus, FetchStatus::Failure);
        // A failed fetch is not cached: this second attempt tries again and fails again, which is
        // why two warnings are expected below.
        EXPECT_EQ(FetchAndActivateNow(*rc), std::pair(TaskResult::Faulted, false));
        EXPECT_EQ(rc->GetValue("a").text, "old");
        int warnings = 0;
        for (const auto& line : env.app->log.Lines())
            warnings += line.text.rfind("[RemoteConfig] fetch failed: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(warnings, 2);
    }
    env.http.SetReachability(eng::Reachability::Auto);
    // The failures must leave the file alone as well as the values in memory.
    EXPECT_NE(svctest::ReadFile(store).find("\"old\""), std::string::npos);
}

TEST_F(LocalRemoteConfigTest, NoUrlMeansAFailedFetchWithoutARequest) {
    auto o = Options();
    // Cleared after Options, which would turn an empty argument into the server's address.
    o.url.clear();
    auto rc = Make(o);
    EXPECT_EQ(FetchNow(*rc), TaskResult::Faulted);
    EXPECT_EQ(rc->Info().lastFetchStatus, FetchStatus::Failure);
    EXPECT_TRUE(env.app->log.Contains("[RemoteConfig] fetch failed: no remoteConfig URL is set"));
    EXPECT_EQ(Hits(), 0);
}

// Covers text that is not JSON, an empty file, a wrong top-level type, values of the wrong type
// and values missing altogether. Each is reported and treated as no store, and the activation that
// follows writes a good file in its place.
TEST_F(LocalRemoteConfigTest, UnreadableStoreFileIsIgnoredAndReplaced) {
    const std::string store = LocalRemoteConfig::StorePathIn(dir.str());
    for (const char* text : {"garbage", "", "[]", R"({"values": 3})", R"({"fetchTime": 1})"}) {
        SCOPED_TRACE(text);
        dir.Write("remoteConfig.json", text);
        env.app->log.ClearCaptured();
        auto rc = Make();
        EXPECT_TRUE(env.app->log.Contains("[RemoteConfig] ignoring unreadable activated values in " + store));
        EXPECT_EQ(rc->GetValue("a").source, ValueSource::Static);
        EXPECT_EQ(rc->Info().fetchTimeUtc, 0);
        ASSERT_TRUE(FetchAndActivateNow(*rc).second);
    }
    // Reads back the file left by the last pass, which shows that the replacement is valid. No
    // ".tmp" file may remain beside it.
    auto reloaded = Make();
    EXPECT_EQ(reloaded->GetValue("a").text, "2");
    EXPECT_FALSE(std::filesystem::exists(store + ".tmp"));
}

// The provider is destroyed with two operations in flight. Settle then runs until no request is
// open and the dispatcher's queue is empty, so a late callback would have had its chance to raise
// calls.
TEST_F(LocalRemoteConfigTest, NotificationsStopWithTheProvider) {
    auto rc = Make();
    int calls = 0;
    rc->Fetch(0, [&](TaskResult) { ++calls; });
    rc->FetchAndActivate([&](TaskResult, bool) { ++calls; });
    rc.reset();
    // Without this wait the zero below would prove little, since replies could still be on their
    // way.
    EXPECT_TRUE(env.Settle());
    EXPECT_EQ(calls, 0);
}

// Int64 takes whole numbers however they are written, so "3.0" gives 3 and "1e3" gives 1000, but
// "3.5" gives 0 instead of being cut to 3. One past INT64_MAX gives 0 as an integer and still
// reads as a double. Outer spaces and a leading plus are accepted; trailing letters, hex, nan and
// inf are not.
TEST(ConfigValueTest, TypedViewsReadEnUsNumbersAndFallBackToZero) {
    struct Case {
        const char* text;
        int64_t asInt;
        double asDouble;
    };
    const Case cases[] = {
        {"42", 42, 42},
        {" -7 ", -7, -7},
        {"+5", 5, 5},
        {"3.0", 3, 3},
        {"3.5", 0, 3.5},
        {"1e3", 1000, 1000},
        {"0.25", 0, 0.25},
        {"1,5", 0, 0},  // no locale decimal comma
        {"abc", 0, 0},
        {"", 0, 0},
        {"12abc", 0, 0},
        {"0x10", 0, 0},
        {"nan", 0, 0},
        {"inf", 0, 0},
        {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
        {"-9223372036854775808", INT64_MIN, -9223372036854775808.0},
        {"9223372036854775808", 0, 9223372036854775808.0},  // does not fit
        {"true", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigValue v{c.text, ValueSource::Remote};
        EXPECT_EQ(v.Int64(), c.asInt);
        EXPECT_EQ(v.Double(), c.asDouble);
        // String returns the text untouched, so " -7 " keeps its spaces although it reads as -7.
        EXPECT_EQ(v.String(), c.text);
    }
}

}  // namespace
