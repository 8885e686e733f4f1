#include "engine/input/Input.h"
#include "UiTestUtil.h"
#include "engine/core/Event.h"

namespace eng::test {
namespace {

// Stands in for a game object that takes presses through a collider.
struct Touchable : Component {
    int downs = 0, clicks = 0;
    bool WantsPointer() const override { return true; }
    void OnPointerDown(const PointerEventData&) override { ++downs; }
    void OnPointerClick(const PointerEventData&) override { ++clicks; }
};

// The physics raycaster's stand-in: everything on screen hits `target`.
struct WorldRaycaster : PointerRaycaster {
    SceneObject* target = nullptr;
    int Order() const override { return 100; }
    std::optional<PointerHit> Raycast(Vec2) override {
        if (!target) return std::nullopt;
        PointerHit h;
        h.object = target;
        h.world = true;
        return h;
    }
};

// A game script with a method authoring data can bind to a button.
struct Menu : Component {
    int played = 0;
    void OnPlayPressed() { ++played; }
    static void Describe(Fields<Menu>& f) { f.Method("OnPlayPressed", &Menu::OnPlayPressed); }
};

class RoutingTest : public UiTest {
protected:
    Input* input = nullptr;
    WorldRaycaster world;
    Touchable* ground = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    // Button at the centre: screen rect (440, 860) .. (640, 1060).
    const Vec2 kOn{540, 960}, kOff{100, 100};

    void SetUp() override {
        UiTest::SetUp();
        input = &app.AddSystem(std::make_unique<Input>(app));
        InstallUi(app);  // the canvas came before Input
        SceneObject& g = app.CreateObject("Ground");
        ground = &g.AddComponent<Touchable>();
        world.target = &g;
        input->AddRaycaster(&world);
        SceneObject& b = Box("Play", {0, 0}, {200, 200});
        b.AddComponent<Image>();
        button = &b.AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    void TearDown() override { input->RemoveRaycaster(&world); }

    void Tap(Vec2 down, Vec2 up) {
        input->SetPointer(true, down);
        t.Frame();
        input->SetPointer(false, up);
        t.Frame();
    }
};

TEST_F(RoutingTest, ButtonClicksOnlyWhenReleasedOverItself) {
    struct Case {
        const char* name;
        Vec2 down, up;
        int clicks, groundDowns;
    } cases[] = {
        {"press and release on it", {540, 960}, {600, 1000}, 1, 0},
        {"slide off before release", {540, 960}, {100, 100}, 0, 0},
        {"press elsewhere, release on it", {100, 100}, {540, 960}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        ground->downs = 0;
        Tap(c.down, c.up);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(ground->downs, c.groundDowns);
    }
}

TEST_F(RoutingTest, TintsWhilePressedAndRestoresOnRelease) {
    Image* img = button->object().GetComponent<Image>();
    img->color = {1, 0.5f, 0, 1};
    input->SetPointer(true, kOn);
    t.Frame();
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(img->tint, button->pressedColor);
    EXPECT_EQ(img->color, Color(1, 0.5f, 0, 1));  // the colour itself is untouched
    UiDrawList l = Draw();
    EXPECT_NEAR(l.vertices[0].color.g, 0.5f * button->pressedColor.g, 1e-5);
    input->SetPointer(false, kOff);
    t.Frame();
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(img->tint, button->normalColor);
}

TEST_F(RoutingTest, UiOverAColliderTakesThePress) {
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ground->downs, 0);
    // A graphic that is not a raycast target lets the press through to the collider.
    button->object().GetComponent<Image>()->raycastTarget = false;
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ground->downs, 1);
    EXPECT_EQ(ground->clicks, 1);
}

TEST_F(RoutingTest, CanvasGroupsGateClicksAndRaycastsDownTheTree) {
    CanvasGroup& group = canvasObj->AddComponent<CanvasGroup>();
    group.interactable = false;
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 0);  // the press is still taken: nothing behind a dimmed panel reacts
    EXPECT_EQ(ground->downs, 0);
    EXPECT_EQ(button->object().GetComponent<Image>()->tint, button->disabledColor);
    group.interactable = true;
    group.blocksRaycasts = false;
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ground->downs, 1);
    group.blocksRaycasts = true;
    button->interactable = false;
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 0);
    button->interactable = true;
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RoutingTest, TopmostTargetWinsAcrossSiblingsAndCanvases) {
    // A later sibling covering the button takes the press (drawn on top).
    SceneObject& cover = Box("Cover", {0, 0}, {100, 100});
    cover.AddComponent<Image>();
    EXPECT_EQ(input->RaycastAll(kOn)->object, &cover);
    cover.transform().SetAsFirstSibling();
    EXPECT_EQ(input->RaycastAll(kOn)->object, &button->object());
    // A canvas with a higher sorting order wins even though it was made first... and lower loses.
    SceneObject& popupRoot = app.CreateObject("Popup");
    popupRoot.AddComponent<RectTransform>();
    Canvas& popup = popupRoot.AddComponent<Canvas>();
    SceneObject& veil = Box("Veil", {0, 0}, {1080, 1920}, &popupRoot);
    veil.AddComponent<Image>();
    popup.sortingOrder = 10;
    EXPECT_EQ(input->RaycastAll(kOn)->object, &veil);
    popup.sortingOrder = -1;
    EXPECT_EQ(input->RaycastAll(kOn)->object, &button->object());
    // Inactive objects are not hit.
    popup.sortingOrder = 10;
    veil.SetActive(false);
    EXPECT_EQ(input->RaycastAll(kOn)->object, &button->object());
}

TEST_F(RoutingTest, ListenersCanBeRemovedAndChildrenRouteToTheButton) {
    int other = 0;
    int id = button->onClick.AddListener([&] { ++other; });
    SceneObject& label = Box("Label", {0, 0}, {50, 50}, &button->object());
    label.AddComponent<Image>();  // the hit lands on the child; the button above handles it
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 1);
    button->onClick.RemoveListener(id);
    Tap(kOn, kOn);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(other, 1);
}

TEST_F(RoutingTest, ScriptsTapUiObjectsAtTheirCentre) {
    auto p = input->ScreenPointOf(button->object());
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 540, 1e-3);
    EXPECT_NEAR(p->y, 960, 1e-3);
    ASSERT_TRUE(input->LoadScript(R"({"steps": [{"tap": "Canvas/Play"}, {"wait": 0.1}]})"));
    ASSERT_TRUE(t.RunUntil([&] { return !input->scriptRunning(); }, 2));
    EXPECT_FALSE(input->scriptFailed());
    EXPECT_EQ(clicks, 1);
}

TEST_F(RoutingTest, UnderABottomInsetPressesAndScriptTapsFindTheButtonWhereItIsDrawn) {
    // A button 20 over the bottom edge, 100 tall; a banner of 160 takes the bottom of the screen.
    RectTransform& rt = Rt(button->object());
    rt.anchorMin = rt.anchorMax = {0.5f, 0};
    rt.pivot = {0.5f, 0};
    rt.anchoredPosition = {0, 20};
    rt.sizeDelta = {400, 100};
    UiHub::Of(app).SetBottomInset("banner", [](int, int) { return 160.0f; });
    const Vec2 authored{540, 70}, drawn{540, 230};
    Tap(authored, authored);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ground->clicks, 1) << "the inset area is not the canvas's";
    Tap(drawn, drawn);
    EXPECT_EQ(clicks, 1);
    auto p = input->ScreenPointOf(button->object());
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 230, 1e-3);
    ASSERT_TRUE(input->LoadScript(R"({"steps": [{"tap": "Canvas/Play"}, {"wait": 0.1}]})"));
    ASSERT_TRUE(t.RunUntil([&] { return !input->scriptRunning(); }, 2));
    EXPECT_EQ(clicks, 2);
    // A canvas that ignores insets (the banner's own) keeps the whole screen.
    canvas->ignoreInsets = true;
    Tap(authored, authored);
    EXPECT_EQ(clicks, 3);
}

TEST_F(RoutingTest, AuthoredClickBindingCallsTheDescribedMethod) {
    app.registry.Add<Menu>("Menu");
    auto node = ParseJson(
        R"({"name": "Hud", "rect": {}, "components": [{"type": "Canvas", "sortingOrder": 5}, {"type": "Menu"}],
        "children": [{"name": "Start", "rect": {"sizeDelta": [300, 120]},
            "components": [{"type": "Image"}, {"type": "Button",
                "onClick": [{"target": {"ref": "/Hud", "component": "Menu"}, "method": "OnPlayPressed"}]}]}]})");
    ASSERT_TRUE(node);
    SceneObject* hud = app.InstantiateJson(*node, nullptr, "test");
    ASSERT_TRUE(hud);
    Tap(kOn, kOn);
    EXPECT_EQ(hud->GetComponent<Menu>()->played, 1);
    EXPECT_EQ(clicks, 0);  // the new canvas sits above the old button
}

}  // namespace
}  // namespace eng::test
