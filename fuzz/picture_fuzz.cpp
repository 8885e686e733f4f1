// The picture decoder (PNG through libpng, JPEG through libjpeg-turbo) over arbitrary bytes with a
// small size limit; a texture that comes out must be within it and hold exactly its pixels.

#include <cstdlib>
#include <string>

#include "engine/media/Picture.h"
#include "engine/render/Texture.h"
#include "fuzz/FuzzKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto app = fuzz::QuietApp(fuzz::SourceDir() + "/content");  // quiet library warnings
    constexpr int kSide = 1024;
    std::string error;
    auto texture = eng::DecodePicture({data, size}, error, eng::PictureLimits{.maxSide = kSide});
    if (!texture) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const int w = texture->width(), h = texture->height();
    if (w < 1 || h < 1 || w > kSide || h > kSide ||
        texture->pixels().size() != static_cast<size_t>(w) * h * 4)
        std::abort();
    return 0;
}
