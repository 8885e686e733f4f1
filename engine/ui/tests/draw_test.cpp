/*
 * Builds small UI trees, turns them into a draw list with Draw(), and checks the resulting
 * vertices, colours, uvs and commands. Most checks rely on each quad taking four consecutive
 * vertices, with vertex 0 at the minimum corner and vertex 2 at the maximum, and on quads
 * following draw order. Draw() builds a fresh list from current component state, so a test changes
 * a field and draws again. The last test instead follows canvases being announced to and withdrawn
 * from a renderer through the hub's hooks.
 */
#include <cmath>

#include "UiTestUtil.h"

namespace eng::test {
namespace {

// Area covered by the triangles of `list` (shoelace per triangle).
float Area(const UiDrawList& list) {
    // The absolute value makes winding irrelevant, and overlapping triangles count twice, so an
    // expected total also shows that pieces do not overlap. An empty list gives 0.
    float a = 0;
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        Vec2 p = list.vertices[list.indices[i]].pos, q = list.vertices[list.indices[i + 1]].pos,
             r = list.vertices[list.indices[i + 2]].pos;
        a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}

// The expected coordinates assume a 1080x1920 screen at scale 1: the centre is (540, 960), and
// half of 200 on each side gives 440..640 by 860..1060.
class DrawTest : public UiTest {
protected:
    // A 200x200 box at the canvas centre: screen rect (440, 860) .. (640, 1060).
    Image& CentreImage() { return Box("Img", {0, 0}, {200, 200}).AddComponent<Image>(); }
};

TEST_F(DrawTest, RadialFillCoversItsShareOfTheRect) {
    Image& img = CentreImage();
    img.type = ImageType::Filled;
    img.fillMethod = FillMethod::Radial360;
    img.fillOrigin = 0;  // bottom, clockwise: the left half fills first
    // The fill is by angle; at every eighth of a turn that is also the share of the area.
    float last = -1;
    // Starting below zero lets the empty fill at f = 0 pass the strict growth check.
    for (float f : {0.0f, 0.125f, 0.25f, 0.3f, 0.5f, 0.6f, 0.75f, 1.0f}) {
        SCOPED_TRACE(f);
        img.fillAmount = f;
        UiDrawList list = Draw();
        float area = Area(list);
        // Eighths are exact in binary, so comparing with 0 is sound: 0.125 * 8 is 1, while 0.3 * 8
        // is about 2.4 and is checked only for growth and bounds.
        if (std::fmod(f * 8, 1.0f) == 0) {
            EXPECT_NEAR(area, 200.0f * 200.0f * f, 1.0f);
        }
        EXPECT_GT(area, last);
        last = area;
        for (auto& v : list.vertices) {
            EXPECT_GE(v.pos.x, 440 - 1e-3);
            EXPECT_LE(v.pos.x, 640 + 1e-3);
            EXPECT_GE(v.pos.y, 860 - 1e-3);
            EXPECT_LE(v.pos.y, 1060 + 1e-3);
            if (f <= 0.5f) {
                EXPECT_LE(v.pos.x, 540 + 1e-3) << "half fill strays right of the centre";
            }
        }
    }
    // Counter-clockwise from the top: the left half again at 50%; clockwise from the top: the right.
    img.fillAmount = 0.5f;
    img.fillOrigin = 2;
    img.fillClockwise = false;
    // The loop binds to a member of the returned temporary, which keeps the whole list alive until
    // the loop ends.
    for (auto& v : Draw().vertices) EXPECT_LE(v.pos.x, 540 + 1e-3);
    img.fillClockwise = true;
    for (auto& v : Draw().vertices) EXPECT_GE(v.pos.x, 540 - 1e-3);
}

TEST_F(DrawTest, LinearFillsShrinkFromTheirOrigin) {
    Image& img = CentreImage();
    img.type = ImageType::Filled;
    img.fillAmount = 0.25f;
    // Bounds are a quarter of the 200-pixel side, 50, measured from the origin edge: origin 0
    // gives 440..490 and origin 1 gives 590..640.
    struct Case {
        FillMethod method;
        int origin;
        float x0, x1, y0, y1;
    } cases[] = {{FillMethod::Horizontal, 0, 440, 490, 860, 1060},
                 {FillMethod::Horizontal, 1, 590, 640, 860, 1060},
                 {FillMethod::Vertical, 0, 440, 640, 860, 910},
                 {FillMethod::Vertical, 1, 440, 640, 1010, 1060}};
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        UiDrawList list = Draw();
        // A linear fill must stay a single quad; this stops the test before the corner reads below
        // could index past the end.
        ASSERT_EQ(list.vertices.size(), 4u);
        EXPECT_NEAR(list.vertices[0].pos.x, c.x0, 1e-3);
        EXPECT_NEAR(list.vertices[2].pos.x, c.x1, 1e-3);
        EXPECT_NEAR(list.vertices[0].pos.y, c.y0, 1e-3);
        EXPECT_NEAR(list.vertices[2].pos.y, c.y1, 1e-3);
    }
}

TEST_F(DrawTest, NineSliceKeepsCornersAndShrinksThemInSmallRects) {
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = Texture::Solid(Color::White());
    // A 30x30 texture makes each 10-pixel border exactly a third of it, which is where the 1/3 uv
    // comes from.
    sprite->texture->SetPixels(30, 30, std::vector<uint8_t>(30 * 30 * 4, 255));
    sprite->border = {10, 10, 10, 10};
    SceneObject& o = Box("Panel", {0, 0}, {200, 100});
    Image& img = o.AddComponent<Image>();
    img.SetSprite(sprite);
    img.type = ImageType::Sliced;
    UiDrawList list = Draw();
    // Three columns by three rows, four vertices each. The centre is the fifth piece, so its
    // vertices start at 4 * 4, and its width is 200 - 10 - 10 = 180.
    ASSERT_EQ(list.vertices.size(), 9u * 4);
    // Bottom-left corner: 10x10 pixels on screen, uv 0..1/3.
    EXPECT_NEAR(list.vertices[2].pos.x - list.vertices[0].pos.x, 10, 1e-3);
    EXPECT_NEAR(list.vertices[2].uv.x, 1.0f / 3, 1e-4);
    // Centre piece stretches: 180 wide.
    EXPECT_NEAR(list.vertices[4 * 4 + 2].pos.x - list.vertices[4 * 4].pos.x, 180, 1e-3);
    // A rect narrower than both borders: corners shrink, nothing overlaps or leaves the rect.
    Rt(o).sizeDelta = {12, 12};
    // The borders ask for 10 + 10 = 20 in a side of 12. An area of 12 * 12 = 144 shows the pieces
    // still tile the rect, since overlap would add to the sum.
    list = Draw();
    EXPECT_NEAR(Area(list), 144, 0.1f);
    img.fillCenter = false;
    Rt(o).sizeDelta = {200, 100};
    // Without the centre only the frame remains: 20000 - 14400 = 5600.
    EXPECT_NEAR(Area(Draw()), 200 * 100 - 180 * 80, 0.1f);
}

TEST_F(DrawTest, HierarchyOrderSiblingIndexAndShadowBehind) {
    auto colourOf = [](const UiDrawList& l, size_t quad) { return l.vertices[quad * 4].color; };
    SceneObject& back = Box("Back", {0, 0}, {300, 300});
    back.AddComponent<Image>().color = {1, 0, 0, 1};
    SceneObject& front = Box("Front", {0, 0}, {100, 100});
    front.AddComponent<Image>().color = {0, 1, 0, 1};
    SceneObject& child = Box("Child", {0, 0}, {50, 50}, &back);
    child.AddComponent<Image>().color = {0, 0, 1, 1};
    UiDrawList l = Draw();
    ASSERT_EQ(l.vertices.size(), 12u);
    EXPECT_EQ(colourOf(l, 0), Color(1, 0, 0, 1));  // parent first
    EXPECT_EQ(colourOf(l, 1), Color(0, 0, 1, 1));  // then its child
    EXPECT_EQ(colourOf(l, 2), Color(0, 1, 0, 1));  // then the next sibling
    // Moving Front before Back makes it draw first, underneath, and leaves Child after its own
    // parent.
    front.transform().SetAsFirstSibling();
    l = Draw();
    EXPECT_EQ(colourOf(l, 0), Color(0, 1, 0, 1));
    // A shadow draws an offset copy in its colour before the graphic.
    Shadow& sh = front.AddComponent<Shadow>();
    sh.effectDistance = {4, -6};
    sh.effectColor = {0, 0, 0, 0.5f};
    l = Draw();
    // Three graphics plus one shadow copy make four quads. The shadow is quad 0 and its graphic
    // quad 1, so vertices 0 and 4 are the same corner before and after the offset.
    ASSERT_EQ(l.vertices.size(), 16u);
    EXPECT_EQ(colourOf(l, 0), Color(0, 0, 0, 0.5f));
    EXPECT_NEAR(l.vertices[0].pos.x - l.vertices[4].pos.x, 4, 1e-3);
    EXPECT_NEAR(l.vertices[0].pos.y - l.vertices[4].pos.y, -6, 1e-3);
    EXPECT_EQ(colourOf(l, 1), Color(0, 1, 0, 1));
}

TEST_F(DrawTest, CanvasGroupAlphaMultipliesDownTheTree) {
    SceneObject& panel = Box("Panel", {0, 0}, {400, 400});
    CanvasGroup& outer = panel.AddComponent<CanvasGroup>();
    outer.alpha = 0.5f;
    SceneObject& row = Box("Row", {0, 0}, {200, 200}, &panel);
    CanvasGroup& inner = row.AddComponent<CanvasGroup>();
    inner.alpha = 0.5f;
    Image& img = Box("Icon", {0, 0}, {50, 50}, &row).AddComponent<Image>();
    img.color = {1, 1, 1, 0.8f};
    UiDrawList l = Draw();
    ASSERT_EQ(l.vertices.size(), 4u);
    // The image's own alpha joins both groups: 0.8 * 0.5 * 0.5 = 0.2. GroupAlphaOf leaves the
    // image's alpha out, hence 0.25.
    EXPECT_NEAR(l.vertices[0].color.a, 0.2f, 1e-5);
    EXPECT_NEAR(GroupAlphaOf(img.object()), 0.25f, 1e-5);
    inner.SetEnabled(false);  // a disabled group no longer counts
    // Only the outer group is left: 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(Draw().vertices[0].color.a, 0.4f, 1e-5);
    outer.alpha = 0;
    // Zero alpha emits no geometry at all, rather than transparent quads.
    EXPECT_TRUE(Draw().vertices.empty());
    // Each cause of an empty list is undone before the next is tried, so every check isolates one:
    // group alpha, a disabled image, then an inactive ancestor.
    outer.alpha = 1;
    img.SetEnabled(false);
    EXPECT_TRUE(Draw().vertices.empty());
    img.SetEnabled(true);
    row.SetActive(false);
    EXPECT_TRUE(Draw().vertices.empty());
}

TEST_F(DrawTest, FadesAndFillsRunThroughTheTweenService) {
    Image& img = CentreImage();
    CanvasGroup& group = canvasObj->AddComponent<CanvasGroup>();
    app.tweens.Fade(img, 0.0f, 0.5f).SetEase(Ease::Linear);
    app.tweens.Fade(group, 0.5f, 0.5f).SetEase(Ease::Linear);
    app.tweens.FillAmount(img, 0.25f, 0.5f);
    // This tween and the first fade both drive the image's alpha, so they share the end value 0
    // and the result does not depend on which writes last.
    app.tweens.ColorTo(img, Color{1, 0, 0, 0}, 0.5f);
    // Running past the 0.5 s duration means end values are compared, whatever the easing.
    t.RunSeconds(0.6);
    EXPECT_NEAR(img.color.a, 0, 1e-4);
    EXPECT_NEAR(img.color.g, 0, 1e-4);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4);
    EXPECT_NEAR(img.fillAmount, 0.25f, 1e-4);
}

TEST_F(DrawTest, RawImageUsesItsTextureAndUvRect) {
    RawImage& raw = Box("Video", {0, 0}, {100, 50}).AddComponent<RawImage>();
    auto tex = Texture::Solid(Color::White());
    raw.SetTexture(tex);
    raw.uvRect = {0.5f, 0, 0.5f, 1};
    UiDrawList l = Draw();
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(l.commands[0].texture, tex);
    // A uvRect starting at 0.5 with width 0.5 spans 0.5..1, the right half of the texture.
    EXPECT_NEAR(l.vertices[0].uv.x, 0.5f, 1e-5);
    EXPECT_NEAR(l.vertices[2].uv.x, 1.0f, 1e-5);
}

TEST_F(DrawTest, TextEmitsMaskedGlyphQuadsInsideItsRect) {
    SceneObject& o = Box("Label", {0, 0}, {600, 200});
    Text& text = o.AddComponent<Text>();
    text.text = "关卡 12 完成 Level";
    text.fontSize = 48;
    text.alignment = TextAnchor::MiddleCenter;
    UiDrawList l = Draw();
    // One quad per visible character (spaces draw nothing).
    EXPECT_EQ(l.vertices.size(), 4u * 11);
    ASSERT_FALSE(l.commands.empty());
    EXPECT_TRUE(l.commands[0].alphaMask);
    ASSERT_TRUE(l.commands[0].texture);
    EXPECT_GT(l.commands[0].texture->width(), 0);
    // This copy is taken before the label moves or narrows, and the later checks use it as their
    // fixed reference.
    Rect r = Rt(o).GetWorldRect(1080, 1920);
    for (auto& v : l.vertices) {
        EXPECT_TRUE(r.Contains(v.pos)) << v.pos.x << "," << v.pos.y;
        EXPECT_GE(v.uv.x, 0);
        EXPECT_LE(v.uv.y, 1);
    }
    // The cached layout follows changes of text and rectangle.
    text.text = "失败";
    // The text field is assigned directly, so drawing itself has to notice that the cached layout
    // is stale.
    EXPECT_EQ(Draw().vertices.size(), 4u * 2);
    Rt(o).anchoredPosition = {100, 0};
    EXPECT_GT(Draw().vertices[0].pos.x, r.x + 100);
    Rt(o).anchoredPosition = {0, 0};
    text.text = "关卡 12 完成 Level";
    // Narrow box: wrapped lines still stay inside horizontally.
    Rt(o).sizeDelta = {150, 600};
    for (auto& v : Draw().vertices) {
        EXPECT_GE(v.pos.x, r.x + (600 - 150) / 2.0f - 0.01f);
        EXPECT_LE(v.pos.x, r.x + (600 + 150) / 2.0f + 0.01f);
    }
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// Covers the hook lifecycle: replay of existing canvases, then adding, deactivating and destroying
// them.
TEST_F(UiTest, RendererHooksSeeEveryCanvasAndLabel) {
    std::vector<UiSource*> ui;
    int removed = 0;
    UiHub::RendererHooks hooks;
    hooks.addUi = [&](UiSource* s) { ui.push_back(s); };
    hooks.removeUi = [&](UiSource*) { ++removed; };
    UiHub::Of(app).SetRendererHooks(hooks);
    ASSERT_EQ(ui.size(), 1u);  // the canvas made before the hookup is replayed
    EXPECT_EQ(ui[0], static_cast<UiSource*>(canvas));
    SceneObject& second = app.CreateObject("Second");
    // The add hook fires inside AddComponent, before sortingOrder is assigned, so UiOrder has to
    // report the current value rather than one captured at registration.
    second.AddComponent<Canvas>().sortingOrder = 4;
    EXPECT_EQ(ui.size(), 2u);
    EXPECT_EQ(ui[1]->UiOrder(), 4);
    second.SetActive(false);
    EXPECT_EQ(removed, 1);
    app.Destroy(canvasObj);
    // Removal of the destroyed canvas is checked after a frame has run. Second is already
    // withdrawn by its deactivation, so the hub's list ends up empty.
    t.Frame();
    EXPECT_EQ(removed, 2);
    EXPECT_TRUE(UiHub::Of(app).canvases().empty());
}

}  // namespace
}  // namespace eng::test
