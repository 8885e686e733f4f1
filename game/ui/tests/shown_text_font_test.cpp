// Every string the game can show draws from the shipped font subset: the string values of the
// content JSON files and the string literals of the shipped sources. A character the subset lacks
// would be a box on a phone (there is no system font to fall back on), so a new text fails here
// until tools/make_font_subset.py is run again; that tool reads the same strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Font.h"

namespace {

namespace fs = std::filesystem;

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The quote at `i` is a digit separator (1'000) rather than a character literal (u8'a').
bool InNumber(const std::string& src, size_t i) {
    size_t j = i;
    while (j > 0 && (IsWordChar(src[j - 1]) || src[j - 1] == '.')) --j;
    return j < i && std::isdigit(static_cast<unsigned char>(src[j]));
}

// The text of every string and character literal of a C++ source, comments skipped and escape
// sequences left out (the game writes its texts as UTF-8).
std::vector<std::string> Literals(const std::string& src) {
    std::vector<std::string> out;
    const size_t n = src.size();
    size_t i = 0;
    while (i < n) {
        if (src.compare(i, 2, "//") == 0) {
            size_t j = src.find('\n', i);
            i = j == std::string::npos ? n : j;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            size_t j = src.find("*/", i + 2);
            i = j == std::string::npos ? n : j + 2;
            continue;
        }
        // Raw strings: R"delim( ... )delim", with or without an encoding prefix.
        if (src[i] == 'R' && i + 1 < n && src[i + 1] == '"') {
            size_t open = src.find('(', i + 2);
            if (open != std::string::npos && open - (i + 2) <= 16) {
                std::string close(1, ')');
                close.append(src, i + 2, open - (i + 2));
                close.push_back('"');
                size_t end = src.find(close, open + 1);
                if (end == std::string::npos) end = n;
                out.push_back(src.substr(open + 1, end - open - 1));
                i = std::min(n, end + close.size());
                continue;
            }
        }
        char c = src[i];
        if (c == '"' || (c == '\'' && !InNumber(src, i))) {
            std::string text;
            size_t j = i + 1;
            while (j < n && src[j] != c && src[j] != '\n') {
                if (src[j] == '\\') {
                    j += 2;
                    continue;
                }
                text += src[j++];
            }
            out.push_back(std::move(text));
            i = j + 1;
            continue;
        }
        ++i;
    }
    return out;
}

void JsonStrings(const eng::Json& v, std::vector<std::string>& out) {
    if (v.is_string()) {
        out.push_back(v.get<std::string>());
    } else if (v.is_array() || v.is_object()) {
        for (const eng::Json& item : v) JsonStrings(item, out);
    }
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Strings by the file they come from (relative to the repository).
std::map<std::string, std::vector<std::string>> ShownStrings(const fs::path& root) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(root / "content")) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        std::string error;
        auto doc = eng::ParseJson(ReadAll(e.path()), error);
        std::string rel = fs::relative(e.path(), root).string();
        EXPECT_TRUE(doc) << rel << ": " << error;
        if (doc) JsonStrings(*doc, out[rel]);
    }
    for (const char* dir : {"game", "sdk", "services", "app"}) {
        for (auto it = fs::recursive_directory_iterator(root / dir); it != fs::recursive_directory_iterator();
             ++it) {
            if (it->is_directory() && it->path().filename() == "tests") {
                it.disable_recursion_pending();  // tests are not shipped
                continue;
            }
            std::string ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::string rel = fs::relative(it->path(), root).string();
            for (std::string& s : Literals(ReadAll(it->path()))) out[rel].push_back(std::move(s));
        }
    }
    return out;
}

TEST(ShownTextFont, TheLiteralReaderFindsTextsAndSkipsCommentsAndSeparators) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> expected;
    } cases[] = {
        {"plain and escaped", R"(auto a = "关卡"; auto b = "say \"hi\"\n";)", {"关卡", "say hi"}},
        {"comments hold no texts", "// \"注释\"\n/* \"块\" */ f(\"真\");", {"真"}},
        {"raw strings", "auto r = R\"x(a \"q\" )\" b)x\"; auto u = u8R\"(没)\";", {"a \"q\" )\" b", "没"}},
        {"character literals", "auto c = U'」'; char d = u8'a';", {"」", "a"}},
        {"digit separators are no quotes", "int n = 1'000'000; auto s = \"谢\";", {"谢"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Literals(c.source), c.expected);
    }
}

TEST(ShownTextFont, EveryShownCharacterIsInTheShippedFont) {
    const fs::path root = eng::test::SourceDir();
    auto strings = ShownStrings(root);
    // The walk must have seen the texts of both kinds, or the check below proves nothing.
    auto holds = [&](const std::string& file, const std::string& text) {
        auto it = strings.find(file);
        return it != strings.end() &&
               std::find(it->second.begin(), it->second.end(), text) != it->second.end();
    };
    ASSERT_TRUE(holds("content/templates/ui/watch_and_get_panel.json", "不用了，谢谢"));
    ASSERT_TRUE(holds("game/ui/EndGamePanel.h", "关卡失败"));

    eng::test::TestApp t;
    eng::Font& font = *eng::FontLibrary::Of(t.app()).Get(t.app(), eng::FontLibrary::kDefaultFont);
    std::map<char32_t, std::set<std::string>> missing;
    for (const auto& [file, texts] : strings)
        for (const std::string& text : texts)
            for (char32_t c : eng::DecodeUtf8(text))
                if (c >= 0x20 && c != 0x7F && font.FaceFor(c) != 0) missing[c].insert(file);
    for (const auto& [c, files] : missing) {
        std::string where;
        for (const std::string& f : files) where.append(" ").append(f);
        ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<uint32_t>(c)
                      << " is not in the shipped font (run tools/make_font_subset.py); used in" << where;
    }
}

}  // namespace
