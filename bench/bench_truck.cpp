// One frame of the heaviest truck level (level 24: a sofa, two crates and a box, three straps)
// while it drives: the load on the bed as free bodies, the truck pushed every frame, routines,
// tweens and the strap drawing, headless (no renderer). Each batch of frames starts from a freshly
// built level that the bot has fastened and sent off, so every timed frame lies in the five
// seconds of the drive. Goal: at most 1 ms median in release.
#include "bench/LevelWindowBench.h"
#include "game/levels/LevelTruck.h"

namespace {

using DriveWorld = benchlevel::LevelWindowWorld<LevelTruck, &LevelTruck::driveWindowEnd>;

void BM_TruckDriveFrame(benchmark::State& state) {
    benchlevel::RunWindowFrames<DriveWorld>(state, 24, "truck");
}
BENCHMARK(BM_TruckDriveFrame)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
