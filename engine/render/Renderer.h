#pragma once
// Renderer: the OpenGL 3.3 core renderer (shaders stay inside OpenGL ES 3.0). Needs a current GL
// context (the Window makes one); headless runs simply do not add it. Each frame, in Render():
//   for every enabled Camera by ascending depth: clear (solid colour or vertical sky gradient),
//   shadow map from the main directional Light, lit/unlit MeshRenderers, then the world-quad
//   sources (sprites, particles, labels) blended back to front;
//   after all cameras: the UI sources in ascending UiOrder, in screen pixels, blended and clipped.
// World-quad and UI sources are found two ways: components that implement the interface, and
// anything registered with Add...Source (removed again before it dies).
// It draws the same through OpenGL ES 3.0 (the "300 es" shaders) and uses only what ES 3.0
// guarantees: RGBA8 textures and colour targets, 24-bit depth renderbuffers, a 24-bit (else 16-bit)
// depth texture for the shadow map sampled NEAREST, 32-bit indices, no float formats, no mipmaps.
// What it does not do: multiple lights, point/spot lights, mipmaps, culling masks, post effects.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Math.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Texture.h"

namespace eng {

class Camera;
class Light;
class MeshRenderer;
struct Mesh;

/// An offscreen colour target (FBO + colour texture + depth). Its texture() can be drawn like any
/// texture (UI raw images, video). Needs a current GL context.
class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool valid() const { return fbo_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t framebuffer() const { return fbo_; }
    /// The colour buffer as a Texture (its GPU slot is the FBO's texture; pixels() stay empty).
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    /// RGBA8 pixels, bottom row first.
    std::vector<uint8_t> ReadPixels() const;

private:
    int width_ = 0, height_ = 0;
    uint32_t fbo_ = 0, depth_ = 0;
    std::shared_ptr<Texture> texture_;
};

struct RendererOptions {
    int shadowMapSize = 2048;
    float shadowDistance = 40;  ///< shadows cover the view up to this far (world units)
};

struct RenderStats {
    int cameras = 0, meshes = 0, shadowCasters = 0, worldQuads = 0, uiCommands = 0, drawCalls = 0;
};

class Renderer final : public System {
public:
    explicit Renderer(App& app, RendererOptions options = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// False when the shaders did not build (logged); Render() then only clears.
    bool ok() const { return ok_; }
    /// "330 core" or "300 es": the GLSL dialect the shaders were built as.
    const std::string& shaderDialect() const { return dialect_; }

    void AddWorldQuadSource(WorldQuadSource* s);
    void RemoveWorldQuadSource(WorldQuadSource* s);
    void AddUiSource(UiSource* s);
    void RemoveUiSource(UiSource* s);

    void Render() override;
    /// Draw one camera into `target` (nullptr = the default framebuffer) without the UI.
    void RenderCamera(const Camera& camera, RenderTarget* target = nullptr);

    /// Save the last frame drawn to the default framebuffer as PNG; false (logged) on failure.
    bool Screenshot(const std::string& path);
    /// The last frame's pixel at (x, y), origin bottom-left; transparent black outside.
    Color ReadPixel(int x, int y);
    /// The whole last frame, RGBA8, bottom row first.
    std::vector<uint8_t> ReadFramebuffer(int& width, int& height);

    const RenderStats& stats() const { return stats_; }
    /// How many vertex uploads were made so far (new meshes and refreshed custom meshes).
    uint64_t meshUploads() const { return meshUploads_; }
    /// GPU meshes currently held (shared primitive shapes plus live custom meshes).
    size_t gpuMeshCount() const { return meshes_.size(); }

    /// Make sure `tex` is on the GPU (uploads on first use or when its version changed); the GL
    /// texture name, or a white texture when `tex` is null or empty.
    uint32_t TextureId(const std::shared_ptr<Texture>& tex);

private:
    struct GpuMesh {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        int count = 0;
        uint64_t lastUsed = 0;
        bool custom = false;
        uint64_t version = 0;               // custom meshes: the MeshRenderer::customVersion() uploaded
        size_t vboBytes = 0, iboBytes = 0;  // buffer sizes, so a same-size refresh overwrites in place
    };
    struct Program {
        uint32_t id = 0;
        std::map<std::string, int, std::less<>> uniforms;  // looked up by name without a copy
        int U(const char* name);
    };
    bool BuildShaders();
    void BuildShadowMap();
    bool BuildProgram(Program& p, const char* vs, const char* fs, const char* what);
    GpuMesh& MeshFor(const MeshRenderer& mr);
    void Upload(GpuMesh& g, const Mesh& m);
    void Release(const GpuMesh& g);
    void DrawScene(const Camera& camera, int width, int height, uint32_t fbo);
    bool DrawShadowMap(const Camera& camera, const Light& light, const std::vector<MeshRenderer*>& meshes,
                       float aspect, Mat4& lightViewProj);
    void DrawWorldQuads(const Camera& camera, const Mat4& viewProj);
    void DrawUi(int width, int height);
    void StreamWorld(const WorldDrawList& list);

    App& app_;
    RendererOptions options_;
    bool ok_ = false;
    std::string dialect_;
    Program mesh_, depth_, sky_, world_, ui_;
    uint32_t emptyVao_ = 0;
    uint32_t worldVao_ = 0, worldVbo_ = 0, worldIbo_ = 0;
    uint32_t uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    uint32_t shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    std::shared_ptr<Texture> white_;
    std::map<std::string, GpuMesh> meshes_;
    std::vector<float> vertexScratch_;  // interleaved upload data, kept to avoid a new one each frame
    std::vector<std::weak_ptr<Texture>> uploaded_;
    std::vector<WorldQuadSource*> worldSources_;
    std::vector<UiSource*> uiSources_;
    UiDrawList uiList_;
    WorldDrawList worldList_;
    RenderStats stats_;
    uint64_t frame_ = 0;
    uint64_t meshUploads_ = 0;
};

}  // namespace eng
