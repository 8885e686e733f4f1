// gif_comment IN OUT TEXT: writes IN with a comment extension carrying TEXT right after the
// screen descriptor and colour table. The test media step uses it because ffmpeg writes no
// comment blocks, and the end card logs the comments it finds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gif_comment IN OUT TEXT\n");
        return 2;
    }
    std::vector<uint8_t> in;
    {
        std::ifstream f(argv[1], std::ios::binary);
        in.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const std::string text = argv[3];
    constexpr size_t kScreenEnd = 13;  // signature, version, logical screen descriptor
    if (in.size() < kScreenEnd || std::string(in.begin(), in.begin() + 3) != "GIF") {
        std::fprintf(stderr, "gif_comment: %s is not a GIF\n", argv[1]);
        return 1;
    }
    size_t at = kScreenEnd;
    if (in[10] & 0x80) at += size_t{3} << ((in[10] & 7) + 1);
    if (at >= in.size() || text.empty()) {
        std::fprintf(stderr, "gif_comment: %s is cut short, or the text is empty\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
    out[4] = '9';  // comment extensions are GIF89a
    out[5] = 'a';
    out.push_back(0x21);
    out.push_back(0xFE);
    for (size_t i = 0; i < text.size(); i += 255) {
        size_t n = std::min<size_t>(255, text.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                   text.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.end());
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!f) {
        std::fprintf(stderr, "gif_comment: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
