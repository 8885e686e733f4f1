#pragma once
// How other modules hand geometry to the renderer without depending on GL:
//  - WorldQuadSource: camera-relative, alpha-blended textured triangles in world space drawn after
//    the opaque scene (sprites, particles, 3D text labels);
//  - UiSource: the screen-space UI drawn last, over everything.
// Sources register with the Renderer system (engine/render/Renderer.h); headless runs have no
// renderer and nothing is drawn, but sources still build their lists when asked by tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"

namespace eng {

class Camera;

struct WorldVertex {
    Vec3 pos;
    Vec2 uv;
    Color color;
};

struct WorldDrawCmd {
    std::shared_ptr<Texture> texture;  ///< nullptr = plain colour
    uint32_t firstIndex = 0, indexCount = 0;
    bool alphaMask = false;  ///< texture is coverage (glyphs)
    bool depthTest = true;
};

struct WorldDrawList {
    std::vector<WorldVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<WorldDrawCmd> commands;
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    /// Quad with corners in world space (bl, br, tr, tl) and uvs.
    void AddQuad(const std::shared_ptr<Texture>& tex, const Vec3 corners[4], const Vec2 uvs[4], Color color,
                 bool alphaMask = false, bool depthTest = true) {
        if (commands.empty() || commands.back().texture != tex || commands.back().alphaMask != alphaMask ||
            commands.back().depthTest != depthTest) {
            WorldDrawCmd c;
            c.texture = tex;
            c.firstIndex = static_cast<uint32_t>(indices.size());
            c.alphaMask = alphaMask;
            c.depthTest = depthTest;
            commands.push_back(std::move(c));
        }
        uint32_t base = static_cast<uint32_t>(vertices.size());
        for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
        commands.back().indexCount += 6;
    }
};

class WorldQuadSource {
public:
    virtual ~WorldQuadSource() = default;
    /// Append this frame's world-space quads as seen by `camera`.
    virtual void BuildWorldQuads(const Camera& camera, WorldDrawList& out) = 0;
};

class UiSource {
public:
    virtual ~UiSource() = default;
    /// Append this frame's UI for a screen of `width` x `height` pixels.
    virtual void BuildUi(int width, int height, UiDrawList& out) = 0;
    /// Sources draw in ascending order (the game UI 0, ad overlays above it).
    virtual int UiOrder() const { return 0; }
};

}  // namespace eng
