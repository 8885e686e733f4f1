/*
 * Turns UTF-8 text into positioned glyph quads that sample atlas textures. A font loaded through
 * the library rasterises each character and pixel size once with FreeType, packs the bitmap into a
 * CPU-side page and caches it; layout then wraps, aligns and emits quads, and finally hands
 * changed pages to their textures. A face has a single current size, so code that reads metrics,
 * kerning or bitmaps must set the size first. Fonts without a usable face still lay out, with
 * boxes for glyphs and estimated line metrics.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"

namespace eng {

namespace detail {
// Shared by the font library and every font it hands out, so FreeType shuts down only after the
// last holder lets go. A null lib means start-up failed. Copying is barred because two copies
// would both release the same handle.
struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
};
}  // namespace detail

namespace {
// Side of a square atlas page in pixels; at 4 bytes per pixel each page keeps 4 MiB in CPU memory.
constexpr int kPageSize = 1024;
constexpr int kPad = 1;
constexpr int kMaxPixelSize = 400;
constexpr char32_t kReplacement = 0xFFFD;

// Maps any requested size to a whole pixel size in 1..400, so nearby sizes share cached glyphs:
// 23.6 gives 24, 0.2 gives 1, and NaN or infinity gives 1.
int RoundSize(float px) {
    if (!std::isfinite(px)) return 1;
    return std::clamp(static_cast<int>(std::lround(px)), 1, kMaxPixelSize);
}

// Characters that must not begin a line (closing punctuation).
bool NoLineStart(char32_t c) {
    static constexpr char32_t kList[] = {U'、', U'。', U'，', U'！', U'？', U'：', U'；', U'）',
                                         U'」', U'』', U'》', U'〉', U'】', U'…',  U',',  U'.',
                                         U'!',  U'?',  U':',  U';',  U')',  U']',  U'}'};
    return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}
}  // namespace

// FreeType reads the font data in place, so the buffer must stay unchanged while the face is open.
// The destructor body closes the face before the members, and with them the buffer, are destroyed.
// A currentSize of 0 means no size was set yet; RoundSize never returns 0.
struct Font::Face {
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;  // memory faces read from this buffer
    int currentSize = 0;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// ---------------------------------------------------------------- UTF-8

std::vector<char32_t> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        auto b0 = static_cast<uint8_t>(s[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int len = 0;
        // min is the smallest code point that needs this many bytes; anything lower is an overlong
        // encoding. Bytes E3 81 82 give 0x03, then 0xC1, then 0x3042.
        char32_t cp = 0, min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        }
        // Stays false for a stray continuation byte (len 0) and for a sequence cut off by the end
        // of the text.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            auto b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.push_back(cp);
            i += static_cast<size_t>(len);
        } else {
            // Skips just one byte, so a valid character behind a broken lead byte survives: C3 41
            // decodes to U+FFFD and 'A'.
            out.push_back(kReplacement);
            ++i;
        }
    }
    return out;
}

// Scripts written without spaces, where a line may break beside any character. The ranges include
// CJK punctuation and full-width forms, so Layout also asks NoLineStart before breaking in front
// of one.
bool IsCjkBreakable(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// ---------------------------------------------------------------- library

FontLibrary::FontLibrary() : lib_(std::make_shared<detail::FtLibrary>()) {}
FontLibrary::~FontLibrary() = default;

FontLibrary& FontLibrary::Of(App& app) {
    return app.Service<FontLibrary>();
}

// Failures are cached as well: a path that could not be loaded keeps returning the same
// box-drawing font, and its error is logged once.
std::shared_ptr<Font> FontLibrary::Get(App& app, const std::string& path) {
    auto it = fonts_.find(path);
    if (it != fonts_.end()) return it->second;
    auto font = std::shared_ptr<Font>(new Font());
    font->lib_ = lib_;
    // Slot 0 always exists; a null pointer there means no face, which FaceFor and the metric
    // methods test for.
    font->faces_.resize(1);
    if (!lib_->lib) {
        app.log.Error("Font: FreeType did not start; text draws as boxes");
    } else if (auto bytes = app.ReadContent(path)) {
        auto face = std::make_unique<Font::Face>();
        face->bytes.assign(bytes->begin(), bytes->end());
        if (FT_New_Memory_Face(lib_->lib, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()), 0,
                               &face->face) == 0) {
            // Character lookups pass Unicode code points, so the face must use its Unicode map.
            FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
            font->faces_[0] = std::move(face);
        } else {
            face->face = nullptr;
            app.log.Error("Font \"" + path + "\" is not a font file; text draws as boxes");
        }
    } else {
        app.log.Error("Font \"" + path + "\" could not be read; text draws as boxes");
    }
    fonts_[path] = font;
    return font;
}

// ---------------------------------------------------------------- font

Font::~Font() {
    // This font may hold the last reference to the library, and FreeType's shutdown frees every
    // face still open; closing a face after that would free it twice.
    faces_.clear();  // before lib_
}

// FreeType reports index 0 for a character the face lacks; -1 makes GetGlyph draw the box instead.
int Font::FaceFor(char32_t c) {
    if (faces_[0] && FT_Get_Char_Index(faces_[0]->face, c) != 0) return 0;
    return -1;
}

// Glyphs of many sizes share one face, so every use of size-dependent data goes through here; the
// early return keeps runs of the same size cheap.
void Font::SetSize(Face& f, int px) {
    if (f.currentSize == px) return;
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
    f.currentSize = px;
}

float Font::Ascender(float pixelSize) {
    int px = RoundSize(pixelSize);
    for (auto& f : faces_)
        if (f) {
            SetSize(*f, px);
            // FreeType metrics are in 1/64 pixel: 1152 means 18 pixels.
            return static_cast<float>(f->face->size->metrics.ascender) / 64.0f;
        }
    return static_cast<float>(px) * 0.88f;
}

float Font::LineHeight(float pixelSize) {
    int px = RoundSize(pixelSize);
    for (auto& f : faces_)
        if (f) {
            SetSize(*f, px);
            return static_cast<float>(f->face->size->metrics.height) / 64.0f;
        }
    return static_cast<float>(px) * 1.2f;
}

// Fills shelves left to right, downward from the page top, on the newest page only. On a fresh
// font a 20x30 glyph lands at (1, 1) and leaves shelfX_ at 22 and shelfH_ at 31, so the next shelf
// starts at y 32. Returns false, leaving `g` unplaced, when the bitmap cannot fit even an empty
// page.
bool Font::Pack(int w, int h, Glyph& g) {
    if (w + 2 * kPad > kPageSize || h + 2 * kPad > kPageSize) return false;
    if (pages_.empty() || shelfX_ + w + kPad > kPageSize) {
        shelfY_ += shelfH_;
        shelfX_ = kPad;
        shelfH_ = 0;
    }
    // Must follow the shelf change above, since moving down a shelf can be what runs off the page.
    if (pages_.empty() || shelfY_ + h + kPad > kPageSize) {
        pages_.push_back(std::make_shared<Texture>());
        // White everywhere, coverage in alpha: new glyphs only write alpha bytes.
        std::vector<uint8_t> rgba(static_cast<size_t>(kPageSize * kPageSize * 4), 255);
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
        pagePixels_.push_back(std::move(rgba));
        pageDirty_.push_back(true);
        shelfX_ = kPad;
        shelfY_ = kPad;
        shelfH_ = 0;
    }
    g.page = static_cast<int>(pages_.size()) - 1;
    g.x = shelfX_;
    g.y = shelfY_;
    shelfX_ += w + kPad;
    shelfH_ = std::max(shelfH_, h + kPad);
    return true;
}

// `src` rows top first; atlas rows are stored bottom first (the texture convention).
void Font::Blit(const Glyph& g, const uint8_t* src, int pitch) {
    auto& px = pagePixels_[static_cast<size_t>(g.page)];
    for (int r = 0; r < g.h; ++r) {
        // Flips the row: a glyph at y 1 has its top row stored in row 1022. The + 3 below lands on
        // the alpha byte.
        int row = kPageSize - 1 - (g.y + r);
        uint8_t* dst = px.data() + (static_cast<size_t>(row) * kPageSize + static_cast<size_t>(g.x)) * 4 + 3;
        for (int x = 0; x < g.w; ++x) dst[x * 4] = src[r * pitch + x];
    }
    pageDirty_[static_cast<size_t>(g.page)] = true;
}

const Font::Glyph& Font::GetGlyph(char32_t c, int px) {
    // Taken before a tab is swapped for a space, so the tab is cached under its own character.
    auto key = std::make_pair(c, px);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    g.face = FaceFor(c);
    if (c == U'\t') c = U' ';
    if (g.face >= 0) {
        Face& f = *faces_[static_cast<size_t>(g.face)];
        SetSize(f, px);
        g.glyphIndex = FT_Get_Char_Index(f.face, c);
        if (FT_Load_Glyph(f.face, g.glyphIndex, FT_LOAD_RENDER) == 0) {
            // The slot belongs to the face and is overwritten by the next load, so its bitmap is
            // copied into the atlas right away.
            FT_GlyphSlot slot = f.face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.advance = static_cast<float>(slot->advance.x) / 64.0f;
            g.bearingX = static_cast<float>(slot->bitmap_left);
            g.bearingY = static_cast<float>(slot->bitmap_top);
            g.w = static_cast<int>(bm.width);
            g.h = static_cast<int>(bm.rows);
            // Glyphs with no pixels (a space), in another pixel format or too large for a page
            // keep their advance but get zero size, so Layout moves the pen and emits no quad.
            if (g.w > 0 && g.h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.pitch > 0 &&
                Pack(g.w, g.h, g))
                Blit(g, bm.buffer, bm.pitch);
            else
                g.w = g.h = 0;
            return glyphs_.emplace(key, g).first->second;
        }
        // The load failed: continue as a box, which Kerning ignores.
        g.face = -1;
    }
    if (c < 0x20 || c == 0x7F) {  // control characters take no room
        return glyphs_.emplace(key, g).first->second;
    }
    // The box: a hollow rectangle the size of a capital letter.
    g.w = std::max(3, px * 5 / 10);
    // At 20 pixels the box is 10 wide and 14 high, with a bearing of 2, an advance of 14 and a
    // border 1 pixel thick.
    g.h = std::max(3, px * 7 / 10);
    g.bearingX = std::round(static_cast<float>(px) * 0.08f);
    g.bearingY = static_cast<float>(g.h);
    g.advance = static_cast<float>(g.w) + 2 * g.bearingX;
    if (Pack(g.w, g.h, g)) {
        int t = std::max(1, px / 16);
        std::vector<uint8_t> box(static_cast<size_t>(g.w * g.h), 0);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                if (x < t || y < t || x >= g.w - t || y >= g.h - t)
                    box[static_cast<size_t>(y * g.w + x)] = 255;
        Blit(g, box.data(), g.w);
    } else {
        g.w = g.h = 0;
    }
    return glyphs_.emplace(key, g).first->second;
}

float Font::Kerning(const Glyph& a, const Glyph& b, int px) {
    // Glyph indices only mean something within one face, and boxes have none.
    if (a.face < 0 || a.face != b.face) return 0;
    Face& f = *faces_[static_cast<size_t>(a.face)];
    if (!FT_HAS_KERNING(f.face)) return 0;
    SetSize(f, px);
    FT_Vector k{};
    if (FT_Get_Kerning(f.face, a.glyphIndex, b.glyphIndex, FT_KERNING_DEFAULT, &k) != 0) return 0;
    return static_cast<float>(k.x) / 64.0f;
}

// Wraps greedily first, because alignment needs the final line widths and count. Empty text still
// yields one empty line, so its size is zero wide and one line high.
TextLayout Font::Layout(std::string_view text, Rect box, const TextLayoutOptions& o) {
    TextLayout out;
    const int px = RoundSize(o.pixelSize);
    out.pixelSize = static_cast<float>(px);
    const bool wrap = o.wrap && box.width > 0;
    struct Item {
        char32_t c;
        // Points into glyphs_ while later characters are still being added, so that container must
        // keep its elements in place on insertion.
        const Glyph* g;
    };
    std::vector<std::vector<Item>> lines(1);
    auto widthOf = [&](const std::vector<Item>& line) {
        // Trailing spaces do not count toward the width (they never show at a line end).
        size_t end = line.size();
        while (end > 0 && line[end - 1].c == U' ') --end;
        float w = 0;
        for (size_t i = 0; i < end; ++i) {
            w += line[i].g->advance;
            if (i + 1 < end) w += Kerning(*line[i].g, *line[i + 1].g, px);
        }
        return w;
    };
    float pen = 0;
    size_t breakAt = 0;  // index in the current line where the next line may start (0 = none)
    for (char32_t c : DecodeUtf8(text)) {
        if (c == U'\r') continue;
        if (c == U'\n') {
            lines.emplace_back();
            pen = 0;
            breakAt = 0;
            continue;
        }
        const Glyph& g = GetGlyph(c, px);
        auto& line = lines.back();
        if (IsCjkBreakable(c) && !NoLineStart(c) && !line.empty()) breakAt = line.size();
        float kern = line.empty() ? 0 : Kerning(*line.back().g, g, px);
        // Spaces never trigger a wrap; they hang past the edge. A character wider than the box
        // still goes on an empty line, so every character gets placed.
        if (wrap && c != U' ' && !line.empty() && pen + kern + g.advance > box.width + 0.01f) {
            // Without a break point the word is split right here. With 10-pixel advances and a
            // 45-pixel box, "ab cde" overflows at 'd'; breakAt is 3, so 'c' moves down and the pen
            // restarts at 10.
            size_t cut = breakAt > 0 ? breakAt : line.size();
            // Closing punctuation would start the new line, so the character before it moves down
            // too; the size check keeps the old line from being emptied.
            if (NoLineStart(c) && cut == line.size() && line.size() > 1)
                cut = line.size() - 1;  // carry one along
            std::vector<Item> rest(line.begin() + static_cast<long>(cut), line.end());
            line.resize(cut);
            while (!rest.empty() && rest.front().c == U' ') rest.erase(rest.begin());
            // May reallocate `lines` and leave `line` dangling, hence the fresh lookups from here
            // on.
            lines.push_back(std::move(rest));
            breakAt = 0;
            pen = widthOf(lines.back());
            kern = lines.back().empty() ? 0 : Kerning(*lines.back().back().g, g, px);
        }
        auto& cur = lines.back();
        // Also true after an explicit newline, so while wrapping only the first line keeps leading
        // spaces.
        if (cur.empty() && c == U' ' && lines.size() > 1 && wrap) continue;  // no leading space after a wrap
        pen += kern + g.advance;
        cur.push_back({c, &g});
        if (c == U' ' || (IsCjkBreakable(c))) breakAt = cur.size();
    }
    const float lineH = LineHeight(static_cast<float>(px)) * o.lineSpacing;
    const float asc = Ascender(static_cast<float>(px));
    const float fontH = LineHeight(static_cast<float>(px));
    // Line spacing applies between lines, not after the last: three lines of font height 24 at
    // spacing 1.5 take 2 * 36 + 24 = 96.
    const float total = lines.empty() ? 0 : lineH * static_cast<float>(lines.size() - 1) + fontH;
    float maxW = 0;
    for (auto& l : lines) {
        out.lineWidths.push_back(widthOf(l));
        maxW = std::max(maxW, out.lineWidths.back());
    }
    out.size = {maxW, total};
    // Alignment values run row by row, left to right from the top: 5 is column 2, row 1, the
    // middle right.
    int col = static_cast<int>(o.alignment) % 3, row = static_cast<int>(o.alignment) / 3;
    // Top edge of the text block, with y growing upward. For a box at y 0 with height 100 and 40
    // of text: 100, 70 or 40.
    float top = row == 0   ? box.y + box.height
                : row == 1 ? box.y + (box.height + total) * 0.5f
                           : box.y + total;
    // Baselines land on whole pixels so glyphs stay crisp.
    for (size_t li = 0; li < lines.size(); ++li) {
        float lw = out.lineWidths[li];
        float x = col == 0 ? box.x : col == 1 ? box.x + (box.width - lw) * 0.5f : box.x + box.width - lw;
        x = std::round(x);
        float baseline = std::round(top - asc - lineH * static_cast<float>(li));
        const auto& line = lines[li];
        for (size_t i = 0; i < line.size(); ++i) {
            const Glyph& g = *line[i].g;
            if (i > 0) x += Kerning(*line[i - 1].g, g, px);
            if (g.w > 0 && g.h > 0) {
                GlyphQuad q;
                q.codepoint = line[i].c;
                // bearingY runs from the baseline up to the bitmap's top, so a bearing of 14 and a
                // height of 18 put the bottom 4 pixels below the baseline.
                q.rect = {x + g.bearingX, baseline + g.bearingY - static_cast<float>(g.h),
                          static_cast<float>(g.w), static_cast<float>(g.h)};
                const float inv = 1.0f / kPageSize;
                // Undoes the flip in Blit: a glyph at y 1, 30 high, spans v from 993/1024 to
                // 1023/1024.
                q.uv0 = {static_cast<float>(g.x) * inv, static_cast<float>(kPageSize - g.y - g.h) * inv};
                q.uv1 = {static_cast<float>(g.x + g.w) * inv, static_cast<float>(kPageSize - g.y) * inv};
                q.page = g.page;
                out.glyphs.push_back(q);
            }
            x += g.advance;
        }
    }
    // Hand new glyphs to the textures (the renderer re-uploads on the version bump).
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (!pageDirty_[p]) continue;
        pageDirty_[p] = false;
        pages_[p]->SetPixels(kPageSize, kPageSize, pagePixels_[p]);
    }
    return out;
}

// Runs a full layout, so measuring also rasterises the glyphs at this size into the atlas.
Vec2 Font::MeasureText(std::string_view text, float pixelSize) {
    TextLayoutOptions o;
    o.pixelSize = pixelSize;
    o.wrap = false;
    return Layout(text, Rect{}, o).size;
}

// Binary search over whole sizes, which assumes that a size fits whenever a larger one does. Each
// size tried adds its glyphs to the atlas for good.
float Font::BestFitSize(std::string_view text, Rect box, TextLayoutOptions o, float minSize, float maxSize) {
    int lo = std::max(1, static_cast<int>(std::floor(minSize)));
    int hi = std::max(lo, static_cast<int>(std::floor(maxSize)));
    auto fits = [&](int s) {
        o.pixelSize = static_cast<float>(s);
        Vec2 sz = Layout(text, box, o).size;
        return sz.x <= box.width + 0.5f && sz.y <= box.height + 0.5f;
    };
    if (fits(hi)) return static_cast<float>(hi);
    while (lo < hi) {  // largest fitting size; lo is the answer when nothing fits
        // Rounds up, or lo 13 and hi 14 would pick 13 forever. From 10..20 with 13 the largest
        // fit, it tries 15, 12, 13 and 14 and ends at 13.
        int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return static_cast<float>(lo);
}

}  // namespace eng
