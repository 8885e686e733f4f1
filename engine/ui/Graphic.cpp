/*
 * Turns images, raw textures and text into textured geometry appended to a UiDrawList, in screen
 * pixels. Each Populate takes its final rectangle, scale and colour from UiPaint, works out
 * positions and texture coordinates side by side, and emits them through Quad; only the radial
 * fill builds a mesh of its own. Images keep nothing between calls, while Text holds on to its
 * font and last layout and rebuilds them when an input changes.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"

namespace eng {

namespace {

// Corners and texture coordinates both run bottom-left, bottom-right, top-right, top-left; the two
// arrays must keep the same order or the picture twists.
void Quad(UiDrawList& out, const std::shared_ptr<Texture>& tex, float x0, float y0, float x1, float y1,
          Vec2 uv0, Vec2 uv1, Color c, bool alphaMask = false) {
    // Sliced images count on this: a border of 0 makes two neighbouring cut lines equal, and that
    // row or column of pieces drops out here.
    if (x1 <= x0 || y1 <= y0) return;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const Vec2 uvs[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
    out.AddQuad(tex, corners, uvs, c, alphaMask);
}

// The largest rectangle of `aspect` (w/h) centred in `r`.
Rect FitAspect(const Rect& r, float aspect) {
    // Both values are divisors below, so a degenerate input hands the rectangle back unchanged.
    if (aspect <= 0 || r.height <= 0) return r;
    // Height is the limit when the rectangle is too wide: 200x100 at aspect 1 becomes 100x100,
    // moved right by 50.
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

}  // namespace

// ---------------------------------------------------------------- image

void Image::Describe(Fields<Image>& f) {
    Graphic::Describe(f);
    f("sprite", &Image::sprite)("imageType", &Image::type)("fillMethod", &Image::fillMethod)(
        "fillOrigin", &Image::fillOrigin)("fillAmount", &Image::fillAmount)(
        "fillClockwise", &Image::fillClockwise)("preserveAspect", &Image::preserveAspect)("fillCenter",
                                                                                          &Image::fillCenter);
}

// The order of the cases matters. Sliced returns before preserveAspect is looked at, so it always
// fills the whole rectangle; a Sliced image without a usable texture falls through to the plain
// quad.
void Image::Populate(UiDrawList& out, const UiPaint& paint) {
    Rect r = paint.rect;
    if (r.width <= 0 || r.height <= 0) return;
    std::shared_ptr<Texture> tex;
    // These defaults stay when there is no usable texture: tex is null and the shape is drawn in
    // the plain colour.
    Vec2 uv0{0, 0}, uv1{1, 1};
    Rect pixels;
    if (sprite && sprite->texture && sprite->texture->width() > 0 && sprite->texture->height() > 0) {
        tex = sprite->texture;
        pixels = sprite->PixelRect();
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        // Sprite pixels become texture fractions: x 64 and width 32 in a texture 256 wide give u
        // from 0.25 to 0.375.
        uv0 = {pixels.x / tw, pixels.y / th};
        uv1 = {(pixels.x + pixels.width) / tw, (pixels.y + pixels.height) / th};
    }
    const Color c = paint.color;

    if (type == ImageType::Sliced && tex) {
        const Vec4 b = sprite->border;  // left, bottom, right, top (sprite pixels)
        // One sprite pixel of border counts as one reference pixel, so corners keep their size
        // however far the rectangle stretches.
        float l = b.x * paint.scale.x, rt = b.z * paint.scale.x;
        float bt = b.y * paint.scale.y, tp = b.w * paint.scale.y;
        // Borders wider than the rectangle shrink together so the corners never overlap.
        if (l + rt > r.width && l + rt > 0) {
            // With borders 30 and 10 in a width of 20, k is 0.5 and they become 15 and 5, meeting
            // exactly.
            float k = r.width / (l + rt);
            l *= k, rt *= k;
        }
        if (bt + tp > r.height && bt + tp > 0) {
            float k = r.height / (bt + tp);
            bt *= k, tp *= k;
        }
        const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
        const float ys[4] = {r.y, r.y + bt, r.y + r.height - tp, r.y + r.height};
        const float du = uv1.x - uv0.x, dv = uv1.y - uv0.y;
        const float pw = std::max(pixels.width, 1.0f), ph = std::max(pixels.height, 1.0f);
        // The texture cuts use the unshrunk sprite borders, so squeezed corners still show their
        // whole artwork. The floor of 1 on pw and ph keeps an empty sprite from dividing by zero.
        const float us[4] = {uv0.x, uv0.x + du * b.x / pw, uv1.x - du * b.z / pw, uv1.x};
        const float vs[4] = {uv0.y, uv0.y + dv * b.y / ph, uv1.y - dv * b.w / ph, uv1.y};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (i == 1 && j == 1 && !fillCenter) continue;
                Quad(out, tex, xs[i], ys[j], xs[i + 1], ys[j + 1], {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
            }
        return;
    }

    // Done before the split below, so both simple and filled images are fitted, and a fill is
    // measured on the fitted rectangle.
    if (preserveAspect && tex && pixels.height > 0) r = FitAspect(r, pixels.width / pixels.height);

    if (type != ImageType::Filled) {
        Quad(out, tex, r.x, r.y, r.x + r.width, r.y + r.height, uv0, uv1, c);
        return;
    }

    const float f = Clamp01(fillAmount);
    if (!(f > 0)) return;  // also NaN
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        float x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // normalised part of the rectangle that shows
        // Any origin other than 1 fills from the left or bottom.
        bool fromEnd = fillOrigin == 1;
        // lo and hi alias the ends of the chosen axis, leaving the other axis at its full 0 to 1.
        // A fill of 0.25 from the end sets lo to 0.75.
        float& lo = fillMethod == FillMethod::Horizontal ? x0 : y0;
        float& hi = fillMethod == FillMethod::Horizontal ? x1 : y1;
        if (fromEnd)
            lo = 1 - f;
        else
            hi = f;
        auto px = [&](float n) { return r.x + r.width * n; };
        auto py = [&](float n) { return r.y + r.height * n; };
        auto u = [&](float n) { return Lerp(uv0.x, uv1.x, n); };
        auto v = [&](float n) { return Lerp(uv0.y, uv1.y, n); };
        // The same fractions drive position and texture, so the picture is cropped and not
        // squeezed.
        Quad(out, tex, px(x0), py(y0), px(x1), py(y1), {u(x0), v(y0)}, {u(x1), v(y1)}, c);
        return;
    }

    // Radial 360: a fan from the centre over the swept angle (fill x 360 degrees), measured in the
    // rectangle's normalised square so the halves and quarters of any rectangle come out exact
    // (fill 0.5 covers exactly half the rectangle). The square's boundary is straight
    // between multiples of 45 degrees, so those angles plus the two ends make the exact outline.
    static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = kStart[std::clamp(fillOrigin, 0, 3)];
    // Angles grow counter-clockwise from the right, hence the negative sweep for a clockwise fill.
    const float sweep = 360.0f * f * (fillClockwise ? -1.0f : 1.0f);
    auto boundary = [](float deg) {
        float a = deg * kDeg2Rad;
        float dx = std::cos(a), dy = std::sin(a);
        // Scaling by the larger component pushes the point out to the edge of the unit square: 45
        // degrees gives (1, 1), 0 degrees gives (1, 0.5). One of the two is always at least about
        // 0.7, so the division cannot hit zero.
        float t = 0.5f / std::max(std::abs(dx), std::abs(dy));
        return Vec2{0.5f + dx * t, 0.5f + dy * t};
    };
    std::vector<float> angles{start};
    const float end = start + sweep;
    if (sweep < 0) {
        float a = std::floor(start / 45.0f) * 45.0f;
        // The first corner angle must lie strictly past the start, which is already in the list.
        // From -90 with a clockwise fill of 0.5, the list becomes -90, -135, -180, -225, -270.
        if (a >= start) a -= 45.0f;
        for (; a > end; a -= 45.0f) angles.push_back(a);
    } else {
        float a = std::ceil(start / 45.0f) * 45.0f;
        if (a <= start) a += 45.0f;
        for (; a < end; a += 45.0f) angles.push_back(a);
    }
    // The loops stop short of the end, so it is added once here. At a full fill it lands on the
    // start point again and closes the fan.
    angles.push_back(end);
    std::vector<UiVertex> verts;
    std::vector<uint32_t> idx;
    auto vertex = [&](Vec2 n) {
        verts.push_back({{r.x + r.width * n.x, r.y + r.height * n.y},
                         {Lerp(uv0.x, uv1.x, n.x), Lerp(uv0.y, uv1.y, n.y)},
                         c});
    };
    vertex({0.5f, 0.5f});
    for (float a : angles) vertex(boundary(a));
    // Vertex 0 is the centre; each neighbouring pair of outline points makes one triangle with it.
    for (uint32_t i = 1; i + 1 < verts.size(); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        idx.push_back(i + 1);
    }
    out.AddMesh(tex, verts, idx);
}

// ---------------------------------------------------------------- raw image

void RawImage::Describe(Fields<RawImage>& f) {
    Graphic::Describe(f);
    f("texture", &RawImage::texture)("uvRect", &RawImage::uvRect);
}

void RawImage::Populate(UiDrawList& out, const UiPaint& paint) {
    const Rect& r = paint.rect;
    std::shared_ptr<Texture> tex = texture ? texture.shared() : nullptr;
    // z and w are sizes added to the lower corner, so {0, 1, 1, -1} runs v from 1 down to 0 and
    // flips the picture vertically.
    Quad(out, tex, r.x, r.y, r.x + r.width, r.y + r.height, {uvRect.x, uvRect.y},
         {uvRect.x + uvRect.z, uvRect.y + uvRect.w}, paint.color);
}

// ---------------------------------------------------------------- text

void Text::Describe(Fields<Text>& f) {
    Graphic::Describe(f);
    f("text", &Text::text)("font", &Text::font)("fontSize", &Text::fontSize)("alignment", &Text::alignment)(
        "wrap", &Text::wrap)("lineSpacing", &Text::lineSpacing)("bestFit", &Text::bestFit)(
        "minSize", &Text::minSize)("maxSize", &Text::maxSize);
}

Font& Text::GetFont() {
    if (!font_ || loadedPath_ != font) {
        font_ = FontLibrary::Of(app()).Get(app(), font.empty() ? FontLibrary::kDefaultFont : font);
        // Stores the path as written, even when empty, because the test above compares against the
        // raw field and not the default it stands for.
        loadedPath_ = font;
    }
    return *font_;
}

Vec2 Text::PreferredSize() {
    // Only the text and fontSize count here; wrap, lineSpacing and bestFit do not affect the
    // result.
    return GetFont().MeasureText(text, fontSize);
}

void Text::Populate(UiDrawList& out, const UiPaint& paint) {
    if (text.empty()) return;
    Font& f = GetFont();
    // Glyphs have a single pixel size, so uneven scales are averaged: (2, 1) gives 1.5, and
    // fontSize 40 is laid out at 60 pixels.
    const float s = (paint.scale.x + paint.scale.y) * 0.5f;
    TextLayoutOptions o;
    o.pixelSize = fontSize * s;
    o.alignment = alignment;
    o.wrap = wrap;
    o.lineSpacing = lineSpacing;
    const float lo = minSize * s, hi = maxSize * s;
    const Cached* c = cache_.get();
    // Every input of the layout must be compared here and stored below, or a stale layout is
    // drawn. Colour is left out because it is applied while emitting, so fades and tints reuse the
    // layout.
    bool fresh = c && c->font == &f && c->text == text && c->rect == paint.rect &&
                 c->options.pixelSize == o.pixelSize && c->options.alignment == o.alignment &&
                 c->options.wrap == o.wrap && c->options.lineSpacing == o.lineSpacing &&
                 c->bestFit == bestFit && (!bestFit || (c->minSize == lo && c->maxSize == hi));
    if (!fresh) {
        auto next = std::make_unique<Cached>();
        next->text = text;
        next->rect = paint.rect;
        // Keeps the requested size, before best fit replaces o.pixelSize; storing the fitted size
        // would make the next comparison fail.
        next->options = o;
        next->bestFit = bestFit;
        next->minSize = lo;
        next->maxSize = hi;
        next->font = &f;
        if (bestFit) o.pixelSize = f.BestFitSize(text, paint.rect, o, lo, hi);
        next->layout = f.Layout(text, paint.rect, o);
        cache_ = std::move(next);
    }
    const TextLayout& layout = cache_->layout;
    // A layout can span several atlas pages, so each glyph picks its own texture. The mask flag is
    // set because the pages carry coverage in alpha.
    for (const GlyphQuad& g : layout.glyphs)
        Quad(out, f.pages()[static_cast<size_t>(g.page)], g.rect.x, g.rect.y, g.rect.x + g.rect.width,
             g.rect.y + g.rect.height, g.uv0, g.uv1, paint.color, true);
}

// ---------------------------------------------------------------- shadow

void Shadow::Describe(Fields<Shadow>& f) {
    // No Graphic fields are added, since Shadow derives from Component directly.
    f("effectColor", &Shadow::effectColor)("effectDistance", &Shadow::effectDistance);
}

}  // namespace eng
