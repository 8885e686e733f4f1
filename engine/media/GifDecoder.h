#pragma once
// GifDecoder: a GIF87a/GIF89a decoder over bytes in memory, a thin adapter over giflib, read one
// token at a time so a caller can spread the work over frames.
//
// Supports: global and local colour tables, interlaced frames, the graphic control extension
// (delay in hundredths, disposal methods 0-3, transparent index), comment extensions, frames that
// lie partly outside the canvas (clipped). Every frame comes out as the full composed canvas,
// RGBA8, top row first (GIF order); pixels nothing has painted are transparent black.
// Does not support: plain-text extensions (skipped), the background colour (disposal 2 clears to
// transparent, the way browsers draw it), application extensions such as the loop count.
//
// The input is hostile: a canvas larger than the limits, too many frames, a frame without a
// colour table and every giflib error end in an error state with a message; nothing is read past
// the given bytes and memory stays within the limits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eng {

struct GifLimits {
    int maxSide = 2048;                        ///< canvas width and height, each
    int maxFrames = 600;                       ///< image tokens per file
    size_t maxTotalBytes = size_t{256} << 20;  ///< frames x canvas x 4, what a caller keeps
};

enum class GifToken { Image, Comment, End, Other, Error };

struct GifFrame {
    std::vector<uint8_t> rgba;  ///< width x height x 4, top row first
    int delay = 0;              ///< hundredths of a second, from the graphic control extension
};

class GifDecoder {
public:
    /// Opens the header and screen descriptor; nullptr with `error` set when they do not read or
    /// the canvas breaks the limits. `bytes` must outlive the decoder.
    static std::unique_ptr<GifDecoder> Open(std::span<const uint8_t> bytes, std::string& error,
                                            GifLimits limits = {});
    ~GifDecoder();
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    /// The kind of the next token. A token not consumed by ReadFrame / ReadComment is skipped
    /// first. After End or Error it keeps answering the same.
    GifToken NextToken();
    /// For an Image token: compose it and copy the canvas into `out` (its buffer is reused when it
    /// is large enough). False (error set) on failure.
    bool ReadFrame(GifFrame& out);
    /// For a Comment token: its text (sub-blocks joined). False (error set) on failure.
    bool ReadComment(std::string& out);
    /// Consume the current token (an Other token: graphic control data is kept for the next frame).
    bool Skip();

    const std::string& error() const { return error_; }
    int framesRead() const { return framesRead_; }

private:
    struct Impl;
    GifDecoder() = default;
    bool Fail(std::string what);
    bool ReadExtensionRest(std::string* text);
    void ApplyDisposal();

    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    GifLimits limits_;
    std::string error_;
    int framesRead_ = 0;
};

/// Decode every frame of `bytes` in one go (tools, benches, fuzzing); false with `error` on a
/// decoding error, `frames` then holding the frames decoded before it. `comments` (optional)
/// receives the comment texts in file order. Frames already in `frames` lend their buffers to the
/// new ones, so decoding again into the same vector allocates nothing for canvases that fit.
bool DecodeGif(std::span<const uint8_t> bytes, std::vector<GifFrame>& frames, int& width, int& height,
               std::string& error, std::vector<std::string>* comments = nullptr, GifLimits limits = {});

}  // namespace eng
