// The mixer's two costs, over the game's own generated sounds on SDL's dummy driver (which
// mixes at the real device's pace):
//  - StartEightEffects: main-thread time of starting 8 effects in one frame, the busiest a level
//    gets (goal: under 50 us in release). The worker and the device do the rest off the frame.
//  - OpenAndDecodeEffects: opening the device and decoding every effect, off the main thread.
//  - MixerCpuShare: the process's CPU time while the music and 8 looping effects play and the
//    main thread sleeps, as a share of one core (the counter "cpu_percent").
// Run from the repository's top folder (content/sounds is made by the build).

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/core/App.h"

namespace {

const char* kEffects[] = {"belt_zip", "buckle_click", "buckle_wrong",   "crash",
                          "whoosh",   "button_pop",   "countdown_beep", "engine_start"};

std::unique_ptr<eng::App> MixerApp(eng::Audio*& audio) {
    eng::AppOptions ao;
    const char* src = std::getenv("STRAPGO_SOURCE");
    ao.contentDir = src ? std::string(src) + "/content" : "content";
    auto app = std::make_unique<eng::App>(ao);
    app->log.SetEcho(false);
    audio = &app->AddSystem(std::make_unique<eng::Audio>(*app, eng::AudioOptions{}));
    return app;
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void StartEightEffects(benchmark::State& state) {
    eng::Audio* audio = nullptr;
    auto app = MixerApp(audio);
    if (!audio->WaitUntilLoaded() || audio->PlayEffect(kEffects[0]) == 0) {
        state.SkipWithError("no sounds: build first (content/sounds), run from the repository");
        return;
    }
    for (auto _ : state) {
        for (const char* name : kEffects) benchmark::DoNotOptimize(audio->PlayEffect(name));
        state.PauseTiming();
        app->RunFrame(1.0 / 60);  // a frame between bursts, as in play
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(StartEightEffects)->Unit(benchmark::kMicrosecond);

// Opening the device and decoding every effect (with its pitch copies) on the worker: what each
// App start pays off the main thread before the first effect can sound.
void OpenAndDecodeEffects(benchmark::State& state) {
    for (auto _ : state) {
        eng::Audio* audio = nullptr;
        auto app = MixerApp(audio);
        if (!audio->WaitUntilLoaded()) state.SkipWithError("no sounds");
    }
}
BENCHMARK(OpenAndDecodeEffects)->Unit(benchmark::kMillisecond);

void MixerCpuShare(benchmark::State& state) {
    eng::Audio* audio = nullptr;
    auto app = MixerApp(audio);
    if (!audio->WaitUntilLoaded()) {
        state.SkipWithError("no sounds");
        return;
    }
    audio->PlayMusic("music_loop", 0);
    for (const char* name : kEffects) audio->PlayEffect(name, {.volume = 0.5f, .loop = true});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the music is decoded by now
    double share = 0;
    for (auto _ : state) {
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        share = cpu / wall;
    }
    state.counters["cpu_percent"] = share * 100;
}
BENCHMARK(MixerCpuShare)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
