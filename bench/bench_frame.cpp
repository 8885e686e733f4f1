// One frame of a busy scene: 1,000 objects with a trivial Update, 200 waiting routines (Seconds
// and NextFrame loops) and 200 tweens (moves and scales looping forever).

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/App.h"

namespace {

class Spinner : public eng::Component {
public:
    float phase = 0;
    int wakes = 0;
    void Update() override { phase += app().time.deltaTime; }
};

// The coroutine keeps only a reference to its Spinner, so the component must outlive the routine,
// which never finishes by itself.
eng::Routine EveryFrame(Spinner& s) {
    for (;;) {
        ++s.wakes;
        co_await eng::NextFrame();
    }
}

// At the 1/60 s step used here, a 0.25 s wait spans about 15 frames, so on most frames these
// routines are still waiting.
eng::Routine EveryQuarter(Spinner& s) {
    for (;;) {
        ++s.wakes;
        co_await eng::Seconds(0.25);
    }
}

std::unique_ptr<eng::App> BuildScene() {
    eng::AppOptions o;
    o.contentDir = "/nonexistent";  // no packaged content needed
    auto app = std::make_unique<eng::App>(o);
    app->log.SetEcho(false);
    app->clock.MakeVirtual();
    std::vector<Spinner*> spinners;
    for (int i = 0; i < 1000; ++i) {
        eng::SceneObject& obj = app->CreateObject("Obj" + std::to_string(i));
        // Lays the objects on a 40 by 25 grid: object 999 lands at x = 39, z = 24.
        obj.transform().localPosition = {static_cast<float>(i % 40), 0, static_cast<float>(i / 40)};
        spinners.push_back(&obj.AddComponent<Spinner>());
    }
    // Odd indices resume each frame and even ones wait on time, 100 of each kind.
    for (int i = 0; i < 200; ++i)
        spinners[static_cast<size_t>(i)]->StartRoutine(i % 2
                                                           ? EveryFrame(*spinners[static_cast<size_t>(i)])
                                                           : EveryQuarter(*spinners[static_cast<size_t>(i)]));
    // Takes objects 500 to 699, so no object carries both a routine and a tween. The endless loops
    // (-1) keep the tween load from running out however many frames are timed.
    for (int i = 0; i < 200; ++i) {
        eng::Transform& t = spinners[static_cast<size_t>(500 + i)]->transform();
        if (i % 2)
            app->tweens.Move(t, t.localPosition + eng::Vec3{0, 2, 0}, 0.8f).SetLoops(-1, eng::LoopType::Yoyo);
        else
            app->tweens.Scale(t, 1.5f, 0.6f).SetLoops(-1, eng::LoopType::Restart);
    }
    for (int i = 0; i < 10; ++i) app->RunFrame(1.0 / 60.0);  // past Start and first waits
    return app;
}

void BM_Frame(benchmark::State& state) {
    auto app = BuildScene();
    for (auto _ : state) app->RunFrame(1.0 / 60.0);
    // Read after the timed loop, so the counters describe the scene as the last frame left it.
    state.counters["tweens"] = static_cast<double>(app->tweens.Count());
    state.counters["routines"] = static_cast<double>(app->routines.Count());
    state.counters["objects"] = static_cast<double>(app->ObjectCount());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
