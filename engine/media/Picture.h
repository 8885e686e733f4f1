#pragma once
// Picture decoding for pictures that come from outside (ad icons): PNG and JPEG through the
// renderer's decoder, with the size read from the header first so that a file claiming a huge
// canvas is refused before any pixel memory is taken.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace eng {

class Texture;

struct PictureLimits {
    int maxSide = 4096;  ///< width and height, each
};

/// The texture (bottom row first), or nullptr with `error` set: not PNG/JPEG, a zero or oversized
/// canvas, or a decoding failure.
std::shared_ptr<Texture> DecodePicture(std::span<const uint8_t> bytes, std::string& error,
                                       PictureLimits limits = {});

}  // namespace eng
