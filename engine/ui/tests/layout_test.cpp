#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "UiTestUtil.h"

namespace eng::test {
namespace {

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Rect atReference;   // 1080x1920 (scale 1)
    Rect atDouble;      // 2160x3840 (scale 2)
    Rect atNarrowTall;  // 540x3840 (scale sqrt(0.5*2) = 1, other shape)
};

const LayoutCase kCases[] = {
    {"centre point",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     {440, 910, 200, 100},
     {880, 1820, 400, 200},
     {170, 1870, 200, 100}},
    {"offset point",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {100, -50},
     {200, 100},
     {540, 860, 200, 100},
     {1080, 1720, 400, 200},
     {270, 1820, 200, 100}},
    {"top-right corner",
     {1, 1},
     {1, 1},
     {1, 1},
     {-10, -10},
     {100, 50},
     {970, 1860, 100, 50},
     {1940, 3720, 200, 100},
     {430, 3780, 100, 50}},
    {"full stretch with margin",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-40, -40},
     {20, 20, 1040, 1880},
     {40, 40, 2080, 3760},
     {20, 20, 500, 3800}},
    {"bottom bar",
     {0, 0},
     {1, 0},
     {0.5f, 0},
     {0, 30},
     {0, 150},
     {0, 30, 1080, 150},
     {0, 60, 2160, 300},
     {0, 30, 540, 150}},
    {"left column",
     {0, 0},
     {0, 1},
     {0, 0.5f},
     {16, 0},
     {120, -200},
     {16, 100, 120, 1720},
     {32, 200, 240, 3440},
     {16, 100, 120, 3640}},
};

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, AnchorsPivotsAndOffsetsAtThreeScreens) {
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = Ui(c.name);
        RectTransform& rt = Rt(o);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.pos;
        rt.sizeDelta = c.size;
        ExpectRectNear(rt.GetWorldRect(1080, 1920), c.atReference);
        ExpectRectNear(rt.GetWorldRect(2160, 3840), c.atDouble);
        ExpectRectNear(rt.GetWorldRect(540, 3840), c.atNarrowTall);
    }
}

TEST_F(LayoutTest, ScaleFactorMatchesWidthAndHeightEqually) {
    EXPECT_FLOAT_EQ(CanvasScaleFactor(1080, 1920), 1);
    EXPECT_FLOAT_EQ(CanvasScaleFactor(2160, 3840), 2);
    EXPECT_NEAR(CanvasScaleFactor(1080, 2400), std::sqrt(2400.0f / 1920), 1e-5);  // 20:9 phone
    EXPECT_NEAR(canvas->ScaleFactor(1536, 2048), std::sqrt((1536 / 1080.0f) * (2048 / 1920.0f)), 1e-5);
    canvas->matchWidthOrHeight = 0;
    EXPECT_NEAR(canvas->ScaleFactor(1536, 2048), 1536 / 1080.0f, 1e-5);
    canvas->matchWidthOrHeight = 1;
    EXPECT_NEAR(canvas->ScaleFactor(1536, 2048), 2048 / 1920.0f, 1e-5);
    EXPECT_FLOAT_EQ(CanvasScaleFactor(0, 0), 1);  // a minimised window never divides by zero
}

// A banner's share of the screen: 160 reference pixels, scaled as a default canvas scales.
float Banner(int w, int h) {
    return 160 * CanvasScaleFactor(static_cast<float>(w), static_cast<float>(h));
}

// A display cut-out at the top: root canvases lay out below it, a backdrop marked coverCutOut is
// drawn on up to the screen's top, and a canvas that ignores insets keeps the whole screen.
TEST_F(LayoutTest, RootCanvasesLayOutBelowTheTopInsetAndBackdropsCoverIt) {
    SetScreen(1080, 2400);
    const float f = CanvasScaleFactor(1080, 2400), inset = 132;
    SceneObject& bar = Ui("Bar");  // a top bar with a backdrop, and a button on it
    Rt(bar).anchorMin = {0, 1};
    Rt(bar).anchorMax = {1, 1};
    Rt(bar).pivot = {0.5f, 1};
    Rt(bar).sizeDelta = {0, 200};
    bar.AddComponent<Image>().coverCutOut = true;
    SceneObject& button = Ui("Button", &bar);
    Rt(button).anchorMin = Rt(button).anchorMax = Rt(button).pivot = {0, 1};
    Rt(button).sizeDelta = {100, 100};
    button.AddComponent<Image>().coverCutOut = true;  // meets the top too: covers it as well
    SceneObject& low = Ui("Low");  // a marked backdrop that does not reach the top stays put
    Rt(low).sizeDelta = {100, 100};
    low.AddComponent<Image>().coverCutOut = true;
    UiHub::Of(app).SetTopInset(inset);

    ExpectRectNear(Rt(bar).GetWorldRect(), {0, 2400 - inset - 200 * f, 1080, 200 * f});
    ExpectRectNear(Rt(button).GetWorldRect(), {0, 2400 - inset - 100 * f, 100 * f, 100 * f});
    UiDrawList list = Draw();
    ASSERT_EQ(list.vertices.size(), 12u);
    auto topOf = [&](size_t quad) {
        float top = 0;
        for (size_t i = quad * 4; i < quad * 4 + 4; ++i) top = std::max(top, list.vertices[i].pos.y);
        return top;
    };
    EXPECT_NEAR(topOf(0), 2400, 1e-3);  // the bar's backdrop reaches the screen's top
    EXPECT_NEAR(topOf(1), 2400, 1e-3);
    EXPECT_NEAR(topOf(2), (2400 - inset) / 2 + 50 * f, 1e-3);  // centred below the cut-out
    // Nothing is touched under the cut-out; the button is, just below it.
    EXPECT_EQ(UiHub::Of(app).Raycast({20, 2400 - inset / 2}), nullptr);
    EXPECT_EQ(UiHub::Of(app).Raycast({20, 2400 - inset - 10}), &button);

    canvas->ignoreInsets = true;
    ExpectRectNear(Rt(bar).GetWorldRect(), {0, 2400 - 200 * f, 1080, 200 * f});
    canvas->ignoreInsets = false;

    // At most a quarter of the height; not a finite positive number counts as none.
    for (auto [set, want] : {std::pair{5000.0f, 600.0f}, std::pair{-3.0f, 0.0f},
                             std::pair{std::nanf(""), 0.0f}, std::pair{INFINITY, 0.0f}}) {
        UiHub::Of(app).SetTopInset(set);
        EXPECT_EQ(UiHub::Of(app).TopInset(1080, 2400), want) << set;
    }
}

TEST_F(LayoutTest, RootCanvasesLayOutAboveTheBottomInsetAtEveryScreenSize) {
    SceneObject& bar = Ui("Bar");  // bottom bar 30 over the bottom edge
    Rt(bar).anchorMin = {0, 0};
    Rt(bar).anchorMax = {1, 0};
    Rt(bar).pivot = {0.5f, 0};
    Rt(bar).anchoredPosition = {0, 30};
    Rt(bar).sizeDelta = {0, 150};
    SceneObject& top = Ui("Top");  // top-right corner box
    Rt(top).anchorMin = Rt(top).anchorMax = Rt(top).pivot = {1, 1};
    Rt(top).sizeDelta = {100, 50};
    SceneObject& panel = Ui("Panel");
    Rt(panel).Stretch();
    bar.AddComponent<Image>();
    // The banner's own canvas covers the inset it asks for.
    SceneObject& bannerRoot = app.CreateObject("Banner");
    bannerRoot.AddComponent<RectTransform>();
    bannerRoot.AddComponent<Canvas>().ignoreInsets = true;
    SceneObject& strip = app.CreateObject("Strip", &bannerRoot.transform());
    RectTransform& srt = strip.AddComponent<RectTransform>();
    srt.anchorMin = {0, 0};
    srt.anchorMax = {1, 0};
    srt.pivot = {0.5f, 0};
    srt.sizeDelta = {0, 160};
    UiHub::Of(app).SetBottomInset("banner", Banner);

    struct Size {
        int w, h;
    } screens[] = {{1080, 1920}, {2160, 3840}, {1080, 2400}, {1536, 2048}};
    for (Size sc : screens) {
        SCOPED_TRACE(std::to_string(sc.w) + "x" + std::to_string(sc.h));
        const float f = CanvasScaleFactor(static_cast<float>(sc.w), static_cast<float>(sc.h));
        const float inset = 160 * f, w = static_cast<float>(sc.w), h = static_cast<float>(sc.h);
        // Moved up by the inset, never resized: the scale stays the whole screen's.
        ExpectRectNear(Rt(bar).GetWorldRect(sc.w, sc.h), {0, inset + 30 * f, w, 150 * f});
        ExpectRectNear(Rt(top).GetWorldRect(sc.w, sc.h), {w - 100 * f, h - 50 * f, 100 * f, 50 * f});
        ExpectRectNear(Rt(panel).GetWorldRect(sc.w, sc.h), {0, inset, w, h - inset});
        ExpectRectNear(srt.GetWorldRect(sc.w, sc.h), {0, 0, w, inset});
    }
    SetScreen(1080, 1920);
    UiDrawList list = Draw();  // what is drawn is what is laid out
    ASSERT_EQ(list.vertices.size(), 4u);
    for (auto& v : list.vertices) EXPECT_GE(v.pos.y, 190 - 1e-3);

    UiHub::Of(app).ClearBottomInset("banner");
    ExpectRectNear(Rt(bar).GetWorldRect(1080, 1920), {0, 30, 1080, 150});
}

TEST_F(LayoutTest, TheTallestInsetCountsAndBadAnswersAreBounded) {
    SceneObject& panel = Ui("Panel");
    Rt(panel).Stretch();
    UiHub& hub = UiHub::Of(app);
    auto bottom = [&] { return Rt(panel).GetWorldRect(1080, 1920).y; };
    hub.SetBottomInset("banner", [](int, int) { return 160.0f; });
    hub.SetBottomInset("bar", [](int, int) { return 90.0f; });
    EXPECT_NEAR(bottom(), 160, 1e-3);
    hub.SetBottomInset("banner", [](int, int) { return 40.0f; });  // same owner: replaced
    EXPECT_NEAR(bottom(), 90, 1e-3);
    hub.ClearBottomInset("bar");
    EXPECT_NEAR(bottom(), 40, 1e-3);
    const std::pair<float, float> answers[] = {
        {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 0}, {-50, 0}, {5000, 1920}};
    for (auto [answer, expected] : answers) {
        hub.SetBottomInset("banner", [a = answer](int, int) { return a; });
        EXPECT_NEAR(bottom(), expected, 1e-3) << answer;
    }
    // An owner that measures UI under an inset canvas to answer gets no inset, not a recursion.
    hub.SetBottomInset("banner", [&](int w, int h) { return Rt(panel).GetWorldRect(w, h).y + 10; });
    EXPECT_NEAR(bottom(), 10, 1e-3);
    hub.ClearBottomInset("banner");
    hub.ClearBottomInset("nobody");
    EXPECT_NEAR(bottom(), 0, 1e-3);
}

TEST_F(LayoutTest, NestedRectsFollowParentAndItsScale) {
    SceneObject& panel = Box("Panel", {0, 0}, {400, 400});
    SceneObject& inner = Ui("Inner", &panel);
    Rt(inner).Stretch();
    Rt(inner).SetOffsetMin({10, 10});
    Rt(inner).SetOffsetMax({-10, -10});
    ExpectRectNear(Rt(panel).GetWorldRect(1080, 1920), {340, 760, 400, 400});
    ExpectRectNear(Rt(inner).GetWorldRect(1080, 1920), {350, 770, 380, 380});
    // A punch-scale on the panel shrinks it about its pivot and takes the child along.
    Rt(panel).localScale = {0.5f, 0.5f, 1};
    ExpectRectNear(Rt(panel).GetWorldRect(1080, 1920), {440, 860, 200, 200});
    ExpectRectNear(Rt(inner).GetWorldRect(1080, 1920), {445, 865, 190, 190});
    // localPosition adds to anchoredPosition (LocalMove tweens move UI).
    Rt(panel).localScale = Vec3::One();
    Rt(panel).localPosition = {50, 0, 0};
    ExpectRectNear(Rt(panel).GetWorldRect(1080, 1920), {390, 760, 400, 400});
}

TEST_F(LayoutTest, OffsetHelpersRoundTrip) {
    RectTransform& rt = Rt(Ui("A"));
    rt.anchorMin = {0.2f, 0.1f};
    rt.anchorMax = {0.8f, 0.3f};
    rt.pivot = {0.25f, 0.75f};
    rt.SetOffsetMin({5, -7});
    rt.SetOffsetMax({-11, 13});
    EXPECT_NEAR(rt.offsetMin().x, 5, 1e-4);
    EXPECT_NEAR(rt.offsetMin().y, -7, 1e-4);
    EXPECT_NEAR(rt.offsetMax().x, -11, 1e-4);
    EXPECT_NEAR(rt.offsetMax().y, 13, 1e-4);
    Rect r = rt.GetWorldRect(1080, 1920);
    EXPECT_NEAR(r.x, 0.2f * 1080 + 5, 1e-3);
    EXPECT_NEAR(r.y + r.height, 0.3f * 1920 + 13, 1e-3);
}

TEST_F(LayoutTest, TemplateRectBlockMakesARectTransform) {
    auto node = ParseJson(R"({
        "name": "Hud", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "Canvas", "sortingOrder": 3}],
        "children": [{"name": "Title",
                      "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                               "anchoredPosition": [0, -40], "sizeDelta": [600, 120]},
                      "components": [{"type": "Text", "text": "关卡 7", "fontSize": 60,
                                      "alignment": "MiddleCenter", "color": "#FFCC00"}]}]})");
    ASSERT_TRUE(node);
    SceneObject* hud = app.InstantiateJson(*node, nullptr, "test");
    ASSERT_TRUE(hud);
    SceneObject* title = app.Find("Hud/Title");
    ASSERT_TRUE(title);
    auto* rt = dynamic_cast<RectTransform*>(&title->transform());
    ASSERT_TRUE(rt);
    ExpectRectNear(rt->GetWorldRect(1080, 1920), {240, 1760, 600, 120});
    EXPECT_EQ(hud->GetComponent<Canvas>()->sortingOrder, 3);
    Text* text = title->GetComponent<Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(text->text, "关卡 7");
    for (const LogLine& line : app.log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace eng::test
