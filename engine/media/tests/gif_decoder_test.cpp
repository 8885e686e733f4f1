// The GIF decoder on files made by giflib's encoder: composed canvases, disposal, transparency,
// interlacing, delays, comments, and hostile input (truncated, oversized, lying headers).

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/media/GifDecoder.h"
#include "engine/media/tests/GifMaker.h"

namespace {

using eng::test::GifMakerFrame;
using eng::test::MakeGif;
using eng::test::SolidFrame;

std::array<uint8_t, 4> Px(const eng::GifFrame& f, int w, int x, int y) {
    const uint8_t* p = &f.rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
constexpr std::array<uint8_t, 4> kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kClear{0, 0, 0, 0};

struct Decoded {
    bool ok = false;
    std::vector<eng::GifFrame> frames;
    std::vector<std::string> comments;
    int w = 0, h = 0;
    std::string error;
};
Decoded Decode(const std::vector<uint8_t>& bytes, eng::GifLimits limits = {}) {
    Decoded d;
    d.ok = eng::DecodeGif(bytes, d.frames, d.w, d.h, d.error, &d.comments, limits);
    return d;
}

TEST(GifDecoder, FramesAreFullCanvasesWithDelaysAndComments) {
    GifMakerFrame second;  // a 2x2 green patch at (1, 1) over the red first frame
    second.left = 1;
    second.top = 1;
    second.width = 2;
    second.height = 2;
    second.indices = {2, 2, 2, 2};
    second.delay = 7;
    second.commentBefore = "made for the end card";
    auto d = Decode(MakeGif(4, 3, {SolidFrame(4, 3, 1, 0), second}, "trailer"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.w, 4);
    EXPECT_EQ(d.h, 3);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[0].delay, 0);
    EXPECT_EQ(d.frames[1].delay, 7);
    EXPECT_EQ(d.frames[1].rgba.size(), 4u * 3 * 4);
    EXPECT_EQ(Px(d.frames[1], 4, 0, 0), kRed);  // the first frame shows through
    EXPECT_EQ(Px(d.frames[1], 4, 1, 1), kGreen);
    EXPECT_EQ(Px(d.frames[1], 4, 2, 2), kGreen);
    EXPECT_EQ(d.comments, (std::vector<std::string>{"made for the end card", "trailer"}));
}

TEST(GifDecoder, DisposalAndTransparency) {
    // Frame 1: full blue, disposal "background" (cleared after it shows). Frame 2: a red pixel at
    // (0, 0) with disposal "previous". Frame 3: index 0 is transparent everywhere except (1, 0).
    GifMakerFrame a = SolidFrame(2, 1, 3, 5);
    a.disposal = DISPOSE_BACKGROUND;
    GifMakerFrame b;
    b.width = b.height = 1;
    b.indices = {1};
    b.disposal = DISPOSE_PREVIOUS;
    GifMakerFrame c;
    c.width = 2;
    c.height = 1;
    c.indices = {0, 2};
    c.transparent = 0;
    auto d = Decode(MakeGif(2, 1, {a, b, c}));
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(Px(d.frames[0], 2, 1, 0), kBlue);
    EXPECT_EQ(Px(d.frames[1], 2, 0, 0), kRed);
    EXPECT_EQ(Px(d.frames[1], 2, 1, 0), kClear);  // frame 1 was cleared
    EXPECT_EQ(Px(d.frames[2], 2, 0, 0), kClear);  // frame 2 restored to what was before it
    EXPECT_EQ(Px(d.frames[2], 2, 1, 0), kGreen);
}

TEST(GifDecoder, InterlacedRowsLandInPlace) {
    GifMakerFrame f;
    f.width = 1;
    f.height = 9;
    for (int y = 0; y < 9; ++y) f.indices.push_back(static_cast<uint8_t>(1 + y % 3));
    f.interlace = true;
    auto d = Decode(MakeGif(1, 9, {f}));
    ASSERT_TRUE(d.ok) << d.error;
    for (int y = 0; y < 9; ++y) EXPECT_EQ(Px(d.frames[0], 1, 0, y)[0] == 255, y % 3 == 0) << y;
}

TEST(GifDecoder, FrameOffTheCanvasPaintsNothing) {
    GifMakerFrame off = SolidFrame(2, 2, 1, 0);
    off.left = 30;  // right of a 4-wide canvas
    off.top = 1;
    auto d = Decode(MakeGif(4, 4, {SolidFrame(4, 4, 3, 0), off}));
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[1].rgba, d.frames[0].rgba);
}

TEST(GifDecoder, FileWithoutFramesEndsCleanly) {
    auto d = Decode(MakeGif(3, 3, {}, "only a comment"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.frames.empty());
    EXPECT_EQ(d.comments.size(), 1u);
}

// Frames left in the vector by an earlier decode lend their buffers: whatever they held (more
// frames, a larger canvas, other delays), the result is what a decode into an empty vector gives.
TEST(GifDecoder, DecodingIntoUsedFramesMatchesAFreshDecode) {
    GifMakerFrame patch;  // transparent hole over the previous frame
    patch.width = 2;
    patch.height = 2;
    patch.indices = {0, 2, 2, 0};
    patch.transparent = 0;
    patch.delay = 4;
    const std::vector<uint8_t> target = MakeGif(3, 2, {SolidFrame(3, 2, 1, 9), patch});
    const std::vector<std::vector<uint8_t>> earlier = {
        MakeGif(6, 6, {SolidFrame(6, 6, 3, 1), SolidFrame(6, 6, 2, 2), SolidFrame(6, 6, 1, 3)}),
        MakeGif(2, 1, {SolidFrame(2, 1, 2, 5)}),
        MakeGif(5, 5, {}),
        {'G', 'I', 'F', '8', '9', 'a'},  // failed before a frame
    };
    const Decoded want = Decode(target);
    ASSERT_TRUE(want.ok) << want.error;
    ASSERT_EQ(want.frames.size(), 2u);
    for (size_t i = 0; i < earlier.size(); ++i) {
        SCOPED_TRACE(i);
        Decoded d;
        eng::DecodeGif(earlier[i], d.frames, d.w, d.h, d.error);
        d.ok = eng::DecodeGif(target, d.frames, d.w, d.h, d.error);
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.frames.size(), want.frames.size());
        for (size_t f = 0; f < want.frames.size(); ++f) {
            EXPECT_EQ(d.frames[f].rgba, want.frames[f].rgba);
            EXPECT_EQ(d.frames[f].delay, want.frames[f].delay);
        }
    }
    // A failing decode keeps only the frames it finished, not the pool's leftovers.
    std::vector<uint8_t> cut = target;
    cut.resize(cut.size() - 6);
    Decoded d;
    eng::DecodeGif(earlier[0], d.frames, d.w, d.h, d.error);
    EXPECT_FALSE(eng::DecodeGif(cut, d.frames, d.w, d.h, d.error));
    EXPECT_LE(d.frames.size(), 1u);
    if (!d.frames.empty()) {
        EXPECT_EQ(d.frames[0].rgba, want.frames[0].rgba);
    }
}

TEST(GifDecoder, HostileInputFailsWithAMessage) {
    std::vector<uint8_t> good = MakeGif(8, 8, {SolidFrame(8, 8, 1, 3), SolidFrame(8, 8, 2, 3)});
    std::vector<uint8_t> huge = MakeGif(4, 4, {SolidFrame(4, 4, 1, 0)});
    huge[6] = huge[7] = 0xFF;  // logical screen 65535 x 65535
    std::vector<uint8_t> zero = huge;
    zero[6] = zero[7] = 0;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        eng::GifLimits limits;
    };
    std::vector<Case> cases = {
        {"empty", {}, {}},
        {"not a gif", {'G', 'I', 'F', '8', '7'}, {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 13), {}},
        {"truncated in a frame", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), {}},
        {"no trailer", std::vector<uint8_t>(good.begin(), good.end() - 1), {}},
        {"oversized canvas", huge, {}},
        {"zero canvas", zero, {}},
        {"too many frames", good, {.maxFrames = 1}},
        {"too many bytes", good, {.maxTotalBytes = 8 * 8 * 4}},
        {"frame larger than the limit", MakeGif(4, 4, {SolidFrame(16, 16, 1, 0)}), {.maxSide = 8}},
    };
    for (const Case& c : cases) {
        auto d = Decode(c.bytes, c.limits);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_FALSE(d.error.empty()) << c.name;
    }
}

TEST(GifDecoder, TokensOneAtATime) {
    GifMakerFrame f = SolidFrame(2, 2, 1, 4);
    f.commentBefore = "hi";
    auto bytes = MakeGif(2, 2, {f});
    std::string error;
    auto dec = eng::GifDecoder::Open(bytes, error);
    ASSERT_TRUE(dec) << error;
    std::vector<eng::GifToken> seen;
    for (eng::GifToken t = dec->NextToken(); t != eng::GifToken::End && t != eng::GifToken::Error;
         t = dec->NextToken())
        seen.push_back(t);  // not consumed: NextToken skips it (an image is still composed)
    EXPECT_EQ(seen, (std::vector<eng::GifToken>{eng::GifToken::Comment, eng::GifToken::Other,
                                                eng::GifToken::Image}));
    EXPECT_EQ(dec->NextToken(), eng::GifToken::End);
    EXPECT_EQ(dec->framesRead(), 1);
}

}  // namespace
