#pragma once
// Builds GIF files in memory through giflib's encoder, for tests, fuzz seeds and benches: frames
// of palette indices with their delay, disposal and transparent index, and comment blocks.

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eng::test {

struct GifMakerFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  ///< width x height, top row first
    int delay = 0;                 ///< hundredths
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlace = false;
    std::string commentBefore;  ///< a comment block written before this frame, if not empty
};

/// A GIF89a of `width` x `height` with a 4-colour global table (black, red, green, blue).
inline std::vector<uint8_t> MakeGif(int width, int height, const std::vector<GifMakerFrame>& frames,
                                    const std::string& trailingComment = "") {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
            v->insert(v->end(), data, data + n);
            return n;
        },
        &error);
    if (!gif) return out;
    EGifSetGifVersion(gif, true);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (const GifMakerFrame& f : frames) {
        if (!f.commentBefore.empty()) EGifPutComment(gif, f.commentBefore.c_str());
        GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
        GifByteType ext[4];
        size_t len = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
        std::vector<uint8_t> rows = f.indices;
        if (f.interlace) {  // the encoder writes rows as given: hand them over in pass order
            rows.clear();
            static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = kStart[p]; y < f.height; y += kStep[p])
                    rows.insert(rows.end(), f.indices.begin() + y * f.width,
                                f.indices.begin() + (y + 1) * f.width);
        }
        for (int y = 0; y < f.height; ++y) EGifPutLine(gif, rows.data() + y * f.width, f.width);
    }
    if (!trailingComment.empty()) EGifPutComment(gif, trailingComment.c_str());
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

/// A full-canvas frame of one colour index.
inline GifMakerFrame SolidFrame(int width, int height, uint8_t index, int delay) {
    GifMakerFrame f;
    f.width = width;
    f.height = height;
    f.indices.assign(static_cast<size_t>(width) * height, index);
    f.delay = delay;
    return f;
}

}  // namespace eng::test
