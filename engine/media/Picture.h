#pragma once
// Picture decoding for every PNG and JPEG the game shows, packaged or downloaded (ad icons):
// libpng and libjpeg-turbo, with the size read from the header first so that a file claiming a
// huge canvas is refused before any pixel memory is taken. Built into strap_render, whose content
// loader decodes packaged pictures through it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace eng {

class Texture;

struct PictureLimits {
    int maxSide = 4096;  ///< width and height, each
};

/// The texture (RGBA8, bottom row first), or nullptr with `error` set: not PNG/JPEG, a zero or
/// oversized canvas, or a decoding failure (a JPEG the decoder had to patch up counts as one).
std::shared_ptr<Texture> DecodePicture(std::span<const uint8_t> bytes, std::string& error,
                                       PictureLimits limits = {});

}  // namespace eng
