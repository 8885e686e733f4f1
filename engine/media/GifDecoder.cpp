/*
 * Decodes a GIF held in memory into fully composed RGBA canvases, taking one record at a time from
 * giflib. Open checks the canvas size and allocates it; NextToken then announces a record and
 * leaves it pending, and ReadFrame, ReadComment or Skip consumes it. Graphic control data from an
 * extension waits in Impl until the next frame uses and resets it. Frames build on one shared
 * canvas, so even a skipped image is decoded and painted. The first failure is final: Fail records
 * it and NextToken keeps answering Error.
 */
#include "engine/media/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace eng {

namespace {

// Read cursor over the caller's bytes, which are not copied. offset never exceeds bytes.size(), so
// the subtraction in ReadFromSpan cannot wrap.
struct Source {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

// giflib pulls its input through this; a short read at the end is how truncation shows.
int ReadFromSpan(GifFileType* gif, GifByteType* dst, int n) {
    auto* src = static_cast<Source*>(gif->UserData);
    // Caught before the cast to size_t below, which would turn -1 into a huge count.
    if (n <= 0) return 0;
    size_t left = src->bytes.size() - src->offset;
    size_t take = std::min(left, static_cast<size_t>(n));
    if (take) std::memcpy(dst, src->bytes.data() + src->offset, take);
    src->offset += take;
    return static_cast<int>(take);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// GifErrorString gives null for a code it does not know, and a std::string must not be built from
// null.
std::string GifErrorText(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error " + std::to_string(code);
}

}  // namespace

struct GifDecoder::Impl {
    // giflib holds a pointer to this member as its user data, so it must keep its address while
    // the file is open. Being declared before gif, it is also destroyed after it.
    Source source;
    std::unique_ptr<GifFileType, GifCloser> gif;
    // The record announced by NextToken but not yet consumed. giflib reads strictly forward, so it
    // must be used up before the next record type is requested.
    enum class Pending { None, Image, Extension } pending = Pending::None;
    int extensionCode = 0;
    GifByteType* extensionBlock = nullptr;  // first data block of the pending extension
    GifToken last = GifToken::Other;
    // Graphic control data for the next frame.
    int delay = 0, disposal = DISPOSAL_UNSPECIFIED, transparent = NO_TRANSPARENT_COLOR;
    // The composed canvas, the frame rectangle to dispose of and the copy kept for "previous".
    std::vector<uint8_t> canvas, saved;
    int prevDisposal = DISPOSAL_UNSPECIFIED;
    int prevX = 0, prevY = 0, prevW = 0, prevH = 0;
    std::vector<GifByteType> indices;
    GifFrame skipped;  // where a skipped image is composed (the canvas must still follow it)
};

std::unique_ptr<GifDecoder> GifDecoder::Open(std::span<const uint8_t> bytes, std::string& error,
                                             GifLimits limits) {
    std::unique_ptr<GifDecoder> d(new GifDecoder());
    d->impl_ = std::make_unique<Impl>();
    d->limits_ = limits;
    d->impl_->source.bytes = bytes;
    int code = 0;
    d->impl_->gif.reset(DGifOpen(&d->impl_->source, &ReadFromSpan, &code));
    if (!d->impl_->gif) {
        error = "not a GIF: " + GifErrorText(code);
        return nullptr;
    }
    GifFileType* gif = d->impl_->gif.get();
    d->width_ = gif->SWidth;
    d->height_ = gif->SHeight;
    if (d->width_ <= 0 || d->height_ <= 0) {
        error = "GIF canvas is empty (" + std::to_string(d->width_) + "x" + std::to_string(d->height_) + ")";
        return nullptr;
    }
    // Tested before the canvas is allocated. At the default limit of 2048 it takes at most 2048 x
    // 2048 x 4 bytes, 16 MiB.
    if (d->width_ > limits.maxSide || d->height_ > limits.maxSide) {
        error = "GIF canvas " + std::to_string(d->width_) + "x" + std::to_string(d->height_) + " exceeds " +
                std::to_string(limits.maxSide) + " pixels a side";
        return nullptr;
    }
    d->impl_->canvas.assign(static_cast<size_t>(d->width_) * static_cast<size_t>(d->height_) * 4, 0);
    return d;
}

GifDecoder::~GifDecoder() = default;

bool GifDecoder::Fail(std::string what) {
    // Keeps the first message, so a later call on a failed decoder cannot hide the cause behind
    // "no frame to read".
    if (error_.empty()) error_ = std::move(what);
    impl_->last = GifToken::Error;
    impl_->pending = Impl::Pending::None;
    return false;
}

GifToken GifDecoder::NextToken() {
    Impl& m = *impl_;
    if (m.last == GifToken::End || m.last == GifToken::Error) return m.last;
    if (m.pending != Impl::Pending::None && !Skip()) return GifToken::Error;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(m.gif.get(), &type) == GIF_ERROR) {
        Fail("GIF record: " + GifErrorText(m.gif->Error));
        return GifToken::Error;
    }
    switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            if (framesRead_ >= limits_.maxFrames) {
                Fail("GIF has more than " + std::to_string(limits_.maxFrames) + " frames");
                return GifToken::Error;
            }
            // Counts the coming frame as if the caller kept them all. With a 16 MiB canvas and the
            // default 256 MiB, the sixteenth frame just fits and the seventeenth fails.
            if (static_cast<size_t>(framesRead_ + 1) * m.canvas.size() > limits_.maxTotalBytes) {
                Fail("GIF frames exceed " + std::to_string(limits_.maxTotalBytes) + " bytes");
                return GifToken::Error;
            }
            m.pending = Impl::Pending::Image;
            return m.last = GifToken::Image;
        case EXTENSION_RECORD_TYPE:
            // Only the first data block comes back here; ReadExtensionRest must drain the others.
            // An extension without data gives a null block, and the loop there does not run.
            if (DGifGetExtension(m.gif.get(), &m.extensionCode, &m.extensionBlock) == GIF_ERROR) {
                Fail("GIF extension: " + GifErrorText(m.gif->Error));
                return GifToken::Error;
            }
            m.pending = Impl::Pending::Extension;
            return m.last = (m.extensionCode == COMMENT_EXT_FUNC_CODE ? GifToken::Comment : GifToken::Other);
        case TERMINATE_RECORD_TYPE:
            return m.last = GifToken::End;
        default:
            Fail("GIF record of unknown type");
            return GifToken::Error;
    }
}

// The rest of the pending extension's blocks; the text of a comment goes to `text`.
bool GifDecoder::ReadExtensionRest(std::string* text) {
    Impl& m = *impl_;
    GifByteType* block = m.extensionBlock;
    bool first = true;
    while (block) {
        // Only the first block can carry graphic control data. If it does not convert, the values
        // already held stay as they were.
        if (first && m.extensionCode == GRAPHICS_EXT_FUNC_CODE) {
            GraphicsControlBlock gcb;
            if (block[0] >= 4 && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                m.delay = std::max(0, gcb.DelayTime);
                m.disposal = gcb.DisposalMode;
                m.transparent = gcb.TransparentColor;
            }
        }
        if (text) text->append(reinterpret_cast<const char*>(block + 1), block[0]);
        first = false;
        if (DGifGetExtensionNext(m.gif.get(), &block) == GIF_ERROR)
            return Fail("GIF extension data: " + GifErrorText(m.gif->Error));
        // Tested after each block of at most 255 bytes, so the text overshoots 1 MiB by no more
        // than that before decoding fails.
        if (text && text->size() > (size_t{1} << 20)) return Fail("GIF comment too long");
    }
    m.extensionBlock = nullptr;
    m.pending = Impl::Pending::None;
    return true;
}

bool GifDecoder::ReadComment(std::string& out) {
    out.clear();
    // Calling this without a pending comment is not a no-op: it puts the decoder into its final
    // error state.
    if (impl_->pending != Impl::Pending::Extension || impl_->extensionCode != COMMENT_EXT_FUNC_CODE)
        return Fail("no comment to read");
    return ReadExtensionRest(&out);
}

bool GifDecoder::Skip() {
    Impl& m = *impl_;
    if (m.pending == Impl::Pending::Extension) return ReadExtensionRest(nullptr);
    if (m.pending == Impl::Pending::Image) return ReadFrame(m.skipped);
    return true;
}

// What the previous frame asked to be done with its rectangle once shown.
void GifDecoder::ApplyDisposal() {
    Impl& m = *impl_;
    // ReadFrame stored this rectangle already clipped, so the offsets stay inside the canvas; a
    // frame wholly outside has prevH 0 and clears nothing. Other modes leave the canvas for the
    // next frame to paint over.
    if (m.prevDisposal == DISPOSE_BACKGROUND) {
        for (int y = m.prevY; y < m.prevY + m.prevH; ++y)
            std::memset(&m.canvas[(static_cast<size_t>(y) * width_ + m.prevX) * 4], 0,
                        static_cast<size_t>(m.prevW) * 4);
    } else if (m.prevDisposal == DISPOSE_PREVIOUS && m.saved.size() == m.canvas.size()) {
        m.canvas = m.saved;
    }
}

bool GifDecoder::ReadFrame(GifFrame& out) {
    Impl& m = *impl_;
    if (m.pending != Impl::Pending::Image) return Fail("no frame to read");
    m.pending = Impl::Pending::None;
    GifFileType* gif = m.gif.get();
    if (DGifGetImageDesc(gif) == GIF_ERROR) return Fail("GIF frame header: " + GifErrorText(gif->Error));
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return Fail("GIF frame has no colour table");
    int fw = desc.Width, fh = desc.Height;
    if (fw < 0 || fh < 0 || fw > limits_.maxSide || fh > limits_.maxSide)
        return Fail("GIF frame of " + std::to_string(fw) + "x" + std::to_string(fh) +
                    " breaks the size limit");
    size_t count = static_cast<size_t>(fw) * static_cast<size_t>(fh);
    // A frame may reach past the canvas; its rows are read (LZW needs them) but only the part over
    // the canvas is kept.
    m.indices.resize(count);
    if (count) {
        if (desc.Interlace) {
            // Rows arrive in four passes but are stored at their final position. For a height of
            // 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < fh; y += kStep[pass])
                    if (DGifGetLine(gif, &m.indices[static_cast<size_t>(y) * fw], fw) == GIF_ERROR)
                        return Fail("GIF frame data: " + GifErrorText(gif->Error));
        } else if (DGifGetLine(gif, m.indices.data(), static_cast<int>(count)) == GIF_ERROR) {
            return Fail("GIF frame data: " + GifErrorText(gif->Error));
        }
    }
    // Runs once all pixel data has decoded, so a broken frame leaves the canvas untouched. It must
    // precede the copy to saved and the painting, which both need the previous frame already
    // disposed of.
    ApplyDisposal();
    // On a canvas 100 wide, Left 90 and width 20 give x0 = 90 and x1 = 100, so ten pixels of each
    // row are painted.
    int x0 = std::clamp(desc.Left, 0, width_), y0 = std::clamp(desc.Top, 0, height_);
    int x1 = static_cast<int>(std::clamp<long>(static_cast<long>(desc.Left) + fw, 0, width_));
    int y1 = static_cast<int>(std::clamp<long>(static_cast<long>(desc.Top) + fh, 0, height_));
    // Copied before this frame paints, so restoring it later removes exactly this frame.
    if (m.disposal == DISPOSE_PREVIOUS) m.saved = m.canvas;
    // The colour table as RGBA words; an index past it or the transparent one shows through.
    uint32_t palette[256];
    // 256 entries cover every value of a one-byte index, so the paint loop needs no bounds check.
    bool opaque[256];
    for (int i = 0; i < 256; ++i) {
        opaque[i] = i < map->ColorCount && i != m.transparent;
        const GifColorType c = i < map->ColorCount ? map->Colors[i] : GifColorType{0, 0, 0};
        const uint8_t px[4] = {c.Red, c.Green, c.Blue, 255};
        std::memcpy(&palette[i], px, 4);
    }
    // A frame wholly off the canvas paints nothing (and its row offsets would not be in range).
    if (x0 >= x1) y1 = y0;
    for (int y = y0; y < y1; ++y) {
        // indices holds the unclipped frame, so the row is found in frame coordinates with stride
        // fw, while dst uses canvas coordinates and width_.
        const GifByteType* row = &m.indices[static_cast<size_t>(y - desc.Top) * fw + (x0 - desc.Left)];
        uint8_t* dst = &m.canvas[(static_cast<size_t>(y) * width_ + x0) * 4];
        for (int x = x0; x < x1; ++x, ++row, dst += 4)
            if (opaque[*row]) std::memcpy(dst, &palette[*row], 4);
    }
    // A copy, not a move, because the next frame paints on top of this canvas.
    out.rgba = m.canvas;
    out.delay = m.delay;
    m.prevDisposal = m.disposal;
    m.prevX = x0;
    m.prevY = y0;
    m.prevW = x1 - x0;
    m.prevH = y1 - y0;
    // Graphic control data applies to one frame only.
    m.delay = 0;
    m.disposal = DISPOSAL_UNSPECIFIED;
    m.transparent = NO_TRANSPARENT_COLOR;
    ++framesRead_;
    return true;
}

bool DecodeGif(std::span<const uint8_t> bytes, std::vector<GifFrame>& frames, int& width, int& height,
               std::string& error, std::vector<std::string>* comments, GifLimits limits) {
    // The frames already in `frames` are a pool: a caller decoding again into the same vector
    // reuses their buffers instead of first-touching a fresh canvas-sized block for every frame.
    size_t used = 0;
    auto d = GifDecoder::Open(bytes, error, limits);
    if (!d) {
        // Keeps pooled frames from being taken for decoded ones; width and height stay unwritten.
        frames.clear();
        return false;
    }
    width = d->width();
    height = d->height();
    for (;;) {
        // Inside this switch, continue fetches the next token, while break drops to the shared
        // failure exit below it.
        switch (d->NextToken()) {
            case GifToken::Image:
                // used grows only after ReadFrame succeeds. With three pooled frames and two
                // decoded, the final resize cuts the vector to two.
                if (used == frames.size()) frames.emplace_back();
                if (!d->ReadFrame(frames[used])) break;
                ++used;
                continue;
            case GifToken::Comment: {
                std::string text;
                if (!d->ReadComment(text)) break;
                if (comments) comments->push_back(std::move(text));
                continue;
            }
            case GifToken::Other:
                if (!d->Skip()) break;
                continue;
            case GifToken::End:
                frames.resize(used);
                return true;
            case GifToken::Error:
                break;
        }
        frames.resize(used);
        error = d->error();
        return false;
    }
}

}  // namespace eng
