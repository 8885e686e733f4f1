#include "engine/media/Picture.h"

// Both libraries report errors by longjmp. TurboJPEG catches that inside the library and hands
// back a status; libpng's jumps land in two small functions below that hold no C++ objects.
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {

namespace {

// Longer files are refused unread.
constexpr size_t kMaxPictureBytes = size_t{1} << 30;

// JPEG sides stop at 65535; keeping PNGs there too keeps every row size and offset in an int.
constexpr int kLargestSide = 65535;

bool CanvasFits(uint32_t width, uint32_t height, const PictureLimits& limits, std::string& error) {
    const uint32_t most = static_cast<uint32_t>(std::clamp(limits.maxSide, 0, kLargestSide));
    if (width >= 1 && height >= 1 && width <= most && height <= most) return true;
    error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
            std::to_string(most);
    return false;
}

// libpng's reader. Its errors longjmp back to the setjmp of the PngRead* function that called it,
// so that state, the callbacks and those functions hold nothing with a destructor. (The simplified
// png_image_* reader would spare the setjmp, but Debian's build of it fills Adam7-interlaced 16-bit
// pictures with rows of the wrong pass.)
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0, pos = 0;
    char message[128] = "";
};

void PngReadBytes(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (n > r->size - r->pos) png_error(png, "read beyond end of data");
    std::copy_n(r->data + r->pos, n, out);
    r->pos += n;
}

[[noreturn]] void PngFail(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}  // ancillary trouble (a bad CRC, say) is skipped

// Up to the first image data chunk: the canvas size.
bool PngReadHeader(PngReader& r, uint32_t& width, uint32_t& height) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r, &PngReadBytes);
    // The canvas is judged again by the caller; these stop libpng's own allocations early. A
    // chunk that declares more than the cap (or image data chunks longer than the canvas can
    // need) is refused before it is read.
    png_set_user_limits(r.png, kLargestSide, kLargestSide);
    png_set_chunk_malloc_max(r.png, 8u << 20);
    png_set_chunk_cache_max(r.png, 64);
    png_set_benign_errors(r.png, 1);
    // Beyond the header, palette, transparency and image data (which libpng always reads), every
    // chunk is skipped unread: text, colour profiles and gamma, which the renderer does not apply.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(r.png, r.info);
    width = png_get_image_width(r.png, r.info);
    height = png_get_image_height(r.png, r.info);
    return true;
}

// Every layout to 8-bit RGBA into `rows` (one pointer per picture row, top row first).
bool PngReadPixels(PngReader& r, png_bytep* rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_expand(r.png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(png_get_image_width(r.png, r.info)) * 4)
        png_error(r.png, "unexpected row layout");
    png_read_image(r.png, rows);
    return true;
}

std::shared_ptr<Texture> DecodePng(std::span<const uint8_t> bytes, std::string& error,
                                   const PictureLimits& limits) {
    PngReader r;
    r.data = bytes.data();
    r.size = bytes.size();
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, &PngFail, &PngWarn);
    if (r.png) r.info = png_create_info_struct(r.png);
    struct Release {
        PngReader& r;
        ~Release() { png_destroy_read_struct(&r.png, &r.info, nullptr); }
    } release{r};
    if (!r.info) {
        error = "PNG: out of memory";
        return nullptr;
    }
    uint32_t w = 0, h = 0;
    if (!PngReadHeader(r, w, h)) {
        error = std::string("PNG: ") + r.message;
        return nullptr;
    }
    if (!CanvasFits(w, h, limits, error)) return nullptr;
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(height));
    // Textures keep the bottom row first: the picture's top row goes last.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + (rows.size() - 1 - y) * stride;
    if (!PngReadPixels(r, rows.data())) {
        error = std::string("PNG: ") + r.message;
        return nullptr;
    }
    return std::make_shared<Texture>(width, height, std::move(pixels));
}

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};

std::shared_ptr<Texture> DecodeJpeg(std::span<const uint8_t> bytes, std::string& error,
                                    const PictureLimits& limits) {
    std::unique_ptr<void, TjDestroy> tj(tjInitDecompress());
    if (!tj) {
        error = std::string("JPEG: ") + tjGetErrorStr2(nullptr);
        return nullptr;
    }
    const auto* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colorspace) != 0) {
        error = std::string("JPEG: ") + tjGetErrorStr2(tj.get());
        return nullptr;
    }
    if (!CanvasFits(static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)),
                    limits, error))
        return nullptr;
    // CMYK pictures (Adobe's, stored inverted) come out as CMYK and are turned into RGB here.
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // A warning means corrupt data the decoder would patch over (a cut-off file, say): refused, and
    // stopping there saves decoding the rest. Progressive files are held to a sane number of scans.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(tj.get(), data, size, pixels.data(), width, width * 4, height,
                      cmyk ? TJPF_CMYK : TJPF_RGBA, flags) != 0) {
        error = std::string("JPEG: ") + tjGetErrorStr2(tj.get());
        return nullptr;
    }
    if (cmyk) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const unsigned k = pixels[i + 3];
            for (size_t c = 0; c < 3; ++c)
                pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * k + 127) / 255);
            pixels[i + 3] = 255;
        }
    }
    return std::make_shared<Texture>(width, height, std::move(pixels));
}

bool IsPng(std::span<const uint8_t> b) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::equal(kSignature, kSignature + 8, b.begin());
}

bool IsJpeg(std::span<const uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

}  // namespace

std::shared_ptr<Texture> DecodePicture(std::span<const uint8_t> bytes, std::string& error,
                                       PictureLimits limits) {
    if (bytes.empty() || bytes.size() > kMaxPictureBytes) {
        error = "picture is empty or too large";
        return nullptr;
    }
    if (IsPng(bytes)) return DecodePng(bytes, error, limits);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, error, limits);
    error = "not a PNG or JPEG picture";
    return nullptr;
}

}  // namespace eng
