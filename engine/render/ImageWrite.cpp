// PNG writing (screenshots, test artefacts) through libpng's simplified writer, which reports
// errors by its return value rather than by longjmp.

#include <png.h>

#include "engine/render/Texture.h"

namespace eng {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || width > (1 << 20) ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // PNG rows run top to bottom, ours bottom to top: a negative stride says so. On failure the
    // writer removes the half-written file.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), -(width * 4), nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace eng
