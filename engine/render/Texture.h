#pragma once
// Texture: RGBA8 pixels kept on the CPU (headless runs and tests read them) and uploaded to the
// GPU by the renderer when it first draws them or when their version changes (GIF frames, video).
// Sprite: a rectangle of a texture with a 9-slice border and a pivot.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

namespace eng {

class Texture {
public:
    Texture() = default;
    Texture(int width, int height, std::vector<uint8_t> rgba);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// A PNG or JPEG file through DecodePicture; nullptr (and a log line) when it does not decode.
    static std::shared_ptr<Texture> FromFile(const std::string& path);
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba);
    /// A 1x1 texture of one colour.
    static std::shared_ptr<Texture> Solid(Color c);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// Replace the pixels (same or new size); bumps the version so the GPU copy refreshes.
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    uint64_t version() const { return version_; }
    bool filterLinear = true;
    bool repeat = false;

    /// GPU-side state owned by the renderer (0 = not uploaded). The renderer frees it.
    struct GpuSlot {
        uint32_t id = 0;
        uint64_t uploadedVersion = 0;
        void (*release)(uint32_t) = nullptr;
    };
    GpuSlot gpu;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;    ///< pixels inside the texture; empty = whole texture
    Vec4 border;  ///< 9-slice borders in pixels: left, bottom, right, top
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    Rect PixelRect() const;
};

/// Write RGBA8 pixels (bottom row first, as Texture keeps them) to a PNG file; false on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

/// "pictures/reel_1.png" -> content file; textures and sprites share one decode per path.
template <>
struct AssetLoader<Texture> {
    static std::shared_ptr<Texture> Load(App& app, const std::string& path);
};
template <>
struct AssetLoader<Sprite> {
    static std::shared_ptr<Sprite> Load(App& app, const std::string& path);
};

}  // namespace eng
