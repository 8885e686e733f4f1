/*
 * Lays out a string as one block and emits its glyphs as quads in the plane of the transform's
 * right and up axes. Enabling registers the label with the UiHub and disabling removes it;
 * BuildWorldQuads ignores the camera and forwards to Build. The font is kept between calls, but
 * the layout is made anew each time.
 */
#include "engine/ui/TextLabel.h"

#include "engine/core/App.h"
#include "engine/ui/Canvas.h"

namespace eng {

void TextLabel::Describe(Fields<TextLabel>& f) {
    f("text", &TextLabel::text)("font", &TextLabel::font)("fontSize", &TextLabel::fontSize)(
        "color", &TextLabel::color)("alignment", &TextLabel::alignment)("rasterSize", &TextLabel::rasterSize)(
        "depthTest", &TextLabel::depthTest);
}

void TextLabel::BuildWorldQuads(const Camera&, WorldDrawList& out) {
    Build(out);
}

void TextLabel::Build(WorldDrawList& out) {
    // Checked before the font is fetched, so a label with nothing to show loads none.
    if (!isActiveAndEnabled() || text.empty() || color.a <= 0 || rasterSize <= 0) return;
    if (!font_ || loadedPath_ != font) {
        font_ = FontLibrary::Of(app()).Get(app(), font.empty() ? FontLibrary::kDefaultFont : font);
        loadedPath_ = font;
    }
    TextLayoutOptions o;
    o.pixelSize = rasterSize;
    o.alignment = alignment;
    // The box below has no width, so there is nothing to wrap against.
    o.wrap = false;
    // A zero-size box at the origin: alignment places the block around the anchor point.
    TextLayout layout = font_->Layout(text, Rect{}, o);
    // Converts glyph pixels to world units: fontSize 1 over 64 pixels makes a 32-pixel glyph 0.5
    // units wide.
    const float k = fontSize / layout.pixelSize;
    const Vec3 s = transform().lossyScale();
    const Vec3 origin = transform().position();
    const Vec3 right = transform().right() * (k * s.x), up = transform().up() * (k * s.y);
    for (const GlyphQuad& g : layout.glyphs) {
        const float x0 = g.rect.x, y0 = g.rect.y, x1 = g.rect.x + g.rect.width, y1 = g.rect.y + g.rect.height;
        const Vec3 corners[4] = {origin + right * x0 + up * y0, origin + right * x1 + up * y0,
                                 origin + right * x1 + up * y1, origin + right * x0 + up * y1};
        const Vec2 uvs[4] = {{g.uv0.x, g.uv0.y}, {g.uv1.x, g.uv0.y}, {g.uv1.x, g.uv1.y}, {g.uv0.x, g.uv1.y}};
        out.AddQuad(font_->pages()[static_cast<size_t>(g.page)], corners, uvs, color, true, depthTest);
    }
}

void TextLabel::OnEnable() {
    UiHub::Of(app()).AddLabel(this);
}

void TextLabel::OnDisable() {
    // The hub was given a plain pointer to this label, so it has to be withdrawn here.
    UiHub::Of(app()).RemoveLabel(this);
}

}  // namespace eng
