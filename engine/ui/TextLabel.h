#pragma once
// TextLabel: text in the 3D world (level-map numbers, the countdown). Glyphs lie in the plane of
// the transform's right and up axes, readable from a camera looking along the transform's
// forward; the anchor point is the transform's position and `alignment` says where it sits on the
// text block. Drawn as alpha-masked world quads through the UiHub's renderer hookup.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/DrawHooks.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Font.h"

namespace eng {

class TextLabel : public Component, public WorldQuadSource, public Fadeable, public Colorable {
public:
    std::string text;
    std::string font = FontLibrary::kDefaultFont;
    float fontSize = 1;  ///< world units per em (before the transform's scale)
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float rasterSize = 64;  ///< glyph pixels per em in the atlas
    bool depthTest = true;

    static void Describe(Fields<TextLabel>& f);

    void BuildWorldQuads(const Camera& camera, WorldDrawList& out) override;
    /// Same as BuildWorldQuads without a camera (labels do not depend on it).
    void Build(WorldDrawList& out);

    float GetAlpha() const override { return color.a; }
    void SetAlpha(float a) override { color.a = a; }
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Font> font_;
    std::string loadedPath_;
};

}  // namespace eng
