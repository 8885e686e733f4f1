/*
 * Keeps RGBA8 pixels on the CPU and makes shared textures and sprites from picture files, raw
 * pixels or a single colour. Encoded pictures are read whole into a string and handed to
 * DecodePicture; a failed read or decode logs a warning and gives nullptr. A sprite load goes
 * through the asset store for its texture and adds only the border.
 */
#include "engine/render/Texture.h"

#include <fstream>
#include <iterator>

#include "engine/core/App.h"
#include "engine/media/Picture.h"

namespace eng {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {}

Texture::~Texture() {
    // A texture that was never uploaded has id 0 and skips this; going through the stored callback
    // keeps GL calls out of this code.
    if (gpu.id && gpu.release) gpu.release(gpu.id);
}

namespace {

// A view, not a copy: the string must outlive the span, so callers hold it in a local until
// decoding ends.
std::span<const uint8_t> PictureBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::shared_ptr<Texture> Texture::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogWarning("Picture \"" + path + "\" could not be read");
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto texture = DecodePicture(PictureBytes(bytes), error);
    if (!texture) LogWarning("Picture \"" + path + "\" could not be decoded: " + error);
    return texture;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        LogWarning("Texture pixels do not match the size " + std::to_string(width) + "x" +
                   std::to_string(height));
        return nullptr;
    }
    return std::make_shared<Texture>(width, height, std::move(rgba));
}

std::shared_ptr<Texture> Texture::Solid(Color c) {
    // Adding 0.5 rounds to nearest, since the cast truncates: 0.5 becomes 127.5, then 128.
    auto b = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return std::make_shared<Texture>(1, 1, std::vector<uint8_t>{b(c.r), b(c.g), b(c.b), b(c.a)});
}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    // A mismatch leaves the old pixels, size and version untouched.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        LogWarning("Texture::SetPixels: pixels do not match the size");
        return;
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    ++version_;
}

Rect Sprite::PixelRect() const {
    if (rect.width > 0 && rect.height > 0) return rect;
    if (!texture) return {};
    return {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
}

std::shared_ptr<Texture> AssetLoader<Texture>::Load(App& app, const std::string& path) {
    auto text = app.ReadContent(path);
    if (!text) {
        app.log.Warning("Picture \"" + path + "\" could not be read");
        return nullptr;
    }
    std::string error;
    auto texture = DecodePicture(PictureBytes(*text), error);
    if (!texture) app.log.Warning("Picture \"" + path + "\" could not be decoded: " + error);
    return texture;
}

std::shared_ptr<Sprite> AssetLoader<Sprite>::Load(App& app, const std::string& path) {
    // "pictures/x.png" or "pictures/x.png#l,b,r,t" for a 9-slice border in pixels.
    std::string file = path;
    Vec4 border;
    // For "a.png#4,5,6,7" the file is "a.png" and the border is x=4, y=5, z=6, w=7; sprites
    // differing only in border thus request the same texture path.
    if (auto hash = path.find('#'); hash != std::string::npos) {
        file = path.substr(0, hash);
        std::sscanf(path.c_str() + hash + 1, "%f,%f,%f,%f", &border.x, &border.y, &border.z, &border.w);
    }
    auto tex = app.assets.Load<Texture>(file);
    if (!tex) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture = tex;
    s->border = border;
    return s;
}

}  // namespace eng
