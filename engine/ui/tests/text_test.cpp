#include <limits>

#include "UiTestUtil.h"
#include "engine/ui/TextLabel.h"

namespace eng::test {
namespace {

TEST(Utf8, BadBytesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"ascii and cjk", "A关z", U"A关z"},
        {"four-byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"lone continuation",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"truncated at end", "\xE5\x85", U"\uFFFD\uFFFD"},
        {"truncated mid-text", "\xE5\x85z", U"\uFFFD\uFFFDz"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead",
         "\xFF"
         "x",
         U"\uFFFDx"},
        {"empty", "", U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = DecodeUtf8(c.bytes);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected);
    }
}

class FontTest : public UiTest {
protected:
    Font& Packaged() { return *FontLibrary::Of(app).Get(app, FontLibrary::kDefaultFont); }
};

TEST_F(FontTest, PackagedSubsetCoversTheGameTexts) {
    Font& f = Packaged();
    for (char32_t c :
         DecodeUtf8("关卡完成失败加载中下一关重试跳过商店继续领取免费等待广告暂无获取开始设置 Aaé€ÿ…“”"))
        EXPECT_EQ(f.FaceFor(c), 0) << "U+" << std::hex << static_cast<uint32_t>(c);
    EXPECT_FALSE(app.log.Contains("could not"));
}

TEST_F(FontTest, MeasuresMixedCjkAndLatin) {
    Font& f = Packaged();
    const float px = 40;
    Vec2 cjk = f.MeasureText("关卡", px);
    Vec2 latin = f.MeasureText("Level 12", px);
    Vec2 mixed = f.MeasureText("关卡Level 12", px);
    EXPECT_NEAR(cjk.x, 2 * px, 1.0f);  // ideographs are one em wide
    EXPECT_GT(latin.x, 3 * px * 0.5f);
    EXPECT_LT(latin.x, 8 * px);
    EXPECT_NEAR(mixed.x, cjk.x + latin.x, 1.0f);
    EXPECT_NEAR(cjk.y, f.LineHeight(px), 0.01f);
    // Height grows per line, width is the widest line; sizes scale with the pixel size.
    Vec2 two = f.MeasureText("关卡\n完成完成", px);
    EXPECT_NEAR(two.x, 4 * px, 1.0f);
    EXPECT_GT(two.y, 1.9f * f.LineHeight(px));
    EXPECT_NEAR(f.MeasureText("关卡", 2 * px).x, 2 * cjk.x, 2.0f);
    EXPECT_EQ(f.MeasureText("", px).x, 0);
}

TEST_F(FontTest, WrapsCjkAnywhereLatinAtSpacesAndKeepsPunctuationOffLineStarts) {
    Font& f = Packaged();
    const float px = 40;
    TextLayoutOptions o;
    o.pixelSize = px;
    auto lines = [&](const char* text, float width) {
        return f.Layout(text, Rect{0, 0, width, 1000}, o).lineWidths;
    };
    // Eight ideographs in a box three and a half wide: 3 + 3 + 2.
    auto cjk = lines("关卡完成关卡完成", 3.5f * px);
    ASSERT_EQ(cjk.size(), 3u);
    EXPECT_NEAR(cjk[0], 3 * px, 1.0f);
    EXPECT_NEAR(cjk[2], 2 * px, 1.0f);
    // Latin words never split while they fit on a line of their own.
    float word = f.MeasureText("completed", px).x;
    auto latin = lines("level completed again", word + 5);
    ASSERT_EQ(latin.size(), 3u);
    EXPECT_NEAR(latin[1], word, 0.5f);
    for (float w : latin) EXPECT_LE(w, word + 5);
    // A full stop that would start a line takes the previous character with it.
    auto punct = lines("关卡完成。", 4.2f * px);
    ASSERT_EQ(punct.size(), 2u);
    EXPECT_NEAR(punct[0], 3 * px, 1.0f);
    // A word longer than the line breaks where it must instead of overflowing forever.
    auto longWord = lines("abcdefghijklmnopqrstuvwxyz", px * 3);
    EXPECT_GT(longWord.size(), 2u);
    // Best fit picks the largest size that fits.
    float best = f.BestFitSize("关卡完成", Rect{0, 0, 200, 60}, o, 10, 100);
    auto fits = [&](float size) {
        o.pixelSize = size;
        Vec2 sz = f.Layout("关卡完成", Rect{0, 0, 200, 60}, o).size;
        return sz.x <= 200.5f && sz.y <= 60.5f;
    };
    EXPECT_TRUE(fits(best));
    EXPECT_FALSE(fits(best + 1));
}

TEST_F(FontTest, GlyphsMissingFromTheSubsetDrawAsBoxes) {
    // Thai is in no CJK font, and Hangul is outside the subset although the system's full CJK
    // font has it: both are boxes with a width, as on a phone, never a crash.
    Font& f = Packaged();
    EXPECT_EQ(f.FaceFor(U'ก'), -1);
    EXPECT_GT(f.MeasureText("กข", 40).x, 20);
    TextLayoutOptions o;
    o.pixelSize = 40;
    EXPECT_EQ(f.Layout("กข \xFF", Rect{0, 0, 500, 100}, o).glyphs.size(), 3u);
    EXPECT_EQ(f.FaceFor(U'한'), -1);
    EXPECT_NEAR(f.MeasureText("한", 40).x, f.MeasureText("ก", 40).x, 0.01f);
}

TEST_F(FontTest, WithoutAnyFontFileEverythingIsABox) {
    FontLibrary& lib = FontLibrary::Of(app);
    auto f = lib.Get(app, "fonts/missing.otf");
    EXPECT_TRUE(app.log.Contains("Font \"fonts/missing.otf\" could not be read; text draws as boxes"));
    EXPECT_EQ(f->FaceFor(U'A'), -1);
    EXPECT_GT(f->MeasureText("AB", 30).x, 0);
    EXPECT_GT(f->LineHeight(30), 0);
    SceneObject& o = Box("T", {0, 0}, {300, 100});
    Text& t = o.AddComponent<Text>();
    t.font = "fonts/missing.otf";
    t.text = "关卡";
    EXPECT_EQ(Draw().vertices.size(), 8u);
}

TEST_F(FontTest, ArbitraryBytesAndSizesNeverBreakLayout) {
    Font& f = Packaged();
    Random& rnd = app.random;
    for (int i = 0; i < 300; ++i) {
        std::string bytes(static_cast<size_t>(rnd.Range(0, 40)), '\0');
        for (char& b : bytes) b = static_cast<char>(rnd.Range(0, 256));
        TextLayoutOptions o;
        o.pixelSize = static_cast<float>(rnd.Range(-5, 90));
        o.alignment = static_cast<TextAnchor>(rnd.Range(0, 9));
        o.wrap = i % 2 == 0;
        TextLayout l = f.Layout(bytes, Rect{0, 0, static_cast<float>(rnd.Range(0, 300)), 100}, o);
        for (const GlyphQuad& g : l.glyphs) {
            ASSERT_GE(g.page, 0);
            ASSERT_LT(g.page, static_cast<int>(f.pages().size()));
        }
    }
    TextLayoutOptions o;
    o.pixelSize = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NO_FATAL_FAILURE(f.Layout("关卡", Rect{0, 0, 100, 100}, o));
}

TEST_F(FontTest, LabelsLieInTheTransformPlane) {
    SceneObject& o = app.CreateObject("Number");
    o.transform().localPosition = {1, 2, 3};
    o.transform().SetLocalEulerAngles({0, 90, 0});  // forward is +x, right is -z
    TextLabel& label = o.AddComponent<TextLabel>();
    label.text = "12";
    label.fontSize = 0.5f;
    WorldDrawList list;
    label.Build(list);
    ASSERT_EQ(list.vertices.size(), 8u);
    for (auto& v : list.vertices) {
        EXPECT_NEAR(v.pos.x, 1, 1e-4);  // all in the plane through the anchor facing +x
        EXPECT_NEAR(v.pos.y, 2, 0.5f);
        EXPECT_NEAR(v.pos.z, 3, 0.5f);
    }
    EXPECT_TRUE(list.commands[0].alphaMask);
    label.SetEnabled(false);
    list.Clear();
    label.Build(list);
    EXPECT_TRUE(list.vertices.empty());
}

}  // namespace
}  // namespace eng::test
