#pragma once
// Font: glyphs from FreeType rasterised on demand into alpha-coverage atlas pages, and the text
// layout the UI and 3D labels share. A codepoint comes from the packaged face, or is drawn as a
// hollow box glyph when the face lacks it, so any string (a house-ad game name in any script, bad
// UTF-8) lays out and draws. There is no system font to fall back on: a phone has none of ours,
// so the desktop must show the same boxes the phone would (a test keeps the game's own texts
// within the packaged subset).
// Fonts are cached per path in the App's FontLibrary service; they live as long as the App.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace eng {

class App;

/// Decode UTF-8 to codepoints; invalid or truncated sequences, overlongs and surrogates each give
/// U+FFFD and decoding resumes at the next byte.
std::vector<char32_t> DecodeUtf8(std::string_view text);

/// True for characters a line may break before or after (CJK ideographs, kana, full-width forms).
bool IsCjkBreakable(char32_t c);

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct GlyphQuad {
    Rect rect;      ///< pixels in layout space (origin bottom-left of the layout box)
    Vec2 uv0, uv1;  ///< bottom-left and top-right texture coordinates
    int page = 0;
    char32_t codepoint = 0;
};

struct TextLayoutOptions {
    float pixelSize = 32;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;  ///< multiplier of the font's line height
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    std::vector<float> lineWidths;
    Vec2 size;  ///< width of the widest line, height of all lines
    float pixelSize = 0;
};

class FontLibrary;
namespace detail {
struct FtLibrary;
}

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Width of the widest line and the height of all lines of `text` at `pixelSize`, unwrapped.
    Vec2 MeasureText(std::string_view text, float pixelSize);
    /// Lay `text` out in `box` (its width bounds wrapping, its height the vertical alignment).
    /// Glyph rects come out in box coordinates offset by box.x/box.y.
    TextLayout Layout(std::string_view text, Rect box, const TextLayoutOptions& options);
    /// Largest size in [minSize, maxSize] (whole pixels) whose wrapped layout fits `box`.
    float BestFitSize(std::string_view text, Rect box, TextLayoutOptions options, float minSize,
                      float maxSize);

    float LineHeight(float pixelSize);
    float Ascender(float pixelSize);
    /// Which face a codepoint comes from: 0 packaged, -1 box.
    int FaceFor(char32_t c);

    /// Atlas pages (white RGB, coverage in alpha); draw with alphaMask.
    const std::vector<std::shared_ptr<Texture>>& pages() const { return pages_; }

private:
    friend class FontLibrary;
    struct Face;
    struct Glyph {
        float advance = 0;
        float bearingX = 0, bearingY = 0;  // pixels from the pen to the bitmap's left/top
        int w = 0, h = 0;
        int page = 0;
        int x = 0, y = 0;  // atlas position (top-left row order)
        uint32_t glyphIndex = 0;
        int face = -1;
    };
    Font() = default;
    const Glyph& GetGlyph(char32_t c, int pixelSize);
    bool Pack(int w, int h, Glyph& g);
    void Blit(const Glyph& g, const uint8_t* src, int pitch);
    float Kerning(const Glyph& a, const Glyph& b, int pixelSize);
    void SetSize(Face& f, int pixelSize);

    std::shared_ptr<detail::FtLibrary> lib_;    // outlives the faces below
    std::vector<std::unique_ptr<Face>> faces_;  // [0] packaged (may be empty)
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;
    std::vector<std::shared_ptr<Texture>> pages_;
    std::vector<std::vector<uint8_t>> pagePixels_;  // RGBA, copied into the textures on change
    std::vector<bool> pageDirty_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

/// Owns the FreeType library and the fonts loaded through it (one per path).
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// The App's library (created on first use).
    static FontLibrary& Of(App& app);
    /// The font packaged at `path` ("fonts/NotoSansCJKsc-subset.otf"); when the file is missing
    /// or corrupt the font still lays out, drawing boxes (logged once).
    std::shared_ptr<Font> Get(App& app, const std::string& path);

    static constexpr const char* kDefaultFont = "fonts/NotoSansCJKsc-subset.otf";

private:
    std::shared_ptr<detail::FtLibrary> lib_;
    std::map<std::string, std::shared_ptr<Font>> fonts_;
};

}  // namespace eng

ENG_ENUM_NAMES(eng::TextAnchor, {eng::TextAnchor::UpperLeft, "UpperLeft"},
               {eng::TextAnchor::UpperCenter, "UpperCenter"}, {eng::TextAnchor::UpperRight, "UpperRight"},
               {eng::TextAnchor::MiddleLeft, "MiddleLeft"}, {eng::TextAnchor::MiddleCenter, "MiddleCenter"},
               {eng::TextAnchor::MiddleRight, "MiddleRight"}, {eng::TextAnchor::LowerLeft, "LowerLeft"},
               {eng::TextAnchor::LowerCenter, "LowerCenter"}, {eng::TextAnchor::LowerRight, "LowerRight"});
