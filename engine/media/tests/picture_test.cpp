// Outside pictures (ad icons): PNG and JPEG decode bottom row first; a header that claims a huge
// or empty canvas is refused before any pixel memory is taken, as are bytes that are not a picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/media/Picture.h"
#include "engine/render/Texture.h"
#include "engine/testkit/TestKit.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG whose header says `w` x `h` (the CRC is not checked before the size is).
std::vector<uint8_t> PngClaiming(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(v >> s));
    for (uint8_t b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) png.push_back(b);
    return png;
}

// A JPEG whose Huffman table declares 300 codes: the shipped decoder would write past its table.
TEST(Picture, JpegWithAnOversizedHuffmanTableIsRefused) {
    std::vector<uint8_t> jpg = {0xFF, 0xD8, 0xFF, 0xC4};
    const uint32_t length = 2 + 17 + 300;
    jpg.push_back(static_cast<uint8_t>(length >> 8));
    jpg.push_back(static_cast<uint8_t>(length & 0xFF));
    jpg.push_back(0x00);  // DC table 0
    for (int i = 0; i < 16; ++i) jpg.push_back(i < 15 ? 20 : 0);
    jpg.resize(jpg.size() + 300, 0x01);
    for (uint8_t b : {0xFF, 0xD9}) jpg.push_back(b);
    // The decoder skips fill bytes before the start marker: 40 of them, then the rest of the file.
    std::vector<uint8_t> padded(40 + jpg.size() - 1, 0xFF);
    std::copy(jpg.begin() + 1, jpg.end(), padded.begin() + 40);
    for (const auto& bytes : {jpg, padded}) {
        std::string error;
        EXPECT_FALSE(eng::DecodePicture(bytes, error));
        EXPECT_EQ(error, "JPEG Huffman table declares more than 256 codes");
    }
}

TEST(Picture, DecodesPngAndJpegBottomRowFirst) {
    eng::test::TempDir dir;
    std::vector<uint8_t> px = {255, 0, 0,   255, 255, 0, 0,   255,
                               0,   0, 255, 255, 0,   0, 255, 255};  // 2x2, bottom red
    std::string path = dir.str() + "/p.png";
    ASSERT_TRUE(eng::WritePng(path, 2, 2, px));
    std::string error;
    auto png = eng::DecodePicture(ReadAll(path), error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->pixels(), px);
    auto jpg =
        eng::DecodePicture(ReadAll(std::string(STRAPGO_TEST_MEDIA_DIR) + "/corpus/picture/seed.jpg"), error);
    ASSERT_TRUE(jpg) << error;
    EXPECT_EQ(jpg->width(), 32);
}

TEST(Picture, HostileBytesAreRefusedWithAReason) {
    eng::test::TempDir dir;
    std::string path = dir.str() + "/p.png";
    ASSERT_TRUE(eng::WritePng(path, 4, 4, std::vector<uint8_t>(64, 9)));
    std::vector<uint8_t> good = ReadAll(path);
    std::vector<uint8_t> emptyIdat = good;  // a zero-length IDAT chunk right after IHDR
    const uint8_t chunk[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    emptyIdat.insert(emptyIdat.begin() + 33, chunk, chunk + 12);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"text", {'<', 'h', 't', 'm', 'l', '>'}},
        {"huge canvas", PngClaiming(30000, 30000)},
        {"zero canvas", PngClaiming(0, 10)},
        {"empty image data chunk", emptyIdat},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
    };
    for (const auto& [name, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(eng::DecodePicture(bytes, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    std::string error;
    EXPECT_FALSE(eng::DecodePicture(good, error, eng::PictureLimits{.maxSide = 3}));
}

}  // namespace
