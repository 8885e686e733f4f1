// Windowed rendering checks. They need an X display: CI runs this binary under
//   xvfb-run -a -s "-screen 0 1080x1920x24"
// and without DISPLAY they skip. They run twice: on desktop GL, and as "gles.*" through OpenGL ES
// 3.0 (STRAPGO_GL=es).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"
#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

// An empty DISPLAY counts as no display, the same as an unset one.
bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// Brightness with the Rec. 709 weights. They sum to 1, so a grey keeps its own value and white
// gives 1, and differences between two results can be read as fractions of full brightness.
float Luma(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// SetUp only decides whether to skip; each test then builds its own app, through Open() or by
// hand. The app in t owns the systems, so window and renderer are valid only while t lives and
// stay null until Open() has run.
struct Windowed : ::testing::Test {
    std::unique_ptr<test::TestApp> t;
    Window* window = nullptr;
    Renderer* renderer = nullptr;

    void Open(WindowOptions wo = {}) {
        t = std::make_unique<test::TestApp>();
        RegisterRenderComponents((*t)->registry);
        wo.targetFps = 0;
        wo.title = "render test";
        // A test can ask for ES by itself. The run-wide choice can add ES to that request but does
        // not take it away.
        wo.gles = wo.gles || test::WantGles();
        window = &(*t)->AddSystem(std::make_unique<Window>(t->app(), wo));
        ASSERT_TRUE(window->ok()) << "no GL window on this display";
        // ok() alone is not enough here: Window can fall back to desktop GL, and the "gles.*" run
        // would then pass without touching ES.
        ASSERT_EQ(window->gles(), wo.gles) << "asked for OpenGL ES 3.0, got desktop GL";
        renderer = &(*t)->AddSystem(std::make_unique<Renderer>(t->app()));
        ASSERT_TRUE(renderer->ok()) << "shaders did not build";
    }
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    // Returns null when the text does not parse, so callers assert on the result before they use
    // the scene. Needs Open() first, which creates the app and registers the render components.
    SceneObject* LoadScene() {
        std::ifstream in(test::SourceDir() + "/engine/render/tests/scenes/lit_box.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto json = ParseJson(text);
        if (!json) return nullptr;
        return (*t)->InstantiateJson(*json, nullptr, "lit_box.json");
    }
    // Goes through the main camera, so a scene that has one must be loaded first. The depth in z
    // is dropped.
    Vec2 ScreenOf(Vec3 world) {
        Vec3 s = Camera::main(t->app())->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Reads the pixel that a world point projects to, cut down to whole coordinates. The colour
    // belongs to whatever was drawn there, which may be something in front of or behind the point,
    // and it reflects the last frame rendered, so render after a change before calling this.
    Color At(Vec3 world) {
        Vec2 p = ScreenOf(world);
        return renderer->ReadPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

TEST_F(Windowed, LitBoxCastsAShadowUnderASkyGradient) {
    Open();
    ASSERT_NE(LoadScene(), nullptr);
    t->Frames(2);
    Screen& s = (*t)->Service<Screen>();
    EXPECT_EQ(s.width, window->drawableWidth());
    EXPECT_EQ(s.height, window->drawableHeight());
    // Cross-multiplied to stay in integers: 540 * 16 and 960 * 9 are both 8640.
    EXPECT_EQ(s.width * 16, s.height * 9);  // portrait 540x960 by default

    test::TempDir dir;
    std::string shot = dir.str() + "/lit_box.png";
    ASSERT_TRUE(renderer->Screenshot(shot));
    // Setting this variable keeps a copy to look at after the temporary directory is gone; the
    // copy itself is not checked.
    if (const char* keep = std::getenv("STRAPGO_KEEP_SHOTS"))
        renderer->Screenshot(std::string(keep) + "/lit_box.png");
    auto png = Texture::FromFile(shot);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width(), s.width);
    ASSERT_EQ(png->height(), s.height);

    // One point on top of the box, one on the ground just beside it and one on open ground. They
    // are compared with each other instead of with fixed colours, so moderate lighting changes do
    // not break the test.
    Color top = At({0, 1.0f, 0});
    Color shadow = At({0.85f, 0, 0.05f});
    Color litGround = At({-1.2f, 0, -1.0f});
    EXPECT_GT(Luma(top), Luma(shadow) + 0.05f) << "lit top face should be brighter than the shadow beside it";
    EXPECT_GT(Luma(litGround), Luma(shadow) + 0.15f) << "the ground next to the shadow should be lit";

    Camera& cam = *Camera::main(t->app());
    // Rows count upward from the bottom, so height - 2 lies just below the top edge, where the
    // gradient has all but reached skyTop.
    Color sky = renderer->ReadPixel(s.width / 2, s.height - 2);
    EXPECT_NEAR(sky.r, cam.skyTop.r, 0.03f);
    EXPECT_NEAR(sky.g, cam.skyTop.g, 0.03f);
    EXPECT_NEAR(sky.b, cam.skyTop.b, 0.03f);
    // The screenshot file holds the same pixels as the frame (PNG rows flipped back on load).
    size_t i = (static_cast<size_t>(s.height - 2) * static_cast<size_t>(s.width) +
                static_cast<size_t>(s.width / 2)) *
               4;
    // At 540x960, i is (958 * 540 + 270) * 4 = 2070360, the red byte of the same pixel as sky. The
    // tolerance is one step of an 8-bit channel.
    EXPECT_NEAR(png->pixels()[i] / 255.0f, sky.r, 1.0f / 255);
    EXPECT_GT(renderer->stats().shadowCasters, 0);
}

// Samples one point on the box's top face after each change, with a single frame in between, so a
// renderer that kept old material state would show the previous colour.
TEST_F(Windowed, MaterialSwapAndDisableShowOnTheNextFrame) {
    Open();
    SceneObject* root = LoadScene();
    ASSERT_NE(root, nullptr);
    auto* box = root->transform().Find("Box")->object().GetComponent<MeshRenderer>();
    ASSERT_NE(box, nullptr);
    t->Frame();
    Color orange = At({0, 1.0f, 0});
    EXPECT_GT(orange.r, orange.b);
    ASSERT_TRUE(box->SetMaterial(0));
    t->Frame();
    Color blue = At({0, 1.0f, 0});
    EXPECT_GT(blue.b, blue.r);
    ASSERT_TRUE(box->SetMaterial(1));  // unlit white: exactly its colour
    t->Frame();
    Color white = At({0, 1.0f, 0});
    EXPECT_GT(white.r, 0.98f);
    EXPECT_GT(white.b, 0.98f);
    // An index outside the material list is refused with false.
    EXPECT_FALSE(box->SetMaterial(5));
    box->SetEnabled(false);
    t->Frame();
    Color ground = At({0, 1.0f, 0});  // now the ground behind where the box was
    EXPECT_LT(ground.r, 0.98f);
    // Red and green lie close together on the ground, unlike on the orange box, and the check
    // above rules out the white one.
    EXPECT_NEAR(ground.r, ground.g, 0.12f);
}

TEST_F(Windowed, CustomMeshIsUploadedOnlyWhenChangedAndDrawnWhereItNowIs) {
    Open();
    ASSERT_NE(LoadScene(), nullptr);
    SceneObject& obj = (*t)->CreateObject("Slab");
    MeshRenderer& mr = obj.AddComponent<MeshRenderer>();
    mr.material.color = {0, 1, 0, 1};
    mr.material.lit = false;
    // Moves the vertices themselves and leaves the object's transform alone, so the slab can
    // change place on screen only if the new vertex data reaches the GPU.
    auto slabAt = [](Vec3 centre, Vec3 size) {
        Mesh m = MakeBox(size);
        for (Vec3& p : m.positions) p = p + centre;
        return m;
    };
    // The material is unlit pure green, so lighting cannot shift the colour and the limits can be
    // tight.
    auto green = [&](Vec3 p) {
        Color c = At(p);
        return c.g > 0.95f && c.r < 0.05f && c.b < 0.05f;
    };
    // The slabs are 0.6 wide and centred 2.6 apart, which leaves a gap of 2.0, so one cannot cover
    // the other's sample point.
    const Vec3 left{-1.3f, 0.3f, -2.5f}, right{1.3f, 0.3f, -2.5f};
    mr.SetCustomMesh(slabAt(left, {0.6f, 0.6f, 0.6f}));
    t->Frame();
    EXPECT_TRUE(green(left));
    EXPECT_FALSE(green(right));
    // Baselines taken with the slab already uploaded: held includes it and the scene's own meshes.
    size_t held = renderer->gpuMeshCount();
    uint64_t uploads = renderer->meshUploads();
    t->Frames(3);
    EXPECT_EQ(renderer->meshUploads(), uploads) << "an unchanged mesh is not sent again";

    mr.SetCustomMesh(slabAt(right, {0.6f, 0.6f, 0.6f}));  // same size: written over in place
    t->Frame();
    EXPECT_EQ(renderer->meshUploads(), uploads + 1);
    EXPECT_EQ(renderer->gpuMeshCount(), held);
    EXPECT_TRUE(green(right));
    EXPECT_FALSE(green(left));

    Mesh bigger = MakeSphere(0.4f, 32, 24);  // more vertices than the buffers hold
    for (Vec3& p : bigger.positions) p = p + left;
    mr.SetCustomMesh(bigger);
    t->Frame();
    EXPECT_TRUE(green(left));
    EXPECT_FALSE(green(right));

    // An empty mesh must clear the slab from the picture, not leave the last uploaded one on
    // screen.
    mr.SetCustomMesh(Mesh{});  // nothing to draw
    t->Frame();
    EXPECT_FALSE(green(left));

    mr.SetCustomMesh(slabAt(left, {0.6f, 0.6f, 0.6f}));
    t->Frame();
    // Asserted so that the later absence of green proves the removal, and so that there is a mesh
    // left to free.
    ASSERT_TRUE(green(left));
    (*t)->Destroy(&obj);
    // At 60 steps a second, 130 frames are about 2.17 s.
    t->Frames(130);  // a custom mesh nobody draws any more is freed within a couple of seconds
    EXPECT_EQ(renderer->gpuMeshCount(), held - 1);
    EXPECT_FALSE(green(left));
}

// A UI source drawing a clipped quad over the scene, and a sprite through the world-quad pass.
struct RedSquare : UiSource {
    int order = 0;
    Color color{1, 0, 0, 1};
    void BuildUi(int, int, UiDrawList& out) override {
        Vec2 c[4] = {{10, 10}, {110, 10}, {110, 110}, {10, 110}};
        Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // x, y, width, height: it keeps x from 10 to 60 and the full height from 10 to 110.
        Rect clip{10, 10, 50, 100};  // only the left half survives
        out.AddQuad(nullptr, c, uv, color, false, &clip);
    }
    int UiOrder() const override { return order; }
};

// Green is added first but has the higher order, so the expected mix appears only if sources are
// sorted by UiOrder() and not by when they were added.
TEST_F(Windowed, UiDrawsOverTheSceneInOrderAndClipped) {
    Open();
    ASSERT_NE(LoadScene(), nullptr);
    RedSquare red, green;
    green.order = 5;
    green.color = {0, 1, 0, 0.5f};
    renderer->AddUiSource(&green);
    renderer->AddUiSource(&red);
    auto& spriteObj = (*t)->CreateObject("Sprite");
    spriteObj.transform().localPosition = {0, 3, 0};
    auto& sprite = spriteObj.AddComponent<SpriteRenderer>();
    sprite.SetSprite(
        std::make_shared<Sprite>(Sprite{Texture::Solid({0.1f, 0.1f, 0.9f, 1}), {}, {}, {0.5f, 0.5f}, 100}));
    sprite.size = {1, 1};
    sprite.billboard = true;
    t->Frame();
    Color inside = renderer->ReadPixel(30, 50);
    // Half of 1.0 red remains and half of 1.0 green is added, giving 0.5 each. In the reverse
    // order opaque red would hide the green: 1 and 0.
    EXPECT_NEAR(inside.r, 0.5f, 0.03f);  // red, then half-transparent green over it
    EXPECT_NEAR(inside.g, 0.5f, 0.03f);
    // x = 90 is inside the quad but past the clip edge at 60. Unclipped, it would show the same
    // red and green mix with almost no blue, which the second check rules out.
    Color clipped = renderer->ReadPixel(90, 50);
    EXPECT_LT(clipped.r, 0.9f);
    EXPECT_FALSE(clipped.r > 0.45f && clipped.g > 0.45f && clipped.b < 0.1f);
    Color sp = At({0, 3, 0});
    EXPECT_GT(sp.b, 0.85f);
    EXPECT_LT(sp.r, 0.15f);
    // The sources are locals of this test while the renderer lives on in the fixture, so they must
    // be removed before the test returns.
    renderer->RemoveUiSource(&green);
    renderer->RemoveUiSource(&red);
    t->Frame();
    EXPECT_LT(renderer->ReadPixel(30, 50).r, 0.9f);
}

// Asks for ES in both runs, whatever STRAPGO_GL says. The app is built by hand because Open()
// treats a missing window as a failure, while here it is a reason to skip.
TEST_F(Windowed, ShadersBuildAsOpenGlEs3) {
    WindowOptions wo;
    wo.gles = true;
    wo.msaa = 0;
    t = std::make_unique<test::TestApp>();
    wo.targetFps = 0;
    auto& w = (*t)->AddSystem(std::make_unique<Window>(t->app(), wo));
    if (!w.ok()) GTEST_SKIP() << "no OpenGL ES 3.0 context on this display";
    auto& r = (*t)->AddSystem(std::make_unique<Renderer>(t->app()));
    EXPECT_EQ(r.shaderDialect(), "300 es");
    EXPECT_TRUE(r.ok()) << "see the log for the shader that failed";
}

// A driver without OpenGL ES 3.0 (Mesa told to offer ES 2.0 only) still gets a window: desktop GL.
TEST_F(Windowed, WithoutEs3TheWindowFallsBackToDesktopGl) {
    const char* before = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string saved = before ? before : "";
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    WindowOptions wo;
    wo.gles = true;
    wo.targetFps = 0;
    t = std::make_unique<test::TestApp>();
    auto& w = (*t)->AddSystem(std::make_unique<Window>(t->app(), wo));
    // Restored before the first assertion: a failing ASSERT returns at once and would leave the
    // override set for later tests in this process. A variable that was unset is removed again,
    // not set to an empty string.
    if (before)
        ::setenv("MESA_GLES_VERSION_OVERRIDE", saved.c_str(), 1);
    else
        ::unsetenv("MESA_GLES_VERSION_OVERRIDE");
    ASSERT_TRUE(w.ok()) << "no window at all when ES 3.0 is missing";
    EXPECT_FALSE(w.gles());
    auto& r = (*t)->AddSystem(std::make_unique<Renderer>(t->app()));
    EXPECT_EQ(r.shaderDialect(), "330 core");
    EXPECT_TRUE(r.ok());
}

}  // namespace
}  // namespace eng
