// The media layer's decoders on the build's test media (made by ffmpeg, see cmake/TestMedia.cmake):
//   BM_GifDecode     the end card's 60-frame 480x480 GIF through the whole token loop (no
//                    one-token-per-frame wait) into the previous decode's frames, against giflib's
//                    own DGifSlurp of the same bytes in the same run; counters: ms per frame for
//                    each and their ratio (goal <= 1.2), and the same into fresh frames (fresh_).
//   BM_VideoPrepare  opening the 5 s 720x1280 H.264 video up to prepared (ms).
//   BM_VideoDecode   decoding and scaling all its frames into the 1080x1920 render target on one
//                    core; counters: frames per second and the multiple of real time (goal >= 4).

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/media/GifDecoder.h"
#include "engine/media/VideoStream.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kMedia = STRAPGO_TEST_MEDIA_DIR;

struct MemorySource {
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* dst, int n) {
    auto* s = static_cast<MemorySource*>(gif->UserData);
    size_t take = std::min(static_cast<size_t>(n), s->bytes->size() - s->offset);
    std::copy_n(s->bytes->data() + s->offset, take, dst);
    s->offset += take;
    return static_cast<int>(take);
}

// CPU time of this thread: the machine may be shared, and a wall clock would count other work.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_GifDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ReadAll(kMedia + "/bench_480.gif");
    double ours = 0, slurp = 0, freshTime = 0;
    size_t frames = 0;
    // The frames of the last decode are the pool of the next one (warmed once, untimed): the
    // decoding work without the first touch of 60 canvases of fresh memory.
    std::vector<eng::GifFrame> out;
    int w = 0, h = 0;
    std::string error;
    eng::DecodeGif(bytes, out, w, h, error);
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        bool ok = eng::DecodeGif(bytes, out, w, h, error);
        double t1 = ThreadSeconds();
        MemorySource src{&bytes};
        int code = 0;
        GifFileType* gif = DGifOpen(&src, &ReadMemory, &code);
        bool slurped = gif && DGifSlurp(gif) == GIF_OK;
        int count = gif ? gif->ImageCount : 0;
        if (gif) DGifCloseFile(gif, &code);
        double t2 = ThreadSeconds();
        // The same decode into a new vector: what a first decode pays for its 60 fresh canvases
        // (the memory full-canvas RGBA frames need and 8-bit rasters do not).
        std::vector<eng::GifFrame> fresh;
        bool freshOk = eng::DecodeGif(bytes, fresh, w, h, error);
        double t3 = ThreadSeconds();
        if (!ok || !freshOk || !slurped || out.size() != static_cast<size_t>(count) ||
            fresh.size() != out.size()) {
            state.SkipWithError("the GIF did not decode");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(fresh.data());
        ours += t1 - t0;
        slurp += t2 - t1;
        freshTime += t3 - t2;
        frames = out.size();
    }
    double n = static_cast<double>(state.iterations()) * static_cast<double>(frames);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["ours_ms_per_frame"] = 1000 * ours / n;
    state.counters["slurp_ms_per_frame"] = 1000 * slurp / n;
    state.counters["ratio"] = ours / slurp;
    state.counters["fresh_ms_per_frame"] = 1000 * freshTime / n;
    state.counters["fresh_ratio"] = freshTime / slurp;
}
BENCHMARK(BM_GifDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The 720x1280 bench clip opened for a 1080x1920 screen, or null with the benchmark skipped.
auto OpenBenchClip(benchmark::State& state, eng::VideoInfo& info) {
    auto stream = eng::MakeFfmpegStream();
    std::string error;
    if (!stream->Open(kMedia + "/bench_720x1280.mp4", 1080, 1920, info, error)) {
        state.SkipWithError(error.c_str());
        stream.reset();
    }
    return stream;
}

void BM_VideoPrepare(benchmark::State& state) {
    for (auto _ : state) {
        eng::VideoInfo info;
        if (!OpenBenchClip(state, info)) return;
        benchmark::DoNotOptimize(info.length);
    }
}
BENCHMARK(BM_VideoPrepare)->Unit(benchmark::kMillisecond);

void BM_VideoDecode(benchmark::State& state) {
    double length = 0, decoding = 0;
    size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        eng::VideoInfo info;
        auto stream = OpenBenchClip(state, info);
        if (!stream) return;
        length = info.length;
        state.ResumeTiming();
        double t0 = ThreadSeconds();
        eng::DecodedFrame frame;
        eng::DecodedAudio audio;
        std::string error;
        frames = 0;
        for (;;) {
            eng::StreamStep step = stream->Next(frame, audio, error);
            if (step == eng::StreamStep::Frame) ++frames;
            if (step == eng::StreamStep::End || step == eng::StreamStep::Error) break;
        }
        decoding += ThreadSeconds() - t0;
    }
    double per = decoding / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["fps"] = static_cast<double>(frames) / per;
    state.counters["x_realtime"] = length / per;
}
BENCHMARK(BM_VideoDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
