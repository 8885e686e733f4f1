// One fixed physics step of a level-sized world: 40 dynamic boxes standing in stacks of two and
// 6 ten-bone capsule ragdolls lying on the ground, all settled and in contact.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/App.h"
#include "engine/physics/Physics.h"

namespace {

struct LevelWorld {
    std::unique_ptr<eng::App> app;
    eng::Physics* physics = nullptr;
    std::vector<eng::Rigidbody*> bodies;

    LevelWorld() {
        eng::AppOptions options;
        options.contentDir = "/nonexistent";
        app = std::make_unique<eng::App>(options);
        app->log.SetEcho(false);
        physics = &app->AddSystem(std::make_unique<eng::Physics>(*app));

        eng::SceneObject& ground = app->CreateObject("Ground");
        ground.transform().localPosition = {0, -0.5f, 0};
        ground.AddComponent<eng::BoxCollider>().size = {60, 1, 60};

        for (int i = 0; i < 40; ++i) {  // 20 stacks of two boxes
            int stack = i / 2;
            eng::SceneObject& box = app->CreateObject("Box");
            box.transform().localPosition = {-12.0f + 2.5f * static_cast<float>(stack % 10), 0.5f + (i % 2),
                                             -8.0f + 2.5f * static_cast<float>(stack / 10)};
            box.AddComponent<eng::BoxCollider>();
            bodies.push_back(&box.AddComponent<eng::Rigidbody>());
        }
        for (int r = 0; r < 6; ++r) AddRagdoll({-10.0f + 4.0f * static_cast<float>(r), 0, 6});
        for (int i = 0; i < 200; ++i) physics->FixedStep(0.02f);  // settle: 4 s
    }

    // Bones lie flat along z (capsule axis) on the ground; joints sit where bones meet.
    void AddRagdoll(eng::Vec3 at) {
        struct Bone {
            eng::Vec3 pos;
            float length;
            int parent;
        };
        const float r = 0.12f;
        const Bone bones[10] = {
            {{0, r, 0}, 0.5f, -1},           // pelvis
            {{0, r, 0.55f}, 0.5f, 0},        // chest
            {{0, r, 1.05f}, 0.35f, 1},       // head
            {{-0.35f, r, 0.6f}, 0.4f, 1},    // upper arm L
            {{-0.35f, r, 0.15f}, 0.4f, 3},   // forearm L
            {{0.35f, r, 0.6f}, 0.4f, 1},     // upper arm R
            {{0.35f, r, 0.15f}, 0.4f, 5},    // forearm R
            {{-0.15f, r, -0.55f}, 0.5f, 0},  // thigh L
            {{-0.15f, r, -1.1f}, 0.5f, 7},   // shin L
            {{0.15f, r, -0.55f}, 0.5f, 0},   // thigh R
        };
        eng::Rigidbody* made[10] = {};
        for (int i = 0; i < 10; ++i) {
            eng::SceneObject& o = app->CreateObject("Bone");
            o.transform().localPosition = at + bones[i].pos;
            auto& c = o.AddComponent<eng::CapsuleCollider>();
            c.radius = r;
            c.height = bones[i].length;
            c.direction = 2;
            auto& rb = o.AddComponent<eng::Rigidbody>();
            rb.mass = 3;
            made[i] = &rb;
            bodies.push_back(&rb);
            if (bones[i].parent >= 0) {
                auto& j = o.AddComponent<eng::CharacterJoint>();
                j.connectedBody = made[bones[i].parent];
                eng::Vec3 toParent = bones[bones[i].parent].pos - bones[i].pos;
                j.anchor = toParent * 0.5f;
                j.axis = {0, 0, 1};
            }
        }
    }
};

void BM_PhysicsStep_Resting(benchmark::State& state) {
    LevelWorld world;
    for (auto _ : state) world.physics->FixedStep(0.02f);
    state.counters["bodies"] = world.physics->bodyCount();
}
BENCHMARK(BM_PhysicsStep_Resting)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Same world with every body kept awake (as right after a crash, before anything sleeps).
void BM_PhysicsStep_Awake(benchmark::State& state) {
    LevelWorld world;
    for (auto _ : state) {
        for (eng::Rigidbody* rb : world.bodies) rb->WakeUp();
        world.physics->FixedStep(0.02f);
    }
}
BENCHMARK(BM_PhysicsStep_Awake)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
