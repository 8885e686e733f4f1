#include "engine/media/Picture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {

namespace {

uint32_t Be16(std::span<const uint8_t> b, size_t at) {
    return (static_cast<uint32_t>(b[at]) << 8) | b[at + 1];
}

// stb_image (as shipped) writes past its Huffman size table when a JPEG's DHT segment declares
// more than 256 codes; such files are refused here, before the decoder sees them. Walks every
// marker segment, entropy-coded data included (progressive files define tables between scans).
bool JpegTablesAreSane(std::span<const uint8_t> b) {
    // The decoder takes any number of 0xFF fill bytes before the start-of-image marker.
    const size_t n = b.size();
    size_t pos = 0;
    while (pos < n && b[pos] == 0xFF) ++pos;
    if (pos == 0 || pos >= n || b[pos] != 0xD8) return true;  // not a JPEG
    ++pos;
    while (pos + 1 < n) {
        if (b[pos] != 0xFF) {  // entropy-coded data: up to the next real marker
            ++pos;
            continue;
        }
        uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        pos += 2;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9) return true;
        if (pos + 2 > n) return true;  // truncated: the decoder reports it
        uint32_t length = Be16(b, pos);
        if (length < 2) return true;
        if (marker == 0xC4) {
            // Read as the decoder reads it: past the end of the bytes every value is 0.
            auto at = [&](size_t i) -> uint32_t { return i < n ? b[i] : 0; };
            size_t p = pos + 2, end = pos + length;
            while (p < end) {
                uint32_t codes = 0;
                for (size_t i = 0; i < 16; ++i) codes += at(p + 1 + i);
                if (codes > 256) return false;
                p += 17 + codes;
            }
        }
        pos += length;
    }
    return true;
}

// stb_image copies an empty IDAT chunk through a null pointer (undefined behaviour, harmless in
// practice, but a hostile file should not reach it); PNGs with one are refused.
bool PngChunksAreSane(std::span<const uint8_t> b) {
    static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() < 8 || !std::equal(kSig, kSig + 8, b.begin())) return true;  // not a PNG
    size_t pos = 8;
    while (pos + 8 <= b.size()) {
        uint32_t length = (Be16(b, pos) << 16) | Be16(b, pos + 2);
        bool idat = b[pos + 4] == 'I' && b[pos + 5] == 'D' && b[pos + 6] == 'A' && b[pos + 7] == 'T';
        if (idat && length == 0) return false;
        if (length > b.size()) return true;  // the decoder reports it
        pos += 12 + static_cast<size_t>(length);
    }
    return true;
}

}  // namespace

std::shared_ptr<Texture> DecodePicture(std::span<const uint8_t> bytes, std::string& error,
                                       PictureLimits limits) {
    if (bytes.empty() || bytes.size() > (size_t{1} << 30)) {
        error = "picture is empty or too large";
        return nullptr;
    }
    if (!JpegTablesAreSane(bytes)) {
        error = "JPEG Huffman table declares more than 256 codes";
        return nullptr;
    }
    if (!PngChunksAreSane(bytes)) {
        error = "PNG has an empty image data chunk";
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n)) {
        error = "not a PNG or JPEG picture";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide) {
        error = "picture size " + std::to_string(w) + "x" + std::to_string(h) + " is outside 1.." +
                std::to_string(limits.maxSide);
        return nullptr;
    }
    auto texture = Texture::Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), "icon");
    if (!texture) error = "picture could not be decoded";
    return texture;
}

}  // namespace eng
