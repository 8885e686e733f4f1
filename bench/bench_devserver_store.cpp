// The dev server's SQLite store: rows per second written in one transaction per batch, for the batch
// sizes group commit produces (1 when idle, tens under load). Each row is a typical tracker event
// (raw body and nine columns). The HTTP side is measured by bench/load/devserver_load.sh with wrk.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devserver/Store.h"

namespace {

void WriteBatches(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "strapgo-bench-store-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temp folder");
        return;
    }
    std::string error;
    auto store = devsrv::OpenStore(dir + "/events.sqlite", error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string raw =
        R"({"AppVersion":"1.0.0","BundleId":"com.tavogames.strapandgo","EventTime":"2026-12-24 01:02:03",)"
        R"("GameEventName":"level_01_started","GameEventValue":"","TrackerUserIDFA":"0f3c2a9e-5b7d-4c1e-9a2b-)"
        R"(7e6f5d4c3b2a","TrackerUserIDFV":"AndroidNoIDFV","TrackerUserPlatform":"Android","Location":"FR"})";
    std::vector<devsrv::Record> batch(
        static_cast<size_t>(state.range(0)),
        {devsrv::Table::Events,
         1.0,
         {raw, "1.0.0", "com.tavogames.strapandgo", "2026-12-24 01:02:03", "level_01_started", "",
          "0f3c2a9e-5b7d-4c1e-9a2b-7e6f5d4c3b2a", "AndroidNoIDFV", "Android", "FR"},
         std::nullopt});
    for (auto _ : state)
        if (!store->WriteBatch(batch)) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(WriteBatches)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
