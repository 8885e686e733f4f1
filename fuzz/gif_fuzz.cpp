// The GIF decoder over arbitrary bytes, token by token as the end card reads it, under limits small
// enough that a lying header cannot take the fuzzer's memory; every frame must be a whole canvas.

#include <cstdlib>
#include <string>

#include "engine/media/GifDecoder.h"
#include "fuzz/FuzzKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::GifLimits limits{.maxSide = 1024, .maxFrames = 64, .maxTotalBytes = size_t{64} << 20};
    std::string error;
    auto decoder = eng::GifDecoder::Open({data, size}, error, limits);
    if (!decoder) return 0;
    const size_t canvas = static_cast<size_t>(decoder->width()) * decoder->height() * 4;
    for (int steps = 0; steps < 10000; ++steps) {
        eng::GifToken t = decoder->NextToken();
        if (t == eng::GifToken::End || t == eng::GifToken::Error) break;
        if (t == eng::GifToken::Image) {
            eng::GifFrame frame;
            if (!decoder->ReadFrame(frame)) break;
            if (frame.rgba.size() != canvas) std::abort();
        } else if (t == eng::GifToken::Comment) {
            std::string text;
            if (!decoder->ReadComment(text)) break;
        } else if (!decoder->Skip()) {
            break;
        }
    }
    return 0;
}
