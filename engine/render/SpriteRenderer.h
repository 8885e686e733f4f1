#pragma once
// SpriteRenderer: a textured quad in the world, drawn with the blended world-quad pass. The quad
// lies in the object's x/y plane (facing -z) or, with billboard, faces the camera.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Texture.h"

namespace eng {

class SpriteRenderer : public Component, public WorldQuadSource {
public:
    Asset<Sprite> sprite;
    Color color = Color::White();
    Vec2 size;  ///< world units; zero = the sprite's pixels / pixelsPerUnit (1x1 without a sprite)
    bool flipX = false, flipY = false;
    bool billboard = false;
    bool depthTest = true;

    static void Describe(Fields<SpriteRenderer>& f);
    void SetSprite(std::shared_ptr<Sprite> s) { sprite = Asset<Sprite>("", std::move(s)); }
    /// Size in world units before the transform's scale.
    Vec2 WorldSize() const;
    void BuildWorldQuads(const Camera& camera, WorldDrawList& out) override;
};

}  // namespace eng
