// One frame of the heaviest truck level (level 24: a sofa, two crates and a box, three straps)
// while it drives: the load on the bed as free bodies, the truck pushed every frame, routines,
// tweens and the strap drawing, headless (no renderer). Each batch of frames starts from a freshly
// built level that the bot has fastened and sent off, so every timed frame lies in the five
// seconds of the drive. Goal: at most 1 ms median in release.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/Engine.h"
#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "game/bot/LevelBot.h"
#include "game/core/GameManager.h"
#include "game/levels/LevelTruck.h"

namespace {

const std::string kSource = std::filesystem::path(__FILE__).parent_path().parent_path().string();
constexpr double kDt = 1.0 / 60;

struct DriveWorld {
    std::filesystem::path data;
    std::unique_ptr<eng::App> app;
    LevelTruck* level = nullptr;

    DriveWorld() {
        data = std::filesystem::temp_directory_path() / ("strapgo_bench_truck_" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        std::ofstream(data / "playerData.json") << R"({"level": 24, "ropes": [0], "reels": [0]})";
        eng::AppOptions ao;
        ao.contentDir = kSource + "/content";
        app = std::make_unique<eng::App>(ao);
        app->log.SetEcho(false);
        eng::PlatformOptions po;
        po.dataDir = data.string();
        po.contentDir = ao.contentDir;
        po.environmentSettings = "";
        app->SetService(std::make_shared<eng::Platform>(po));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(*app, setup);
        auto scene = eng::ParseJson(*app->ReadContent("levels/play_scene.json"));
        for (const eng::Json& o : (*scene)["objects"]) app->InstantiateJson(o, nullptr, "bench scene");
        auto& b = app->AddSystem(
            std::make_unique<bot::LevelBot>(*app, bot::LoadBotConfig(*app), bot::LoadSolutions(*app)));
        b.levelsToPlay = 1;
        b.continueAfterResult = false;
        // Until the truck has just pulled away.
        for (int i = 0; i < 60 * 40; ++i) {
            app->RunFrame(kDt);
            auto* gm = GameManager::Instance();
            level = gm && gm->currentLevel ? dynamic_cast<LevelTruck*>(gm->currentLevel.get()) : nullptr;
            if (level && level->driveWindowEnd() > 0) break;
        }
    }
    ~DriveWorld() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    bool InWindow() const { return level && app->time.time + kDt < level->driveWindowEnd(); }
};

void BM_TruckDriveFrame(benchmark::State& state) {
    std::unique_ptr<DriveWorld> w;
    for (auto _ : state) {
        if (!w || !w->InWindow()) {
            state.PauseTiming();
            w.reset();
            w = std::make_unique<DriveWorld>();
            if (!w->InWindow()) {
                state.SkipWithError("the truck never drove off");
                break;
            }
            state.ResumeTiming();
        }
        w->app->RunFrame(kDt);
    }
}
BENCHMARK(BM_TruckDriveFrame)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
