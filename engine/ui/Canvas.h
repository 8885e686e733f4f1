#pragma once
// Canvas: a screen-space overlay UI root. It lays out its RectTransform tree from the reference
// resolution and draws it in hierarchy order (parents before children, siblings by index), each
// object's Shadows behind its graphics. A Canvas is a UiSource; top-level canvases draw in
// ascending sortingOrder. A Canvas nested under another canvas is drawn as part of the outer one.
// A root canvas lays out above the hub's bottom inset (what a banner covers, the way a safe area
// works) and below its top inset (a display cut-out) unless it ignores insets, as the banner
// itself and full-screen ads do.
// CanvasGroup: alpha that multiplies down its subtree, interactable and blocksRaycasts flags that
// AND down the tree. UiHub: the App's list of canvases and 3D labels, the UI pointer raycaster
// and the hookup to the renderer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/input/Input.h"
#include "engine/render/DrawHooks.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

namespace eng {

class Graphic;
class Button;

class Canvas : public Component, public UiSource {
public:
    int sortingOrder = 0;
    Vec2 referenceResolution = kUiReferenceSize;
    /// 0 scales by width only, 1 by height only; 0.5 is the geometric mean of both ratios.
    float matchWidthOrHeight = 0.5f;
    /// Lay out over the whole screen, under any inset (the banner itself, full-screen ads).
    bool ignoreInsets = false;

    static void Describe(Fields<Canvas>& f);

    /// Screen pixels per reference pixel on a `width` x `height` screen.
    float ScaleFactor(float width, float height) const;
    /// True when no Canvas sits above this one (it draws itself).
    bool IsRootCanvas() const;
    /// The screen rectangle this root canvas lays out in: the `width` x `height` screen between
    /// the hub's bottom and top insets, or all of it when it ignores insets. The scale factor stays that of
    /// the whole screen, so a banner coming and going moves the layout but never resizes it.
    Rect LayoutRect(int width, int height) const;

    void BuildUi(int width, int height, UiDrawList& out) override;
    int UiOrder() const override { return sortingOrder; }
    /// The topmost raycast-target graphic under `p` (screen pixels) on a `width` x `height` screen.
    Graphic* Raycast(Vec2 p, int width, int height);

    void OnEnable() override;
    void OnDisable() override;
};

class CanvasGroup : public Component, public Fadeable {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    static void Describe(Fields<CanvasGroup>& f);
    float GetAlpha() const override { return alpha; }
    void SetAlpha(float a) override { alpha = a; }
};

/// Product of the enabled CanvasGroup alphas from `obj` up to the root.
float GroupAlphaOf(const SceneObject& obj);
/// False when an enabled CanvasGroup at or above `obj` is not interactable.
bool GroupsInteractable(const SceneObject& obj);

/// Screen rectangle of any UI object (RectTransform or not) and its screen pixels per reference
/// pixel, for a `width` x `height` screen.
Rect UiRectOf(const Transform& t, int width, int height, Vec2* scaleOut = nullptr);

class TextLabel;

class UiHub {
public:
    explicit UiHub(App& app);
    ~UiHub();
    UiHub(const UiHub&) = delete;
    UiHub& operator=(const UiHub&) = delete;

    /// The App's hub (created on first use).
    static UiHub& Of(App& app);

    /// How canvases and labels reach the renderer. Setting hooks replays the sources that already
    /// exist; the app wires these to Renderer::AddUiSource / RemoveUiSource and the world-quad
    /// equivalents.
    struct RendererHooks {
        std::function<void(UiSource*)> addUi, removeUi;
        std::function<void(WorldQuadSource*)> addWorld, removeWorld;
    };
    void SetRendererHooks(RendererHooks hooks);

    /// Put the UI raycaster (order 0) and the UI locator into the App's Input system, once.
    /// Canvases call this when enabled; call it after adding Input if canvases came first.
    void ConnectInput();

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    /// Called for every press that invokes a button's onClick, before it (the game's click sound).
    std::function<void(const Button&)> onButtonClick;
    /// Screen pixels at the bottom that something drawn over the UI keeps for itself (a banner),
    /// asked of its owner for the current screen size at every layout, so it follows resizes
    /// and the owner's own showing and hiding.
    using InsetFn = std::function<float(int width, int height)>;
    /// Set or replace the bottom inset of `owner`; root canvases lay out above the tallest one.
    void SetBottomInset(std::string owner, InsetFn pixels);
    void ClearBottomInset(std::string_view owner);
    /// The tallest bottom inset for a `width` x `height` screen, in [0, height]; an owner's
    /// answer that is not a finite number counts as 0.
    float BottomInset(int width, int height) const;
    /// Screen pixels at the top that the display itself covers (a notch or camera cut-out); root
    /// canvases lay out below it unless they ignore insets. The phone reports it; on the desktop
    /// the display.topInset setting simulates one.
    void SetTopInset(float pixels) { topInset_ = pixels; }
    /// The top inset for a `width` x `height` screen: at most a quarter of the height, 0 when not
    /// a finite positive number.
    float TopInset(int width, int height) const;

    void AddLabel(WorldQuadSource* l);
    void RemoveLabel(WorldQuadSource* l);
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    /// The topmost UI raycast target under `p` over every root canvas (highest sortingOrder first,
    /// then the later canvas, then the last-drawn graphic), or nullptr.
    SceneObject* Raycast(Vec2 p);
    /// Every root canvas into `out` in draw order (what the renderer would draw; tests use it).
    void BuildAll(int width, int height, UiDrawList& out);

private:
    class Raycaster;
    App& app_;
    std::vector<Canvas*> canvases_;
    std::vector<WorldQuadSource*> labels_;
    RendererHooks hooks_;
    std::unique_ptr<Raycaster> raycaster_;
    bool inputConnected_ = false;
    std::vector<std::pair<std::string, InsetFn>> bottomInsets_;
    mutable bool askingInsets_ = false;  // an owner that lays out its own UI to answer
    float topInset_ = 0;
};

}  // namespace eng
