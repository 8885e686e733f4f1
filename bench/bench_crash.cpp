// One frame of the busiest car level (level 22: four passengers, a suitcase, five belts) inside
// its crash window, where every bone and object gets its velocity set each frame: physics,
// routines, tweens, belts and the strap drawing, headless (no renderer). Each batch of frames
// starts from a freshly built level that the bot has fastened and sent off, so every timed frame
// lies in the half second of the window.
#include "bench/LevelWindowBench.h"
#include "game/levels/LevelCar.h"

namespace {

using CrashWorld = benchlevel::LevelWindowWorld<LevelCar, &LevelCar::crashWindowEnd>;

void BM_CarCrashWindowFrame(benchmark::State& state) {
    benchlevel::RunWindowFrames<CrashWorld>(state, 22, "crash");
}
BENCHMARK(BM_CarCrashWindowFrame)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
