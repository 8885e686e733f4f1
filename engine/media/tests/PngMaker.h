#pragma once
// Builds PNG files byte by byte for the picture tests: any colour type and bit depth, Adam7
// interlacing, palettes with transparency, and chunks framed by hand (a declared length that is
// not the real one, an empty chunk) for the broken cases. zlib compresses; every CRC is right
// unless a test breaks one.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng::test {

inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

/// Appends one chunk: length (or `declaredLength`), type, data and the CRC over type and data.
inline void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data,
                     std::optional<uint32_t> declaredLength = std::nullopt) {
    PutBe32(out, declaredLength.value_or(static_cast<uint32_t>(data.size())));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBe32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

struct PngSpec {
    uint32_t width = 0, height = 0;
    uint8_t bitDepth = 8;
    uint8_t colorType = 6;  ///< 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced = false;
    /// Scanlines without their filter bytes, packed as the file holds them, top row first.
    std::vector<uint8_t> rows;
    std::vector<uint8_t> palette;  ///< RGB triples (PLTE)
    std::vector<uint8_t> trns;     ///< tRNS contents, if any
};

inline std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                                      bool interlaced) {
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    for (uint8_t b : {bitDepth, colorType, uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(interlaced ? 1 : 0)})
        ihdr.push_back(b);
    return ihdr;
}

/// The filtered image data (filter type 0 on every line) before compression. Interlaced images
/// need whole bytes per pixel (bit depth 8 or 16).
inline std::vector<uint8_t> PngRawImageData(const PngSpec& s) {
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const size_t bitsPerPixel = static_cast<size_t>(kChannels[s.colorType]) * s.bitDepth;
    const size_t rowBytes = (s.width * bitsPerPixel + 7) / 8;
    std::vector<uint8_t> raw;
    if (!s.interlaced) {
        for (uint32_t y = 0; y < s.height; ++y) {
            raw.push_back(0);
            raw.insert(raw.end(), s.rows.begin() + static_cast<long>(y * rowBytes),
                       s.rows.begin() + static_cast<long>((y + 1) * rowBytes));
        }
        return raw;
    }
    const size_t bpp = bitsPerPixel / 8;
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};  // x0, y0, dx, dy
    for (const auto& p : kPass) {
        if (static_cast<uint32_t>(p[0]) >= s.width) continue;  // a pass with no columns has no lines
        for (uint32_t y = static_cast<uint32_t>(p[1]); y < s.height; y += static_cast<uint32_t>(p[3])) {
            raw.push_back(0);
            for (uint32_t x = static_cast<uint32_t>(p[0]); x < s.width; x += static_cast<uint32_t>(p[2])) {
                const auto at = s.rows.begin() + static_cast<long>(y * rowBytes + x * bpp);
                raw.insert(raw.end(), at, at + static_cast<long>(bpp));
            }
        }
    }
    return raw;
}

inline std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(size);
    return z;
}

inline std::vector<uint8_t> PngSignature() {
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
}

/// A whole PNG file; `emptyIdatFirst` puts a zero-length IDAT chunk (legal) before the real one.
inline std::vector<uint8_t> MakePng(const PngSpec& s, bool emptyIdatFirst = false) {
    std::vector<uint8_t> png = PngSignature();
    PutChunk(png, "IHDR", PngHeader(s.width, s.height, s.bitDepth, s.colorType, s.interlaced));
    if (!s.palette.empty()) PutChunk(png, "PLTE", s.palette);
    if (!s.trns.empty()) PutChunk(png, "tRNS", s.trns);
    if (emptyIdatFirst) PutChunk(png, "IDAT", {});
    PutChunk(png, "IDAT", ZlibCompress(PngRawImageData(s)));
    PutChunk(png, "IEND", {});
    return png;
}

/// A header claiming `width` x `height` (with a right CRC, so the size is what is judged), then a
/// little image data: far too little for such a canvas.
inline std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = PngSignature();
    PutChunk(png, "IHDR", PngHeader(width, height, 8, 6, false));
    PutChunk(png, "IDAT", ZlibCompress(std::vector<uint8_t>(64, 0)));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace eng::test
