// One rendered frame of a busy scene: 200 lit MeshRenderers (six primitives, six materials, two
// of them textured, shadows cast and received) under one shadowing directional light, and one
// Canvas of 100 UI elements (40 images, 20 buttons, 40 texts whose numbers change every frame,
// so their layout is redone each frame). Every mesh turns a little each frame.
//
// BM_RenderFrameCpu: the CPU cost of building and submitting a frame. The timed region is exactly
//   one app.RunFrame(1/60): window events, input, physics step, component updates (spinners,
//   counters), the renderer's shadow pass, mesh pass and UI build (layout, text, draw lists) and
//   every GL call made for it, up to the return of the last one. Not counted (paused): waiting
//   for the GPU (a one-pixel read back) and presenting the previous frame (buffer swap), both done
//   before the timed region so RunFrame finds nothing left to present. The figure to read is CPU
//   (this thread's CPU time). Under Mesa's software GL the driver transforms and bins vertices on
//   the calling thread inside each draw call, work a phone's GPU does; run with GALLIUM_NOOP=1 to
//   see the engine and GL-API cost alone (the driver then drops the draws).
// BM_RenderFrameFull: wall time of a whole frame: RunFrame (including presenting the frame before)
//   followed by a one-pixel read back, which waits until the GPU has finished the frame.
//
// Needs a display: xvfb-run -a -s "-screen 0 1080x1920x24" build/release/bench/bench_render
// Without one (or without a GL context) both benchmarks skip with an error.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "engine/core/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;
constexpr double kDt = 1.0 / 60.0;

std::string ContentDir() {
    if (const char* s = std::getenv("STRAPGO_SOURCE"); s && *s) return std::string(s) + "/content";
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "content").string();
}

class Spinner : public eng::Component {
public:
    float speed = 20;  // degrees per second about y
    void Update() override {
        transform().localRotation =
            eng::Quat::Euler(0, speed * app().time.deltaTime, 0) * transform().localRotation;
    }
};

// A score-like counter: new digits every frame force a fresh text layout.
class Counter : public eng::Component {
public:
    eng::Text* text = nullptr;
    int value = 0;
    void Update() override {
        value += 7;
        text->text = "Score " + std::to_string(value);
    }
};

std::shared_ptr<eng::Texture> Checker(eng::Color a, eng::Color b) {
    constexpr int n = 64;
    std::vector<uint8_t> px(static_cast<size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            eng::Color c = ((x / 8 + y / 8) % 2) ? a : b;
            uint8_t* p = &px[static_cast<size_t>((y * n + x) * 4)];
            p[0] = static_cast<uint8_t>(c.r * 255);
            p[1] = static_cast<uint8_t>(c.g * 255);
            p[2] = static_cast<uint8_t>(c.b * 255);
            p[3] = 255;
        }
    return eng::Texture::FromPixels(n, n, std::move(px));
}

struct Scene {
    std::unique_ptr<eng::App> app;
    app::Engine engine;
    std::string error;  // why the scene cannot be drawn; empty when it can
};

eng::SceneObject& UiObject(eng::App& app, const std::string& name, eng::Transform& parent, eng::Vec2 pos,
                           eng::Vec2 size) {
    eng::SceneObject& o = app.CreateObject(name, &parent);
    auto& rt = o.AddComponent<eng::RectTransform>();
    rt.anchorMin = rt.anchorMax = {0, 1};  // from the top-left corner
    rt.pivot = {0, 1};
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
}

void BuildWorld(eng::App& app) {
    eng::SceneObject& cam = app.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().localPosition = {0, 16, -20};
    cam.transform().localRotation = eng::Quat::LookRotation(eng::Vec3{0, -16, 20}.Normalized());
    cam.AddComponent<eng::Camera>().fieldOfView = 60;

    eng::SceneObject& sun = app.CreateObject("Sun");
    sun.transform().localRotation = eng::Quat::Euler(50, -30, 0);
    sun.AddComponent<eng::Light>().shadows = true;

    std::vector<eng::Material> materials(6);
    const eng::Color colours[] = {{0.95f, 0.55f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1}, {0.5f, 0.85f, 0.4f, 1},
                                  {0.9f, 0.3f, 0.45f, 1},  {1, 1, 1, 1},           {1, 1, 1, 1}};
    for (size_t i = 0; i < materials.size(); ++i) materials[i].color = colours[i];
    materials[4].texture = eng::Asset<eng::Texture>("", Checker({1, 1, 1, 1}, {0.6f, 0.6f, 0.65f, 1}));
    materials[5].texture =
        eng::Asset<eng::Texture>("", Checker({0.9f, 0.8f, 0.3f, 1}, {0.4f, 0.3f, 0.2f, 1}));

    eng::SceneObject& ground = app.CreateObject("Ground");
    auto& g = ground.AddComponent<eng::MeshRenderer>();
    g.mesh = eng::MeshPrimitive::Plane;
    g.size = {40, 40, 1};
    g.material = materials[4];
    g.material.castShadows = false;

    const eng::MeshPrimitive shapes[] = {eng::MeshPrimitive::Box,      eng::MeshPrimitive::RoundedBox,
                                         eng::MeshPrimitive::Sphere,   eng::MeshPrimitive::Capsule,
                                         eng::MeshPrimitive::Cylinder, eng::MeshPrimitive::Ring};
    for (int i = 0; i < 199; ++i) {
        eng::SceneObject& o = app.CreateObject("Mesh" + std::to_string(i));
        int gx = i % 15, gz = i / 15;
        o.transform().localPosition = {static_cast<float>(gx - 7) * 2.2f, 0.6f,
                                       static_cast<float>(gz - 6) * 2.2f};
        o.transform().localScale = eng::Vec3::One() * 0.8f;
        auto& mr = o.AddComponent<eng::MeshRenderer>();
        mr.mesh = shapes[i % 6];
        mr.height = 1.2f;
        mr.radius = 0.5f;
        mr.material = materials[static_cast<size_t>(i * 7 % 6)];
        o.AddComponent<Spinner>().speed = static_cast<float>(10 + i % 40);
    }
}

void BuildCanvas(eng::App& app) {
    eng::SceneObject& root = app.CreateObject("Canvas");
    root.AddComponent<eng::RectTransform>();
    root.AddComponent<eng::Canvas>();
    eng::Transform& parent = root.transform();
    auto buttonSprite = std::make_shared<eng::Sprite>();
    buttonSprite->texture = Checker({1, 0.7f, 0.2f, 1}, {1, 0.6f, 0.1f, 1});
    buttonSprite->border = {16, 16, 16, 16};
    // A column layout of 100 elements on the 1080x1920 reference canvas.
    int n = 0;
    auto slot = [&n](float w, float h) {
        int i = n++;
        return std::pair{
            eng::Vec2{20.0f + static_cast<float>(i % 4) * 265.0f, -20.0f - static_cast<float>(i / 4) * 75.0f},
            eng::Vec2{w, h}};
    };
    for (int i = 0; i < 40; ++i) {
        auto [pos, size] = slot(250, 60);
        auto& img = UiObject(app, "Image" + std::to_string(i), parent, pos, size).AddComponent<eng::Image>();
        img.color = {0.2f, 0.25f, 0.35f + 0.01f * static_cast<float>(i), 0.8f};
        if (i % 4 == 0) {
            img.type = eng::ImageType::Filled;
            img.fillAmount = 0.7f;
        }
    }
    for (int i = 0; i < 20; ++i) {
        auto [pos, size] = slot(250, 60);
        eng::SceneObject& o = UiObject(app, "Button" + std::to_string(i), parent, pos, size);
        auto& img = o.AddComponent<eng::Image>();
        img.SetSprite(buttonSprite);
        img.type = eng::ImageType::Sliced;
        o.AddComponent<eng::Button>();
    }
    for (int i = 0; i < 40; ++i) {
        auto [pos, size] = slot(250, 60);
        eng::SceneObject& o = UiObject(app, "Text" + std::to_string(i), parent, pos, size);
        auto& text = o.AddComponent<eng::Text>();
        text.fontSize = 36;
        text.alignment = eng::TextAnchor::MiddleCenter;
        auto& counter = o.AddComponent<Counter>();
        counter.text = &text;
        counter.value = i * 1000;
    }
}

Scene MakeScene() {
    Scene s;
    if (!std::getenv("DISPLAY")) {
        s.error = "needs an X display (run under xvfb-run -a -s \"-screen 0 1080x1920x24\")";
        return s;
    }
    eng::AppOptions o;
    o.contentDir = ContentDir();
    s.app = std::make_unique<eng::App>(o);
    s.app->log.SetEcho(false);
    s.app->clock.MakeVirtual();
    app::EngineSetup setup;
    setup.window = true;
    setup.network = false;
    setup.width = kWidth;
    setup.height = kHeight;
    s.engine = app::InstallEngine(*s.app, setup);
    if (!s.engine.renderer || !s.engine.renderer->ok()) {
        s.error = "no GL window or renderer could be made";
        return s;
    }
    BuildWorld(*s.app);
    BuildCanvas(*s.app);
    // Past Start, mesh and texture uploads, and the glyph atlas filling with every digit.
    for (int i = 0; i < 30; ++i) s.app->RunFrame(kDt);
    return s;
}

void Report(benchmark::State& state, const Scene& s) {
    const eng::RenderStats& st = s.engine.renderer->stats();
    const eng::Screen& screen = s.app->Service<eng::Screen>();
    state.counters["meshes"] = st.meshes;
    state.counters["casters"] = st.shadowCasters;
    state.counters["uiCmds"] = st.uiCommands;
    state.counters["draws"] = st.drawCalls;
    state.counters["px_w"] = screen.width;
    state.counters["px_h"] = screen.height;
}

void BM_RenderFrameCpu(benchmark::State& state) {
    Scene s = MakeScene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.engine.renderer->ReadPixel(0, 0);  // the GPU has finished the last frame
        s.engine.window->Present();          // and it is on screen: RunFrame presents nothing
        state.ResumeTiming();
        s.app->RunFrame(kDt);
    }
    Report(state, s);
}
BENCHMARK(BM_RenderFrameCpu)->Unit(benchmark::kMillisecond);

void BM_RenderFrameFull(benchmark::State& state) {
    Scene s = MakeScene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        s.app->RunFrame(kDt);
        benchmark::DoNotOptimize(s.engine.renderer->ReadPixel(0, 0));
    }
    Report(state, s);
}
BENCHMARK(BM_RenderFrameFull)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
