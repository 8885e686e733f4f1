#include "engine/media/Picture.h"

#include <stb/stb_image.h>

#include <vector>

#include "engine/render/Texture.h"

namespace eng {

std::shared_ptr<Texture> DecodePicture(std::span<const uint8_t> bytes, std::string& error,
                                       PictureLimits limits) {
    if (bytes.empty() || bytes.size() > (size_t{1} << 30)) {
        error = "picture is empty or too large";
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
