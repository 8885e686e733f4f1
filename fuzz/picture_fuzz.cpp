// The icon picture decoder (PNG, JPEG) over arbitrary bytes with a small size limit; a texture that
// comes out must hold exactly its pixels.

#include <cstdlib>
#include <string>

#include "engine/media/Picture.h"
#include "engine/render/Texture.h"
#include "fuzz/FuzzKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto app = fuzz::QuietApp(fuzz::SourceDir() + "/content");  // quiet decoder warnings
    std::string error;
    auto texture = eng::DecodePicture({data, size}, error, eng::PictureLimits{.maxSide = 1024});
    if (texture && texture->pixels().size() != static_cast<size_t>(texture->width()) * texture->height() * 4)
        std::abort();
    return 0;
}
