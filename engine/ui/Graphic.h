#pragma once
// Graphics drawn by a Canvas: Image (solid colour or sprite; simple, 9-sliced or filled),
// RawImage (a whole texture), Text, and Shadow (an offset copy of its object's graphics drawn
// behind them). Every Graphic has a colour, a raycastTarget flag and the enabled flag of its
// component; a Button's pressed tint multiplies the colour without changing it.

#include <memory>
#include <string>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Font.h"

namespace eng {

/// What a graphic needs to emit itself.
struct UiPaint {
    Rect rect;    ///< screen pixels
    Vec2 scale;   ///< screen pixels per reference pixel (ancestor scales included)
    Color color;  ///< final colour: graphic colour x tint, alpha x canvas groups
};

class Graphic : public Component, public Fadeable, public Colorable {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    /// A backdrop whose top edge meets the top of its root canvas is drawn on up under the
    /// display cut-out (the top inset), so no bare strip shows there; its children still lay out
    /// below the cut-out, and touches there do not reach it.
    bool coverCutOut = false;

    template <class T>
    static void Describe(Fields<T>& f) {
        f("color", &T::color)("raycastTarget", &T::raycastTarget)("coverCutOut", &T::coverCutOut);
    }

    /// Append this graphic's geometry for `paint`.
    virtual void Populate(UiDrawList& out, const UiPaint& paint) = 0;
    /// Whether `p` hits the graphic inside `rect` (the rectangle by default).
    virtual bool HitTest(Vec2 p, const Rect& rect) const { return rect.Contains(p); }

    /// Multiplier applied at draw time (Button press tint).
    Color tint = Color::White();

    float GetAlpha() const override { return color.a; }
    void SetAlpha(float a) override { color.a = a; }
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
/// Fill origins: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top;
/// Radial360 0 bottom, 1 right, 2 top, 3 left.

class Image : public Graphic, public Fillable {
public:
    Asset<Sprite> sprite;  ///< none: a solid rectangle of `color`
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool fillCenter = true;  ///< sliced: draw the middle piece

    static void Describe(Fields<Image>& f);

    /// Use a sprite made at run time (store pictures, ad end cards).
    void SetSprite(std::shared_ptr<Sprite> s) { sprite = Asset<Sprite>("", std::move(s)); }

    void Populate(UiDrawList& out, const UiPaint& paint) override;
    float GetFillAmount() const override { return fillAmount; }
    void SetFillAmount(float f) override { fillAmount = Clamp01(f); }
};

class RawImage : public Graphic {
public:
    Asset<Texture> texture;   ///< none: a solid rectangle
    Vec4 uvRect{0, 0, 1, 1};  ///< x, y, width, height in texture coordinates

    static void Describe(Fields<RawImage>& f);
    /// Use a texture made at run time (video frames, GIF frames).
    void SetTexture(std::shared_ptr<Texture> t) { texture = Asset<Texture>("", std::move(t)); }
    void Populate(UiDrawList& out, const UiPaint& paint) override;
};

class Text : public Graphic {
public:
    std::string text;
    std::string font = FontLibrary::kDefaultFont;
    float fontSize = 40;  ///< reference pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  ///< false: lines run past the rectangle's sides
    float lineSpacing = 1;
    bool bestFit = false;
    float minSize = 10, maxSize = 80;

    static void Describe(Fields<Text>& f);
    void Populate(UiDrawList& out, const UiPaint& paint) override;
    /// Size of the text at fontSize in reference pixels, unwrapped.
    Vec2 PreferredSize();
    /// The font (loaded on first use).
    Font& GetFont();

private:
    std::shared_ptr<Font> font_;
    std::string loadedPath_;
    // The last layout and what it was made from: static labels skip re-laying out every frame
    // (glyphs never move in the atlas, so cached texture coordinates stay valid).
    struct Cached {
        std::string text;
        Rect rect;
        TextLayoutOptions options;
        bool bestFit = false;
        float minSize = 0, maxSize = 0;
        const Font* font = nullptr;
        TextLayout layout;
    };
    std::unique_ptr<Cached> cache_;
};

class Shadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};  ///< reference pixels

    static void Describe(Fields<Shadow>& f);
};

}  // namespace eng

ENG_ENUM_NAMES(eng::ImageType, {eng::ImageType::Simple, "Simple"}, {eng::ImageType::Sliced, "Sliced"},
               {eng::ImageType::Filled, "Filled"});
ENG_ENUM_NAMES(eng::FillMethod, {eng::FillMethod::Horizontal, "Horizontal"},
               {eng::FillMethod::Vertical, "Vertical"}, {eng::FillMethod::Radial360, "Radial360"});
