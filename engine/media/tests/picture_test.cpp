// Pictures, packaged or downloaded: PNG (libpng) and JPEG (libjpeg-turbo) decode to RGBA bottom
// row first; hostile files are refused with a reason before they cost memory, and the process
// stays small while refusing them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/media/Picture.h"
#include "engine/media/tests/PngMaker.h"
#include "engine/render/Texture.h"
#include "engine/testkit/TestKit.h"

// Under AddressSanitizer every fresh allocation starts as 0xFF here, so that a decoder reading
// memory it never wrote (a Huffman table no segment defined) goes astray and shows.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRAPGO_PICTURE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(STRAPGO_PICTURE_ASAN)
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=4194304:malloc_fill_byte=255";
}
#endif

namespace {

using eng::test::PngSpec;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TestMedia(const char* name) {
    return std::string(STRAPGO_TEST_MEDIA_DIR) + "/" + name;
}
std::string Seed(const char* name) {
    return eng::test::SourceDir() + "/fuzz/corpus/picture/" + name;
}

uint32_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 8) | b[at + 1];
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}

// Where a JPEG's marker segment of kind `marker` starts (at its 0xFF), walking the segments before
// the first scan; 0 when there is none.
size_t JpegSegment(const std::vector<uint8_t>& jpg, uint8_t marker) {
    for (size_t pos = 2; pos + 4 <= jpg.size() && jpg[pos] == 0xFF; pos += 2 + Be16(jpg, pos + 2)) {
        if (jpg[pos + 1] == marker) return pos;
        if (jpg[pos + 1] == 0xDA) break;
    }
    return 0;
}

// The JPEG with its frame header claiming `width` x `height`.
std::vector<uint8_t> JpegClaiming(std::vector<uint8_t> jpg, uint16_t width, uint16_t height) {
    size_t sof = JpegSegment(jpg, 0xC0);
    if (!sof) sof = JpegSegment(jpg, 0xC2);
    if (!sof) return {};
    jpg[sof + 5] = static_cast<uint8_t>(height >> 8);
    jpg[sof + 6] = static_cast<uint8_t>(height);
    jpg[sof + 7] = static_cast<uint8_t>(width >> 8);
    jpg[sof + 8] = static_cast<uint8_t>(width);
    return jpg;
}

// The JPEG with component 2's table selector byte in its scan header set to `selector` (DC table
// in the high half, AC table in the low one): 3 is a Huffman table no DHT segment defines.
std::vector<uint8_t> JpegSelectingUndefinedTable(std::vector<uint8_t> jpg, uint8_t selector) {
    const size_t sos = JpegSegment(jpg, 0xDA);
    if (!sos) return {};
    for (size_t i = 0, n = jpg[sos + 4]; i < n; ++i)
        if (jpg[sos + 5 + 2 * i] == 2) {
            jpg[sos + 6 + 2 * i] = selector;
            return jpg;
        }
    return {};
}

// A JPEG from libjpeg-turbo's encoder: `pixels` top row first in `format`.
std::vector<uint8_t> MakeJpeg(int width, int height, const std::vector<uint8_t>& pixels, int format,
                              int subsampling, int flags = 0) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> jpg;
    if (tjCompress2(tj, pixels.data(), width, 0, height, format, &out, &size, subsampling, 95, flags) == 0)
        jpg.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpg;
}

// `top` over `bottom`, each half the height, in `channels` bytes a pixel.
std::vector<uint8_t> Halves(int width, int height, std::vector<uint8_t> top, std::vector<uint8_t> bottom) {
    std::vector<uint8_t> px;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = y < height / 2 ? top : bottom;
            px.insert(px.end(), c.begin(), c.end());
        }
    return px;
}

// 2x2 pictures in every PNG layout, each with the RGBA it must give, bottom row first.
struct PngCase {
    const char* name;
    PngSpec spec;
    std::vector<uint8_t> rgba;
    bool emptyIdatFirst = false;
};

std::vector<PngCase> PngCases() {
    // Top row: red, green; bottom row: blue, white (each with its own alpha where there is one).
    std::vector<uint8_t> rgba = {0, 0, 255, 255, 255, 255, 255, 64, 255, 0, 0, 255, 0, 255, 0, 128};
    std::vector<uint8_t> opaque = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    auto wide = [](std::vector<uint8_t> v) {  // 8-bit samples as 16-bit ones (v * 257)
        std::vector<uint8_t> w;
        for (uint8_t b : v) w.insert(w.end(), {b, b});
        return w;
    };
    std::vector<PngCase> cases = {
        {"rgba",
         {2, 2, 8, 6, false, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 64}},
         rgba},
        {"rgb", {2, 2, 8, 2, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}}, opaque},
        {"rgb with a colour key",
         {2, 2, 8, 2, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, {}, {0, 255, 0, 255, 0, 255}},
         {0, 0, 255, 255, 255, 255, 255, 0, 255, 0, 0, 255, 0, 255, 0, 255}},
        {"palette with transparency",
         {2,
          2,
          8,
          3,
          false,
          {0, 1, 2, 3},
          {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255},
          {255, 128, 255, 64}},
         rgba},
        {"4-bit palette",
         {2, 2, 4, 3, false, {0x01, 0x23}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
         opaque},
        {"grey",
         {2, 2, 8, 0, false, {0, 100, 200, 255}},
         {200, 200, 200, 255, 255, 255, 255, 255, 0, 0, 0, 255, 100, 100, 100, 255}},
        {"1-bit grey",
         {2, 2, 1, 0, false, {0x40, 0x80}},
         {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey with alpha",
         {2, 2, 8, 4, false, {0, 255, 100, 50, 200, 0, 255, 128}},
         {200, 200, 200, 0, 255, 255, 255, 128, 0, 0, 0, 255, 100, 100, 100, 50}},
        {"16-bit rgba",
         {2, 2, 16, 6, false, wide({255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 64})},
         rgba},
        {"16-bit grey",
         {2, 2, 16, 0, false, wide({0, 100, 200, 255})},
         {200, 200, 200, 255, 255, 255, 255, 255, 0, 0, 0, 255, 100, 100, 100, 255}},
        {"empty image data chunk first",
         {2, 2, 8, 6, false, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 64}},
         rgba,
         true},
    };
    // Interlaced: 5x3, every pixel its own, so each of the seven passes (some of them empty) lands
    // where it belongs.
    PngSpec interlaced{5, 3, 8, 6, true, {}};
    std::vector<uint8_t> expect;
    for (uint8_t y = 0; y < 3; ++y)
        for (uint8_t x = 0; x < 5; ++x)
            interlaced.rows.insert(interlaced.rows.end(), {x, y, uint8_t(x * y), 255});
    for (int y = 2; y >= 0; --y)
        expect.insert(expect.end(), interlaced.rows.begin() + y * 20, interlaced.rows.begin() + y * 20 + 20);
    cases.push_back({"interlaced rgba", interlaced, expect});
    PngSpec interlaced16 = interlaced;
    interlaced16.bitDepth = 16;
    interlaced16.rows = wide(interlaced.rows);
    cases.push_back({"interlaced 16-bit rgba", interlaced16, expect});
    return cases;
}

TEST(Picture, EveryPngLayoutDecodesToItsPixelsBottomRowFirst) {
    for (const auto& c : PngCases()) {
        std::string error;
        auto texture = eng::DecodePicture(eng::test::MakePng(c.spec, c.emptyIdatFirst), error);
        ASSERT_TRUE(texture) << c.name << ": " << error;
        EXPECT_EQ(texture->width(), static_cast<int>(c.spec.width)) << c.name;
        EXPECT_EQ(texture->pixels(), c.rgba) << c.name;
    }
}

// What WritePng writes (screenshots) reads back exactly.
TEST(Picture, ScreenshotsReadBackExactly) {
    eng::test::TempDir dir;
    std::vector<uint8_t> px(7 * 3 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37);
    const std::string path = dir.str() + "/shot.png";
    ASSERT_TRUE(eng::WritePng(path, 7, 3, px));
    auto texture = eng::Texture::FromFile(path);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->pixels(), px);
    EXPECT_FALSE(eng::WritePng(dir.str() + "/missing/shot.png", 7, 3, px));
}

// JPEG is lossy: each half of the picture must come out near its colour, the bottom half first.
TEST(Picture, EveryJpegKindDecodesBottomRowFirst) {
    const int w = 32, h = 32;
    struct Case {
        const char* name;
        std::vector<uint8_t> jpg;
        std::vector<uint8_t> bottom, top;  // RGB
    };
    const Case cases[] = {
        {"baseline 4:2:0",
         MakeJpeg(w, h, Halves(w, h, {220, 30, 30}, {20, 40, 200}), TJPF_RGB, TJSAMP_420),
         {20, 40, 200},
         {220, 30, 30}},
        {"progressive 4:4:4",
         MakeJpeg(w, h, Halves(w, h, {220, 30, 30}, {20, 40, 200}), TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE),
         {20, 40, 200},
         {220, 30, 30}},
        {"greyscale",
         MakeJpeg(w, h, Halves(w, h, {40}, {210}), TJPF_GRAY, TJSAMP_GRAY),
         {210, 210, 210},
         {40, 40, 40}},
        // Adobe CMYK is stored inverted: 255 is no ink. Top: no ink at all; bottom: full magenta.
        {"cmyk",
         MakeJpeg(w, h, Halves(w, h, {255, 255, 255, 255}, {255, 0, 255, 255}), TJPF_CMYK, TJSAMP_444),
         {255, 0, 255},
         {255, 255, 255}},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.jpg.empty()) << c.name;
        std::string error;
        auto texture = eng::DecodePicture(c.jpg, error);
        ASSERT_TRUE(texture) << c.name << ": " << error;
        ASSERT_EQ(texture->width(), w);
        ASSERT_EQ(texture->height(), h);
        const auto& px = texture->pixels();
        for (auto [row, want] : {std::pair{4, c.bottom}, std::pair{h - 5, c.top}})
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[static_cast<size_t>(row * w + w / 2) * 4 + static_cast<size_t>(ch)], want[ch],
                            12)
                    << c.name << " row " << row << " channel " << ch;
        EXPECT_EQ(px[3], 255) << c.name;
    }
    std::string error;
    auto photo = eng::DecodePicture(ReadAll(TestMedia("photo.jpg")), error);  // made by ffmpeg
    ASSERT_TRUE(photo) << error;
    EXPECT_EQ(photo->width(), 640);
    EXPECT_EQ(photo->height(), 480);
}

// The 1.3 GB image data chunk of the seed file, as framed: a small file that declares a chunk far
// larger than itself.
TEST(Picture, TheHugeChunkSeedIsWhatItSays) {
    const auto png = ReadAll(Seed("png-second-idat-declares-1300mb.png"));
    ASSERT_LT(png.size(), 1024u);
    std::vector<uint32_t> idatLengths;
    for (size_t pos = 8; pos + 8 <= png.size(); pos += 12 + Be32(png, pos)) {
        if (std::equal(png.begin() + static_cast<long>(pos) + 4, png.begin() + static_cast<long>(pos) + 8,
                       "IDAT"))
            idatLengths.push_back(Be32(png, pos));
        if (Be32(png, pos) > png.size()) break;
    }
    ASSERT_EQ(idatLengths.size(), 2u);
    EXPECT_EQ(idatLengths[1], 1'300'000'000u);
}

TEST(Picture, HostileBytesAreRefusedWithAReason) {
    PngSpec small{4, 4, 8, 6, false, std::vector<uint8_t>(64, 9)};
    const auto png = eng::test::MakePng(small);
    auto badCrc = png;
    badCrc[29] ^= 0xFF;  // the header's CRC
    auto badData = png;
    badData[41] ^= 0xFF;  // inside the compressed image data, CRC made right again
    {
        const uint32_t length = Be32(badData, 33);
        const uint32_t crc = static_cast<uint32_t>(crc32(0, badData.data() + 37, length + 4));
        for (int i = 0; i < 4; ++i)
            badData[41 + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    const auto photo = ReadAll(TestMedia("photo.jpg"));
    ASSERT_FALSE(photo.empty());
    // The old decoder's findings: a Huffman table declaring 300 codes, after fill bytes too.
    const auto dht300 = ReadAll(Seed("jpeg-dht-declares-300-codes.jpg"));
    const auto dht300Padded = ReadAll(Seed("jpeg-fill-bytes-then-dht-300-codes.jpg"));
    auto half = [](std::vector<uint8_t> b) {
        b.resize(b.size() / 2);
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* said;  // part of the reason, when it must be that one
    } cases[] = {
        {"empty", {}, "empty"},
        {"text", {'<', 'h', 't', 'm', 'l', '>'}, "not a PNG or JPEG"},
        {"png signature then garbage",
         [] {
             auto b = eng::test::PngSignature();
             b.resize(64, 'x');
             return b;
         }(),
         ""},
        {"png huge canvas", eng::test::PngClaiming(30000, 30000), "30000x30000"},
        {"png zero canvas", eng::test::PngClaiming(0, 10), ""},
        {"png over the side limit", eng::test::PngClaiming(4097, 1), "4097x1"},
        {"png truncated", half(png), ""},
        {"png header crc", badCrc, ""},
        {"png broken image data", badData, ""},
        {"png second image data chunk declares 1.3 GB", ReadAll(Seed("png-second-idat-declares-1300mb.png")),
         ""},
        {"jpeg truncated", half(photo), ""},
        {"jpeg huge canvas", JpegClaiming(photo, 30000, 30000), "30000x30000"},
        {"jpeg zero canvas", JpegClaiming(photo, 640, 0), ""},
        // The old decoder read past its tables on this one (with fresh memory not cleared).
        {"jpeg scan selects undefined Huffman tables", JpegSelectingUndefinedTable(photo, 0x33),
         "Huffman table"},
        {"jpeg scan selects an undefined AC table", JpegSelectingUndefinedTable(photo, 0x03),
         "Huffman table"},
        {"small jpeg seed selecting an undefined Huffman table",
         ReadAll(Seed("jpeg-scan-selects-undefined-huffman-table.jpg")), "Huffman table"},
        {"jpeg huffman table of 300 codes", dht300, ""},
        {"fill bytes before the start of a jpeg", dht300Padded, "not a PNG or JPEG"},
        {"jpeg start marker then garbage", {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4}, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(eng::DecodePicture(c.bytes, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(eng::DecodePicture(png, error, eng::PictureLimits{.maxSide = 3}));
    EXPECT_NE(error.find("4x4"), std::string::npos) << error;
}

// How far this process's address space grows at its peak while `work` runs, in bytes: measured in
// a child process, whose peak starts at its size when forked. Large requests are mapped whole, so
// an allocation shows here even if it is never touched or is freed at once.
long PeakGrowthWhile(const std::function<void()>& work) {
    auto peakKb = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7));
        return -1L;
    };
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const long before = peakKb();
        work();
        const long grown = (peakKb() - before) * 1024;
        [[maybe_unused]] auto n = write(fds[1], &grown, sizeof grown);
        _exit(0);
    }
    close(fds[1]);
    long grown = -1;
    if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : -1;
}

// A 573-byte PNG whose second image data chunk declares 1.3 GB, and a JPEG claiming 30000x30000:
// refused without asking for anything near that.
TEST(Picture, RefusingHugeClaimsTakesNoHugeMemory) {
    const auto png = ReadAll(Seed("png-second-idat-declares-1300mb.png"));
    const auto jpg = JpegClaiming(ReadAll(TestMedia("photo.jpg")), 30000, 30000);
    for (const auto* bytes : {&png, &jpg}) {
        const long grown = PeakGrowthWhile([&] {
            std::string error;
            if (eng::DecodePicture(*bytes, error)) _exit(3);
        });
        ASSERT_GE(grown, 0) << "the decoder took a picture it should refuse";
        EXPECT_LT(grown, 64L << 20);
    }
}

// Every picture the game ships decodes through the same path and within its limits.
TEST(Picture, EveryPackagedPictureDecodes) {
    int count = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(eng::test::SourceDir() + "/content")) {
        if (entry.path().extension() != ".png" && entry.path().extension() != ".jpg") continue;
        std::string error;
        EXPECT_TRUE(eng::DecodePicture(ReadAll(entry.path().string()), error))
            << entry.path() << ": " << error;
        ++count;
    }
    EXPECT_GT(count, 20);
}

// A broken packaged picture: the content loader says which and why, and hands back nothing.
TEST(Picture, ABrokenPackagedPictureIsLoggedAndLoadsAsNothing) {
    eng::test::TempDir dir;
    const auto whole = ReadAll(eng::test::SourceDir() + "/content/pictures/reel_1.png");
    ASSERT_FALSE(whole.empty());
    dir.Write("content/pictures/whole.png", std::string(whole.begin(), whole.end()));
    dir.Write("content/pictures/cut.png",
              std::string(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    eng::test::TestApp t({.contentDir = dir.str() + "/content"});
    auto sprite = t->assets.Load<eng::Sprite>("pictures/whole.png");
    ASSERT_TRUE(sprite);
    EXPECT_GT(sprite->texture->width(), 0);
    EXPECT_FALSE(t->assets.Load<eng::Sprite>("pictures/cut.png"));
    EXPECT_TRUE(
        t->log.Contains("Picture \"pictures/cut.png\" could not be decoded: PNG: read beyond end of data"));
}

}  // namespace
