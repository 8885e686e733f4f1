// Rebuilding straps while the player drags: nine belts, one in each rope style (flat, rounded,
// tube, rope, beads, chain), each laid over a passenger's capsule and a box of cargo. Every
// iteration moves each tip a little and rebuilds every strap from its ends (the gathering of
// ends, housings and bodies, and the whole mesh), the work LateUpdate does for a dragged belt.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/physics/Physics.h"
#include "game/levels/BeltStrap.h"

namespace {

struct Scene {
    std::unique_ptr<eng::App> app;
    std::vector<BeltStrap*> straps;
    std::vector<eng::Transform*> tips;
};

Scene BuildScene() {
    eng::AppOptions o;
    o.contentDir = "/nonexistent";  // no packaged content needed
    Scene s;
    s.app = std::make_unique<eng::App>(o);
    eng::App& app = *s.app;
    app.log.SetEcho(false);
    app.clock.MakeVirtual();
    const int layer = app.NameToLayer("Ignore Raycast");
    struct Look {
        const char* mesh;
        float twist;
    };
    const Look looks[] = {{"Box", 0},       {"RoundedBox", 0},  {"Cylinder", 0},
                          {"Cylinder", 30}, {"Capsule", 40},    {"Sphere", 0},
                          {"Box", 30},      {"RoundedBox", 45}, {"Box", 0}};
    float x = 0;
    for (const Look& look : looks) {
        eng::SceneObject& body = app.CreateObject("Passenger");
        body.layer = layer;
        body.transform().localPosition = {x, 0.1f, 0.19f};
        auto& capsule = body.AddComponent<eng::CapsuleCollider>();
        capsule.radius = 0.15f;
        capsule.height = 0.6f;
        eng::SceneObject& cargo = app.CreateObject("Cargo");
        cargo.layer = layer;
        cargo.transform().localPosition = {x + 0.2f, 0.1f, 0.3f};
        cargo.AddComponent<eng::BoxCollider>();
        cargo.transform().localScale = {0.2f, 0.2f, 0.2f};

        eng::SceneObject& rope = app.CreateObject("Rope");
        eng::SceneObject& anchor = app.CreateObject("Sabit", &rope.transform());
        anchor.transform().localPosition = {x - 0.4f, 0.5f, -0.2f};
        eng::SceneObject& tip = app.CreateObject("End", &rope.transform());
        tip.transform().localPosition = {x + 0.4f, 0.0f, 0.4f};
        BeltStrap& strap = rope.AddComponent<BeltStrap>();
        strap.anchor = &anchor;
        strap.tip = &tip;
        strap.mesh = look.mesh;
        strap.twist = look.twist;
        strap.width = 0.075f;
        strap.colors = {{0.8f, 0.1f, 0.1f, 1}, {0.9f, 0.9f, 0.9f, 1}};
        strap.lanes = 2;
        s.straps.push_back(&strap);
        s.tips.push_back(&tip.transform());
        x += 1.5f;
    }
    for (int i = 0; i < 3; ++i) app.RunFrame(1.0 / 60.0);
    return s;
}

void BM_StrapRebuild(benchmark::State& state) {
    Scene s = BuildScene();
    size_t vertices = 0;
    int step = 0;
    for (auto _ : state) {
        const float dz = (step++ % 2) ? 0.01f : -0.01f;
        for (eng::Transform* t : s.tips) t->localPosition = t->localPosition + eng::Vec3{0, 0, dz};
        vertices = 0;
        for (BeltStrap* strap : s.straps) {
            strap->Rebuild();
            vertices += strap->strapRenderer()->GetMesh().positions.size();
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_StrapRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
