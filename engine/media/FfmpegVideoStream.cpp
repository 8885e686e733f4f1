// The FFmpeg adapter behind VideoStream.
// Supports: any container and codec the system's FFmpeg decodes; the first video stream and the
// first audio stream; frames of the target's shape at the video's resolution (scaled down, never
// up: the GPU scales) with black bars, rows flipped to the renderer's bottom-first order; audio resampled
// to 44.1 kHz stereo signed 16-bit. Does not support: subtitles, more than one audio track, hardware
// decoding, seeking other than back to the start.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/media/VideoStream.h"

namespace eng {
namespace {

// FFmpeg's free functions mostly take the address of a pointer so they can null it. The deleters
// pass their own by-value copy, which is enough because unique_ptr drops its pointer itself.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

constexpr int kOutRate = 44100;
constexpr int kOutChannels = 2;

// Pull-style decoder: Open must succeed first, then each Next yields one video frame, one audio
// chunk, the end or an error, and Rewind starts over. A null actx_ means there is no sound, and
// the rest of the class tests that pointer before touching audio.
class FfmpegStream final : public VideoStream {
public:
    explicit FfmpegStream(VideoLimits limits) : limits_(limits) {}

    // tw and th must be at least 1, because ConvertVideo divides by them and uses them as upper
    // bounds. On false, error holds the reason and info has not been filled in, except when the
    // final allocations fail.
    bool Open(const std::string& path, int tw, int th, VideoInfo& info, std::string& error) override {
        targetW_ = tw;
        targetH_ = th;
        AVFormatContext* raw = nullptr;
        // On failure avformat_open_input frees the context itself, so raw passes to fmt_ only
        // after success.
        if (int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); r < 0) {
            error = "cannot open the video: " + AvError(r);
            return false;
        }
        fmt_.reset(raw);
        if (int r = avformat_find_stream_info(fmt_.get(), nullptr); r < 0) {
            error = "cannot read the video's streams: " + AvError(r);
            return false;
        }
        video_ = av_find_best_stream(fmt_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video_ < 0) {
            error = "the file holds no video stream";
            return false;
        }
        if (!OpenCodec(video_, vctx_, error)) return false;
        // The size is checked before any frame is decoded; ConvertVideo checks again because a
        // stream can change size midway.
        if (vctx_->width <= 0 || vctx_->height <= 0 || vctx_->width > limits_.maxSide ||
            vctx_->height > limits_.maxSide) {
            error = "video size " + std::to_string(vctx_->width) + "x" + std::to_string(vctx_->height) +
                    " is not supported";
            return false;
        }
        // Passing video_ as the related stream prefers sound that belongs to the same program. A
        // negative result just means a silent video.
        audio_ = av_find_best_stream(fmt_.get(), AVMEDIA_TYPE_AUDIO, -1, video_, nullptr, 0);
        if (audio_ >= 0) {
            std::string ignored;  // a broken sound track leaves a silent video
            if (!OpenCodec(audio_, actx_, ignored) || !OpenResampler()) {
                // Both are cleared together so that hasAudio and the actx_ tests in Next agree.
                actx_.reset();
                audio_ = -1;
            }
        }
        // The container's duration counts in units of AV_TIME_BASE, a million per second, so
        // 12500000 gives 12.5 s. If it is missing, the video stream's own duration is used, scaled
        // by that stream's time base.
        double length = fmt_->duration > 0 ? static_cast<double>(fmt_->duration) / AV_TIME_BASE : 0;
        AVStream* vs = fmt_->streams[video_];
        if (length <= 0 && vs->duration > 0)
            length = static_cast<double>(vs->duration) * av_q2d(vs->time_base);
        // The negated comparison also turns away NaN, which a plain length <= 0 would let through.
        if (!(length > 0) || length > limits_.maxSeconds) {
            error =
                "video length is unknown or longer than " + std::to_string(int(limits_.maxSeconds)) + " s";
            return false;
        }
        info.length = length;
        info.width = vctx_->width;
        info.height = vctx_->height;
        info.hasAudio = audio_ >= 0;
        // These describe the resampler's output, not the source: a 48 kHz mono track is still
        // reported as 44100 Hz with 2 channels.
        info.sampleRate = info.hasAudio ? kOutRate : 0;
        info.channels = info.hasAudio ? kOutChannels : 0;
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    // Drains both decoders before reading another packet, since one packet may give no frame or
    // several. A return leaves the remaining frames inside the decoders, and the next call picks
    // them up. Frames come in decoding order, video first when both are ready, so the caller has
    // to place them by pts.
    StreamStep Next(DecodedFrame& frame, DecodedAudio& audio, std::string& error) override {
        for (;;) {
            if (!videoDone_) {
                // EAGAIN means the decoder needs more input, so control falls through to audio and
                // then to reading. The single frame_ serves both decoders because each conversion
                // finishes with it before returning.
                int r = avcodec_receive_frame(vctx_.get(), frame_.get());
                if (r == 0) return ConvertVideo(frame, error) ? StreamStep::Frame : StreamStep::Error;
                if (r == AVERROR_EOF)
                    videoDone_ = true;
                else if (r != AVERROR(EAGAIN))
                    return Fail(error, "video decoding failed: " + AvError(r));
            }
            if (actx_ && !audioDone_) {
                int r = avcodec_receive_frame(actx_.get(), frame_.get());
                if (r == 0) return ConvertAudio(audio, error) ? StreamStep::Audio : StreamStep::Error;
                if (r == AVERROR_EOF)
                    audioDone_ = true;
                else if (r != AVERROR(EAGAIN))
                    audioDone_ = true;  // the picture goes on without sound
            }
            if (eof_) {
                // The end is reported only once both decoders have handed out what they held back,
                // not when the file runs out.
                if (videoDone_ && (!actx_ || audioDone_)) return StreamStep::End;
                continue;
            }
            int r = av_read_frame(fmt_.get(), packet_.get());
            if (r == AVERROR_EOF) {
                eof_ = true;
                // A null packet switches a decoder to draining: it releases its delayed frames and
                // then answers AVERROR_EOF, which sets the done flags above. Without it the last
                // frames would be lost.
                avcodec_send_packet(vctx_.get(), nullptr);
                if (actx_) avcodec_send_packet(actx_.get(), nullptr);
                continue;
            }
            if (r < 0) return Fail(error, "reading the video failed: " + AvError(r));
            int sent = 0;
            if (packet_->stream_index == video_) {
                sent = avcodec_send_packet(vctx_.get(), packet_.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    av_packet_unref(packet_.get());
                    return Fail(error, "video decoding failed: " + AvError(sent));
                }
            } else if (actx_ && packet_->stream_index == audio_) {
                // A send error silences the rest of the track instead of stopping the picture.
                if (avcodec_send_packet(actx_.get(), packet_.get()) < 0) audioDone_ = true;
            }
            // av_read_frame hands over a reference with each packet, so it is dropped here also
            // for packets of streams that are not played.
            av_packet_unref(packet_.get());
        }
    }

    // Works after the end as well as midway. Flushing discards frames from before the seek and
    // takes the decoders out of draining; otherwise they would keep answering AVERROR_EOF.
    // Clearing audioDone_ also gives a track that failed earlier another try.
    bool Rewind(std::string& error) override {
        if (int r = av_seek_frame(fmt_.get(), -1, 0, AVSEEK_FLAG_BACKWARD); r < 0) {
            error = "cannot rewind the video: " + AvError(r);
            return false;
        }
        avcodec_flush_buffers(vctx_.get());
        if (actx_) avcodec_flush_buffers(actx_.get());
        eof_ = videoDone_ = audioDone_ = false;
        return true;
    }

private:
    static StreamStep Fail(std::string& error, std::string what) {
        error = std::move(what);
        return StreamStep::Error;
    }

    // Shared by video and audio. The parameters are copied from the container before
    // avcodec_open2, because many decoders need the size, sample format or extra data at opening.
    // On failure ctx may hold an unopened context, so Open resets actx_ itself.
    bool OpenCodec(int index, std::unique_ptr<AVCodecContext, CodecCloser>& ctx, std::string& error) {
        AVCodecParameters* par = fmt_->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) {
            error = "no decoder for the video's codec";
            return false;
        }
        ctx.reset(avcodec_alloc_context3(codec));
        if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) {
            error = "cannot set up the decoder";
            return false;
        }
        ctx->thread_count = 1;  // the player's worker thread is the one decoding core
        if (int r = avcodec_open2(ctx.get(), codec, nullptr); r < 0) {
            error = "cannot open the decoder: " + AvError(r);
            return false;
        }
        return true;
    }

    bool OpenResampler() {
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        // Needs actx_ already open, as the layout, format and rate are read from it. A track
        // without channels or a rate cannot be resampled and counts as broken.
        if (actx_->ch_layout.nb_channels <= 0 || actx_->sample_rate <= 0) return false;
        if (swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, kOutRate, &actx_->ch_layout, actx_->sample_fmt,
                                actx_->sample_rate, 0, nullptr) < 0)
            return false;
        swr_.reset(raw);
        return swr_init(swr_.get()) >= 0;
    }

    // Opaque black around the fitted picture (only where the picture does not cover).
    static void PaintBars(std::vector<uint8_t>& px, int bw, int bh, int offX, int offY, int fw, int fh) {
        // Fills the half-open rectangle from (x0, y0) up to but not including (x1, y1), so an
        // empty bar paints nothing and neighbouring bars do not overlap.
        auto paint = [&](int x0, int y0, int x1, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    uint8_t* p = &px[(static_cast<size_t>(y) * bw + x) * 4];
                    p[0] = p[1] = p[2] = 0;
                    p[3] = 255;
                }
        };
        // The first two bars span the full width; the side bars cover only the picture's rows.
        // Each far bar runs to the edge, so it takes the extra pixel when the spare space is odd.
        paint(0, 0, bw, offY);
        paint(0, offY + fh, bw, bh);
        paint(0, offY, offX, offY + fh);
        paint(offX + fw, offY, bw, offY + fh);
    }

    // Seconds from the stream's own start, never negative. With a time base of 1/90000, start 9000
    // and timestamp 99000 give 1.0 s. A frame without a timestamp gets the last video frame's
    // time, also when it is audio.
    double PtsOf(const AVFrame* f, int stream) const {
        AVStream* s = fmt_->streams[stream];
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) return lastPts_;
        int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        return std::max(0.0, static_cast<double>(ts - start) * av_q2d(s->time_base));
    }

    bool ConvertVideo(DecodedFrame& out, std::string& error) {
        AVFrame* f = frame_.get();
        if (f->width <= 0 || f->height <= 0 || f->width > limits_.maxSide || f->height > limits_.maxSide) {
            error = "video frame has a bad size";
            av_frame_unref(f);
            return false;
        }
        // The frame has the target's shape at the video's own resolution, never above the
        // target's: the decoder only ever scales down, and the GPU stretches the texture onto the
        // screen. The picture keeps its shape inside, with black bars.
        double k = std::min(1.0, std::max(static_cast<double>(f->width) / targetW_,
                                          static_cast<double>(f->height) / targetH_));
        // For a 640x360 video and a 1080x1920 target, k = max(0.593, 0.188), so the frame is
        // 640x1138. The scale is then 1 and the picture stays 640x360, with bars of 389 rows below
        // and above. The clamps keep rounding from giving a zero side or passing the target.
        int bw = std::clamp(static_cast<int>(std::lround(targetW_ * k)), 1, targetW_);
        int bh = std::clamp(static_cast<int>(std::lround(targetH_ * k)), 1, targetH_);
        double scale = std::min(static_cast<double>(bw) / f->width, static_cast<double>(bh) / f->height);
        int fw = std::clamp(static_cast<int>(std::lround(f->width * scale)), 1, bw);
        int fh = std::clamp(static_cast<int>(std::lround(f->height * scale)), 1, bh);
        // sws_getCachedContext returns the same context when nothing changed, or frees it and
        // makes a new one. It therefore has to receive ownership through release(); otherwise
        // reset would free a context that is still in use or already gone.
        sws_.reset(sws_getCachedContext(sws_.release(), f->width, f->height,
                                        static_cast<AVPixelFormat>(f->format), fw, fh, AV_PIX_FMT_RGBA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws_) {
            error = "video pixel format is not supported";
            av_frame_unref(f);
            return false;
        }
        out.width = bw;
        out.height = bh;
        out.rgba.resize(static_cast<size_t>(bw) * bh * 4);
        int offX = (bw - fw) / 2, offY = (bh - fh) / 2;
        // resize keeps old pixels when the caller passes the same buffer again, so the bars are
        // painted for every frame.
        PaintBars(out.rgba, bw, bh, offX, offY, fw, fh);
        // Converted into a padded scratch buffer (the scaler's vector code may write past a row's
        // end), then copied row by row, upwards: the texture keeps its bottom row first.
        int stride = (fw * 4 + 63) / 64 * 64;
        // The stride is the row's bytes rounded up to a multiple of 64: 607 pixels are 2428 bytes
        // and get 2432. One spare row and 64 more bytes take writes past the last row.
        scratch_.resize(static_cast<size_t>(stride) * (fh + 1) + 64);
        uint8_t* dst[4] = {scratch_.data()};
        int strides[4] = {stride};
        sws_scale(sws_.get(), f->data, f->linesize, 0, f->height, dst, strides);
        // In the 640x360 example offY is 389, so the top row y = 0 lands in row 748 and the bottom
        // row y = 359 in row 389.
        for (int y = 0; y < fh; ++y)
            std::memcpy(out.rgba.data() + (static_cast<size_t>(offY + fh - 1 - y) * bw + offX) * 4,
                        scratch_.data() + static_cast<size_t>(y) * stride, static_cast<size_t>(fw) * 4);
        // Only video updates lastPts_, the fallback time in PtsOf.
        out.pts = lastPts_ = PtsOf(f, video_);
        av_frame_unref(f);
        return true;
    }

    bool ConvertAudio(DecodedAudio& out, std::string& error) {
        AVFrame* f = frame_.get();
        // An upper bound that includes samples the resampler still holds from earlier calls. The
        // limit of ten seconds, 441000 sample frames, keeps a damaged frame from forcing a huge
        // allocation.
        int room = swr_get_out_samples(swr_.get(), f->nb_samples);
        if (room < 0 || room > kOutRate * 10) {
            error = "audio frame is too large";
            av_frame_unref(f);
            return false;
        }
        out.samples.resize(static_cast<size_t>(room) * kOutChannels);
        // Interleaved output has a single plane, so one pointer is enough. The input uses
        // extended_data because planar sound may have more channels than the data array has
        // entries.
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.samples.data())};
        int got =
            swr_convert(swr_.get(), dst, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        // Trimmed from the bound to what was really written. A negative result becomes an empty
        // chunk, which Next still reports as Audio.
        out.samples.resize(static_cast<size_t>(std::max(0, got)) * kOutChannels);
        out.pts = PtsOf(f, audio_);
        av_frame_unref(f);
        return true;
    }

    VideoLimits limits_;
    int targetW_ = 0, targetH_ = 0;
    std::unique_ptr<AVFormatContext, FormatCloser> fmt_;
    std::unique_ptr<AVCodecContext, CodecCloser> vctx_, actx_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<SwsContext, SwsFree> sws_;
    std::unique_ptr<SwrContext, SwrFree> swr_;
    // Stream indexes in the container; -1 means none.
    int video_ = -1, audio_ = -1;
    // eof_ says the file is read to its end; the done flags say a decoder has nothing more to
    // give.
    bool eof_ = false, videoDone_ = false, audioDone_ = false;
    double lastPts_ = 0;
    // Kept between frames so that steady playback does not allocate for each one.
    std::vector<uint8_t> scratch_;
};

}  // namespace

// The stream comes back unopened; limits are stored now and applied in Open and to each video
// frame.
std::unique_ptr<VideoStream> MakeFfmpegStream(VideoLimits limits) {
    return std::make_unique<FfmpegStream>(limits);
}

}  // namespace eng
