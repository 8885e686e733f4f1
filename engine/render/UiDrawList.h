#pragma once
// UiDrawList: what the UI toolkit hands the renderer each frame: textured, coloured triangles in
// screen pixels (origin bottom-left), drawn in order over the 3D scene, with optional clipping.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace eng {

struct UiVertex {
    Vec2 pos;  ///< screen pixels, origin bottom-left
    Vec2 uv;   ///< texture coordinates, v = 0 at the bottom of the texture
    Color color;
};

struct UiDrawCmd {
    std::shared_ptr<Texture> texture;  ///< nullptr = plain colour
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool clip = false;
    Rect clipRect;           ///< screen pixels
    bool alphaMask = false;  ///< texture is a coverage mask (glyphs): colour * texture alpha
};

class UiDrawList {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCmd> commands;

    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    /// Quad with corners bl, br, tr, tl and their uvs; merges into the last command when the
    /// texture and clip match.
    void AddQuad(const std::shared_ptr<Texture>& tex, const Vec2 corners[4], const Vec2 uvs[4], Color color,
                 bool alphaMask = false, const Rect* clip = nullptr);
    /// Triangles (indices relative to the given vertices).
    void AddMesh(const std::shared_ptr<Texture>& tex, const std::vector<UiVertex>& verts,
                 const std::vector<uint32_t>& idx, bool alphaMask = false, const Rect* clip = nullptr);
};

}  // namespace eng
