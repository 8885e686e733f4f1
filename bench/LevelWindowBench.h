#pragma once
// One frame of an authored level inside a time window of its own (a car's crash, a truck's drive),
// headless (no renderer). Each batch of frames starts from a freshly built level that the bot has
// fastened and sent off, so every timed frame lies inside the window. The levels share one sound
// library: a fresh App's mixer would otherwise decode every sound again on its worker, on the
// same core as the timed frames.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/Engine.h"
#include "engine/audio/SoundLibrary.h"
#include "engine/core/App.h"
#include "engine/platform/Platform.h"
#include "game/bot/LevelBot.h"
#include "game/core/GameManager.h"

namespace benchlevel {

inline constexpr double kDt = 1.0 / 60;

/// `LevelT` is the level's component; `windowEnd` its end of the window (0 until it opens).
template <class LevelT, double (LevelT::*windowEnd)() const>
struct LevelWindowWorld {
    std::filesystem::path data;
    std::unique_ptr<eng::App> app;
    LevelT* level = nullptr;

    LevelWindowWorld(int savedLevel, const std::string& tag, std::shared_ptr<eng::SoundLibrary> sounds) {
        data = std::filesystem::temp_directory_path() /
               ("strapgo_bench_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        std::ofstream(data / "playerData.json")
            << R"({"level": )" << savedLevel << R"(, "ropes": [0], "reels": [0]})";
        const std::string source = STRAPGO_SOURCE_DIR;
        eng::AppOptions ao;
        ao.contentDir = source + "/content";
        app = std::make_unique<eng::App>(ao);
        app->log.SetEcho(false);
        eng::PlatformOptions po;
        po.dataDir = data.string();
        po.contentDir = ao.contentDir;
        po.environmentSettings = "";
        app->SetService(std::make_shared<eng::Platform>(po));
        app->SetService(std::move(sounds));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(*app, setup);
        auto scene = eng::ParseJson(*app->ReadContent("levels/play_scene.json"));
        for (const eng::Json& o : (*scene)["objects"]) app->InstantiateJson(o, nullptr, "bench scene");
        auto& b = app->AddSystem(
            std::make_unique<bot::LevelBot>(*app, bot::LoadBotConfig(*app), bot::LoadSolutions(*app)));
        b.levelsToPlay = 1;
        b.continueAfterResult = false;
        // Until the window has just opened.
        for (int i = 0; i < 60 * 40; ++i) {
            app->RunFrame(kDt);
            auto* gm = GameManager::Instance();
            level = gm && gm->currentLevel ? dynamic_cast<LevelT*>(gm->currentLevel.get()) : nullptr;
            if (level && (level->*windowEnd)() > 0) break;
        }
    }
    ~LevelWindowWorld() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    bool InWindow() const { return level && app->time.time + kDt < (level->*windowEnd)(); }
};

/// Times frames inside the window, building a fresh level (untimed) whenever the window closes.
template <class World>
void RunWindowFrames(benchmark::State& state, int savedLevel, const std::string& tag) {
    std::unique_ptr<World> w;
    // Kept for the whole process: Google Benchmark runs this once per repetition.
    static const auto sounds = std::make_shared<eng::SoundLibrary>();
    for (auto _ : state) {
        if (!w || !w->InWindow()) {
            state.PauseTiming();
            w.reset();
            w = std::make_unique<World>(savedLevel, tag, sounds);
            if (!w->InWindow()) {
                state.SkipWithError("the level never reached its window");
                break;
            }
            state.ResumeTiming();
        }
        w->app->RunFrame(kDt);
    }
}

}  // namespace benchlevel
