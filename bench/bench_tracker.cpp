// 1,000 tracker events posted to a loopback collection endpoint: events per second, and how many
// connections the client opened for them (pooled keep-alive connections should make that 0 once
// warm, at most a handful). The same load through the raw HTTP client is the floor to compare with.
//
// Modes: "burst" logs all 1,000 in one frame (a busy level end), "serial" logs one and waits for
// its reply before the next (the steady case). The peer counts distinct client ports, so its
// figure does not depend on the client's own bookkeeping.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "bench/BenchKit.h"
#include "engine/core/App.h"
#include "engine/net/Http.h"
#include "engine/platform/Platform.h"
#include "sdk/tracking/EventTracker.h"

namespace {

constexpr int kEvents = 1000;
constexpr double kWallLimitSeconds = 30;

/// The collection endpoint: 200 to POST /prod on 127.0.0.1 (free port), counting requests and
/// distinct client connections. Tuned so that the peer is never what the figures measure.
class Peer {
public:
    Peer() {
        // A real endpoint keeps a connection for many requests; cpp-httplib's default of 5 would
        // make the client reconnect every fifth post and hide whether it reuses at all.
        server_.set_keep_alive_max_count(1000000);
        // Reply headers and body go out in two writes; with Nagle on, each reply waits for the
        // client's delayed ACK (~40 ms) and the bench would measure that.
        server_.set_tcp_nodelay(true);
        // One worker per open connection: a burst may open one per request.
        server_.new_task_queue = [] { return new httplib::ThreadPool(kEvents + 64); };  // server owns it
        server_.Post("/prod", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ports_.insert(req.remote_port);
            }
            ++posts_;
            res.status = 200;
            res.set_content("{\"ok\":true}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~Peer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    uint64_t Posts() const { return posts_.load(); }
    /// Distinct client connections seen so far (one per client port; a closed connection's port
    /// stays in TIME_WAIT on the client side, so it is not handed out again during a run).
    size_t Connections() const {
        std::lock_guard lock(mutex_);
        return ports_.size();
    }

private:
    mutable std::mutex mutex_;
    std::set<int> ports_;
    std::atomic<uint64_t> posts_{0};
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
};

/// An App with the platform, the HTTP system and an online tracker aimed at `peer`.
struct TrackerRig {
    bench::ScratchDir data, content;
    std::unique_ptr<eng::App> app;
    eng::Http* http = nullptr;
    std::string error;

    explicit TrackerRig(const Peer& peer) {
        app = bench::QuietApp(data, content,
                              {"hosts.eventCollection=" + peer.Url(), "hosts.revenueCollection=" + peer.Url(),
                               "app.version=1.0.0", "app.bundleId=com.example.bench"});
        eng::HttpOptions ho;
        ho.connectTimeoutSeconds = 5;
        ho.timeoutSeconds = 20;
        http = &app->AddSystem(std::make_unique<eng::Http>(ho));

        TavoSdk::EventTracker::Initialize();
        if (!PumpUntil([] { return TavoSdk::EventTracker::ConfigApplied(); }))
            error = "tracker never took its online decision";
        else if (TavoSdk::EventTracker::OfflineMode())
            error = "tracker went offline against the loopback peer";
        else if (!PumpUntil([&] { return http->PendingCount() == 0; }))
            error = "start-up posts never finished";
    }
    ~TrackerRig() { app.reset(); }  // the App (and its HTTP worker) before the folders
    TrackerRig(const TrackerRig&) = delete;
    TrackerRig& operator=(const TrackerRig&) = delete;

    /// Frames until `done` holds; false after the wall-clock limit.
    template <class Pred>
    bool PumpUntil(Pred done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWallLimitSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            app->RunFrame(1.0 / 60.0);
        }
        return true;
    }
};

const char* ModeName(int64_t serial) {
    return serial ? "serial" : "burst";
}

/// Counters shared by both benches: rate, and connections opened per 1,000 events.
struct ConnectionCounts {
    uint64_t clientStart;
    size_t peerStart;
    void Report(benchmark::State& state, const eng::Http& http, const Peer& peer) const {
        auto perBatch = benchmark::Counter::kAvgIterations;
        state.counters["events/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEvents,
                                                        benchmark::Counter::kIsRate);
        state.counters["conns_client"] =
            benchmark::Counter(static_cast<double>(http.ConnectionsOpened() - clientStart), perBatch);
        state.counters["conns_peer"] =
            benchmark::Counter(static_cast<double>(peer.Connections() - peerStart), perBatch);
        state.counters["conns_total"] = static_cast<double>(http.ConnectionsOpened());
    }
};

void BM_TrackerLogEvent(benchmark::State& state) {
    const bool serial = state.range(0) != 0;
    state.SetLabel(ModeName(state.range(0)));
    Peer peer;
    TrackerRig rig(peer);
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    ConnectionCounts counts{rig.http->ConnectionsOpened(), peer.Connections()};
    for (auto _ : state) {
        const uint64_t target = peer.Posts() + kEvents;
        bool delivered = true;
        for (int i = 0; i < kEvents && delivered; ++i) {
            TavoSdk::EventTracker::LogEvent("bench_event", std::to_string(i));
            if (serial) delivered = rig.PumpUntil([&] { return rig.http->PendingCount() == 0; });
        }
        delivered = delivered &&
                    rig.PumpUntil([&] { return rig.http->PendingCount() == 0 && peer.Posts() >= target; });
        if (!delivered || peer.Posts() != target) {
            state.SkipWithError("not every event reached the peer");
            return;
        }
    }
    counts.Report(state, *rig.http, peer);
}
BENCHMARK(BM_TrackerLogEvent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same posts straight through Http::PostRaw, results taken with WaitAll (no frames).
void BM_HttpPostRaw(benchmark::State& state) {
    const bool serial = state.range(0) != 0;
    state.SetLabel(ModeName(state.range(0)));
    Peer peer;
    eng::AppOptions ao;
    ao.contentDir = "/nonexistent";  // no packaged content needed
    eng::App app(ao);
    app.log.SetEcho(false);
    eng::HttpOptions ho;
    ho.connectTimeoutSeconds = 5;
    ho.timeoutSeconds = 20;
    eng::Http& http = app.AddSystem(std::make_unique<eng::Http>(ho));
    const std::string url = peer.Url(TavoSdk::EventTracker::EVENT_PATH);
    const eng::HttpHeaders headers{{"Content-Type", "application/json"}};
    // The size and shape of a tracker event body.
    const std::string body =
        R"({"AppVersion":"1.0.0","BundleId":"com.example.bench","EventTime":"2024-03-02 01:05:09",)"
        R"("GameEventName":"bench_event","GameEventValue":"123","TrackerUserIDFA":)"
        R"("0f8fad5b-d9cb-469f-a165-70867728950e","TrackerUserIDFV":"AndroidNoIDFV",)"
        R"("TrackerUserPlatform":"Android","Location":"ZZ"})";
    size_t failed = 0;
    auto check = [&failed](const eng::HttpResponse& r) { failed += r.ok() ? 0 : 1; };
    // One warm-up post so both benches start with a pooled connection.
    http.PostRaw(url, body, headers, check);
    if (!http.WaitAll(kWallLimitSeconds) || failed) {
        state.SkipWithError("warm-up post failed");
        return;
    }
    ConnectionCounts counts{http.ConnectionsOpened(), peer.Connections()};
    for (auto _ : state) {
        bool delivered = true;
        for (int i = 0; i < kEvents && delivered; ++i) {
            http.PostRaw(url, body, headers, check);
            if (serial) delivered = http.WaitAll(kWallLimitSeconds);
        }
        if (!(delivered && http.WaitAll(kWallLimitSeconds)) || failed) {
            state.SkipWithError("not every post was answered with 200");
            return;
        }
    }
    counts.Report(state, http, peer);
}
BENCHMARK(BM_HttpPostRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
