// One frame of the level map while the car drives on to the next level: the shipped game scene
// with the map switched on, saved level 14, headless (no renderer). Every frame eases the camera,
// reads the pointer for dragging, runs the drive tween (the car placed on its path in double
// precision) and the confetti. The map is opened again, off the clock, before the drive ends, so
// every timed frame has the car on the move. Run from the repository root (content/), or set
// STRAPGO_CONTENT.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/Engine.h"
#include "bench/BenchKit.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldController.h"
#include "game/map/OverworldPanel.h"
#include "sdk/analytics/RemoteManager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// The drive starts 0.26 s (real) + 1 s (game) after the opening and lasts 1.5 s.
constexpr int kDriveStartFrame = 80, kDriveEndFrame = 160;

struct MapScene {
    bench::ScratchDir data;
    std::unique_ptr<eng::App> app;
    int framesSinceOpen = 0;

    bool Build() {
        const char* env = std::getenv("STRAPGO_CONTENT");
        const std::string content = env && *env ? env : "content";
        eng::AppOptions ao;
        ao.contentDir = content;
        app = std::make_unique<eng::App>(ao);
        app->log.SetEcho(false);
        app->clock.MakeVirtual();
        eng::PlatformOptions po;
        po.dataDir = data.str();
        po.contentDir = content;
        po.environmentSettings = "";
        app->SetService(std::make_shared<eng::Platform>(po));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(*app, setup);
        if (!app->LoadSceneNow(1)) return false;
        auto* remote = TavoSdk::RemoteManager::Instance();
        if (!remote) return false;
        remote->useRemote = false;
        remote->remote_overworld_on_off = true;
        for (int i = 0; i < 120; ++i) app->RunFrame(kFrame);
        OverworldController* map = OverworldController::Instance();
        return map && map->IsBuilt() && DataManager::Instance() && MenuManager::Instance();
    }
    /// Open the map at saved level 14 and run up to the start of the drive.
    void OpenAndStartDriving() {
        DataManager::Instance()->SetLevel(14);
        MenuManager::Instance()->OpenPanel<OverworldPanel>();
        for (int i = 0; i < kDriveStartFrame; ++i) app->RunFrame(kFrame);
        framesSinceOpen = kDriveStartFrame;
    }
};

void BM_MapFrameWhileDriving(benchmark::State& state) {
    MapScene scene;
    if (!scene.Build()) {
        state.SkipWithError(
            "the game scene or its level map could not be built (run from the repository root)");
        return;
    }
    scene.OpenAndStartDriving();
    for (auto _ : state) {
        if (scene.framesSinceOpen >= kDriveEndFrame) {
            state.PauseTiming();
            scene.OpenAndStartDriving();
            state.ResumeTiming();
        }
        scene.app->RunFrame(kFrame);
        ++scene.framesSinceOpen;
    }
    state.counters["objects"] = static_cast<double>(scene.app->ObjectCount());
    state.counters["tweens"] = static_cast<double>(scene.app->tweens.Count());
}
BENCHMARK(BM_MapFrameWhileDriving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
