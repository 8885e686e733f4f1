/*
 * Lays out, draws and hit-tests screen-space UI trees, and keeps the app-wide registry that links
 * them to the renderer and to pointer input. Drawing and hit-testing share one depth-first walk
 * that hands over each object's rectangle, scale and accumulated group state, so both work from
 * the same layout. The free helper functions answer the same questions for a single object by
 * climbing its parents instead. Canvases join the hub in OnEnable and leave in OnDisable; because
 * the hub replays its lists when renderer hooks arrive, canvases and renderer may come up in
 * either order.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/render/Screen.h"
#include "engine/ui/Graphic.h"

namespace eng {

namespace {

// What an object inherits from its ancestors. Each visit works on its own copy, so a group changes
// its subtree but not its siblings.
struct WalkState {
    Rect rect;
    Vec2 scale;
    float alpha = 1;
    bool interactable = true;
    bool blocks = true;
};

// Depth-first in hierarchy order: parents before children, siblings by index.
template <class Fn>
void Visit(Transform& t, const WalkState& parent, bool isRoot, Fn& fn) {
    SceneObject& obj = t.object();
    // Returning here prunes the whole subtree, since the children are only reached through their
    // parent.
    if (!obj.activeInHierarchy() || obj.IsDestroyRequested()) return;
    WalkState s = parent;
    // The root canvas keeps the rectangle and scale its caller put in the state; its own
    // RectTransform is not applied. An object without a RectTransform passes its parent's values
    // on unchanged.
    if (!isRoot)
        if (auto* rt = dynamic_cast<RectTransform*>(&t)) {
            s.rect = rt->LayoutIn(parent.rect, parent.scale);
            s.scale = {parent.scale.x * rt->localScale.x, parent.scale.y * rt->localScale.y};
        }
    for (CanvasGroup* g : obj.GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        // Clamped per group, so an alpha above 1 cannot brighten what an outer group faded: 0.5
        // inside 0.5 gives 0.25.
        s.alpha *= Clamp01(g->alpha);
        s.interactable = s.interactable && g->interactable;
        s.blocks = s.blocks && g->blocksRaycasts;
    }
    // Called before the children: a child is painted over its parent, and a later hit can replace
    // an earlier one.
    fn(obj, s);
    // Copy: a handler may not change the tree, but be safe against re-entrant edits.
    std::vector<Transform*> kids = t.children();
    for (Transform* c : kids) Visit(*c, s, false, fn);
}

}  // namespace

// ---------------------------------------------------------------- helpers

float GroupAlphaOf(const SceneObject& obj) {
    float a = 1;
    // Starts at the object itself, so its own groups count too.
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        for (CanvasGroup* g : t->object().GetComponents<CanvasGroup>())
            if (g->enabled()) a *= Clamp01(g->alpha);
    return a;
}

bool GroupsInteractable(const SceneObject& obj) {
    // One blocking group settles the answer, because no group further up can turn the flag back
    // on.
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        for (CanvasGroup* g : t->object().GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

// Recurses up to the nearest root canvas, or to the top of the tree, then applies each
// RectTransform on the way back down. The steps must match those in Visit, or the rectangle
// reported here drifts from the one drawn. Unlike Visit it does not check whether objects are
// active.
Rect UiRectOf(const Transform& t, int width, int height, Vec2* scaleOut) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Rect rect;
    Vec2 scale;
    Canvas* own = t.object().GetComponent<Canvas>();
    if (own && own->IsRootCanvas()) {
        float f = own->ScaleFactor(w, h);
        rect = own->LayoutRect(width, height);
        scale = {f, f};
    } else {
        Vec2 ps;
        Rect pr;
        if (t.parent()) {
            pr = UiRectOf(*t.parent(), width, height, &ps);
        } else {
            // With no canvas anywhere above, the whole screen at the default scale factor stands
            // in, without insets.
            float f = CanvasScaleFactor(w, h);
            pr = {0, 0, w, h};
            ps = {f, f};
        }
        if (auto* rt = dynamic_cast<const RectTransform*>(&t)) {
            rect = rt->LayoutIn(pr, ps);
            scale = {ps.x * rt->localScale.x, ps.y * rt->localScale.y};
        } else {
            rect = pr;
            scale = ps;
        }
    }
    if (scaleOut) *scaleOut = scale;
    return rect;
}

// ---------------------------------------------------------------- canvas

void Canvas::Describe(Fields<Canvas>& f) {
    f("sortingOrder", &Canvas::sortingOrder)("referenceResolution", &Canvas::referenceResolution)(
        "matchWidthOrHeight", &Canvas::matchWidthOrHeight)("ignoreInsets", &Canvas::ignoreInsets);
}

float Canvas::ScaleFactor(float w, float h) const {
    // Keeps the ratios below positive, as log2 needs; a screen or reference without area scales by
    // 1.
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Interpolate in log space: 0.5 gives sqrt(rw * rh).
    float m = Clamp01(matchWidthOrHeight);
    // At match 0.5, a screen twice the reference width and half its height gives lw = 1 and lh =
    // -1, which blend to 0 and so to a factor of 1.
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(Lerp(lw, lh, m));
}

// Only enabled canvases above count, so disabling an outer canvas makes a nested one a root.
bool Canvas::IsRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        for (Canvas* c : t->object().GetComponents<Canvas>())
            if (c->enabled()) return false;
    return true;
}

Rect Canvas::LayoutRect(int width, int height) const {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (ignoreInsets) return {0, 0, w, h};
    const UiHub& hub = UiHub::Of(app());
    float bottom = hub.BottomInset(width, height), top = hub.TopInset(width, height);
    // With y growing upwards, a 1000 pixel high screen with insets of 100 below and 50 above gives
    // y = 100 and height 850. The two insets are capped separately and can add up to more than the
    // screen, hence the floor at 0.
    return {0, bottom, w, std::max(0.0f, h - bottom - top)};
}

void Canvas::BuildUi(int width, int height, UiDrawList& out) {
    // A nested canvas stops here because the walk of the outer one already draws it.
    if (!isActiveAndEnabled() || !IsRootCanvas()) return;
    WalkState root;
    float f = ScaleFactor(static_cast<float>(width), static_cast<float>(height));
    root.rect = LayoutRect(width, height);
    root.scale = {f, f};
    const float layoutTop = root.rect.y + root.rect.height;
    const float cutOut = ignoreInsets ? 0 : UiHub::Of(app()).TopInset(width, height);
    // The rectangle `g` is drawn in: its own, or up to the screen's top for a backdrop that
    // covers the cut-out.
    auto paintRect = [&](const Graphic& g, Rect r) {
        // The half pixel absorbs rounding from scaled layout. On a 1000 pixel high screen with a
        // cut-out of 50, a backdrop whose top edge is at 950 grows to 1000.
        if (g.coverCutOut && cutOut > 0 && std::abs(r.y + r.height - layoutTop) < 0.5f) r.height += cutOut;
        return r;
    };
    auto draw = [&](SceneObject& obj, const WalkState& s) {
        // Skips this object's drawing only; the walk goes on, but the children inherit an alpha of
        // 0 and draw nothing either.
        if (s.alpha <= 0) return;
        std::vector<Graphic*> graphics;
        for (Graphic* g : obj.GetComponents<Graphic>())
            if (g->enabled()) graphics.push_back(g);
        if (graphics.empty()) return;
        // All shadows are painted before the first graphic, so none can land on top of a graphic
        // of the same object.
        for (Shadow* sh : obj.GetComponents<Shadow>()) {
            if (!sh->enabled()) continue;
            for (Graphic* g : graphics) {
                UiPaint p;
                p.rect = paintRect(*g, s.rect);
                // The offset is in reference pixels and is scaled like the layout.
                p.rect.x += sh->effectDistance.x * s.scale.x;
                p.rect.y += sh->effectDistance.y * s.scale.y;
                p.scale = s.scale;
                p.color = sh->effectColor;
                // A shadow fades with the graphic that casts it: effect alpha 0.5, graphic alpha
                // 0.5 and no other fading give 0.25.
                p.color.a *= g->color.a * g->tint.a * s.alpha;
                if (p.color.a > 0) g->Populate(out, p);
            }
        }
        for (Graphic* g : graphics) {
            UiPaint p;
            p.rect = paintRect(*g, s.rect);
            p.scale = s.scale;
            p.color = g->color * g->tint;
            p.color.a *= s.alpha;
            if (p.color.a > 0) g->Populate(out, p);
        }
    };
    Visit(transform(), root, true, draw);
}

Graphic* Canvas::Raycast(Vec2 point, int width, int height) {
    if (!isActiveAndEnabled() || !IsRootCanvas()) return nullptr;
    WalkState root;
    float f = ScaleFactor(static_cast<float>(width), static_cast<float>(height));
    root.rect = LayoutRect(width, height);
    root.scale = {f, f};
    Graphic* top = nullptr;  // the last one drawn wins
    auto hit = [&](SceneObject& obj, const WalkState& s) {
        // Alpha plays no part in hit-testing: a fully faded group still catches the pointer until
        // blocksRaycasts is off.
        if (!s.blocks) return;
        for (Graphic* g : obj.GetComponents<Graphic>())
            if (g->enabled() && g->raycastTarget && g->HitTest(point, s.rect)) top = g;
    };
    Visit(transform(), root, true, hit);
    return top;
}

void Canvas::OnEnable() {
    UiHub& hub = UiHub::Of(app());
    hub.AddCanvas(this);
    // Repeated on every enable, because Input may not have existed when an earlier canvas tried.
    hub.ConnectInput();
}

// The hub stores raw pointers, so a canvas has to leave its list before it goes away.
void Canvas::OnDisable() {
    UiHub::Of(app()).RemoveCanvas(this);
}

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
    f("alpha", &CanvasGroup::alpha)("interactable", &CanvasGroup::interactable)("blocksRaycasts",
                                                                                &CanvasGroup::blocksRaycasts);
}

// ---------------------------------------------------------------- hub

class UiHub::Raycaster final : public PointerRaycaster {
public:
    explicit Raycaster(UiHub& hub) : hub_(hub) {}
    int Order() const override { return 0; }
    // Adapts the hub's nullable pointer to the input system's optional; only the object is filled
    // in.
    std::optional<PointerHit> Raycast(Vec2 p) override {
        SceneObject* obj = hub_.Raycast(p);
        if (!obj) return std::nullopt;
        PointerHit h;
        h.object = obj;
        return h;
    }

private:
    UiHub& hub_;
};

UiHub::UiHub(App& app) : app_(app) {}
// Input and the renderer are gone by the time services are torn down; nothing to unhook.
UiHub::~UiHub() = default;

UiHub& UiHub::Of(App& app) {
    if (UiHub* h = app.GetService<UiHub>()) return *h;
    return app.SetService(std::make_shared<UiHub>(app));
}

void UiHub::SetRendererHooks(RendererHooks hooks) {
    hooks_ = std::move(hooks);
    if (hooks_.addUi)
        for (Canvas* c : canvases_) hooks_.addUi(c);
    if (hooks_.addWorld)
        for (WorldQuadSource* l : labels_) hooks_.addWorld(l);
}

void UiHub::ConnectInput() {
    if (inputConnected_) return;
    Input* input = app_.GetSystem<Input>();
    // inputConnected_ is still false here, so a later call can try again.
    if (!input) return;
    inputConnected_ = true;
    raycaster_ = std::make_unique<Raycaster>(*this);
    // Passed as a raw pointer; the hub keeps ownership through raycaster_.
    input->AddRaycaster(raycaster_.get());
    // Scripts tap a UI element at the centre of its rectangle.
    App* app = &app_;
    // Screen is looked up at each call, so the point follows resizes. Inactive objects, and those
    // without a RectTransform or a canvas above, give no location.
    input->AddLocator([app](SceneObject& obj) -> std::optional<Vec2> {
        if (!obj.activeInHierarchy() || !dynamic_cast<RectTransform*>(&obj.transform())) return std::nullopt;
        if (!obj.GetComponentInParent<Canvas>()) return std::nullopt;
        const Screen& s = app->Service<Screen>();
        return UiRectOf(obj.transform(), s.width, s.height).Center();
    });
}

void UiHub::AddCanvas(Canvas* c) {
    // Ignoring duplicates keeps it to one addUi call per registration.
    if (std::find(canvases_.begin(), canvases_.end(), c) != canvases_.end()) return;
    // List order matters: it breaks ties between equal sortingOrder values.
    canvases_.push_back(c);
    if (hooks_.addUi) hooks_.addUi(c);
}

void UiHub::RemoveCanvas(Canvas* c) {
    auto it = std::find(canvases_.begin(), canvases_.end(), c);
    if (it == canvases_.end()) return;
    canvases_.erase(it);
    if (hooks_.removeUi) hooks_.removeUi(c);
}

void UiHub::SetBottomInset(std::string owner, InsetFn pixels) {
    for (auto& [name, fn] : bottomInsets_)
        if (name == owner) {
            fn = std::move(pixels);
            return;
        }
    bottomInsets_.emplace_back(std::move(owner), std::move(pixels));
}

void UiHub::ClearBottomInset(std::string_view owner) {
    std::erase_if(bottomInsets_, [&](const auto& p) { return p.first == owner; });
}

float UiHub::BottomInset(int width, int height) const {
    // An owner may measure its own UI to answer; that layout must not ask again.
    if (askingInsets_ || height <= 0) return 0;
    // Resets the flag on every way out of the function, including an exception thrown by an
    // owner's callback.
    struct Asking {
        bool& flag;
        explicit Asking(bool& f) : flag(f) { flag = true; }
        ~Asking() { flag = false; }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;
    } asking(askingInsets_);
    float tallest = 0;
    for (const auto& [name, fn] : bottomInsets_) {
        float v = fn ? fn(width, height) : 0;
        // Insets overlap instead of stacking: 60 and 100 give 100, not 160. Starting from 0 also
        // drops negative answers.
        if (std::isfinite(v)) tallest = std::max(tallest, v);
    }
    return std::min(tallest, static_cast<float>(height));
}

float UiHub::TopInset(int, int height) const {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(topInset_ > 0) || !std::isfinite(topInset_) || height <= 0) return 0;
    // A reported 400 on a 1000 pixel high screen becomes 250.
    return std::min(topInset_, static_cast<float>(height) / 4);
}

void UiHub::AddLabel(WorldQuadSource* l) {
    if (std::find(labels_.begin(), labels_.end(), l) != labels_.end()) return;
    labels_.push_back(l);
    if (hooks_.addWorld) hooks_.addWorld(l);
}

void UiHub::RemoveLabel(WorldQuadSource* l) {
    auto it = std::find(labels_.begin(), labels_.end(), l);
    if (it == labels_.end()) return;
    labels_.erase(it);
    if (hooks_.removeWorld) hooks_.removeWorld(l);
}

SceneObject* UiHub::Raycast(Vec2 p) {
    std::vector<Canvas*> order = canvases_;
    // Makes the order the exact opposite of BuildAll's. For A(0), B(1), C(0) drawing goes A, C, B;
    // here the reversed C, B, A sorts to B, C, A, so the canvas drawn last is asked first.
    std::reverse(order.begin(), order.end());  // later canvases first among equals
    std::stable_sort(order.begin(), order.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    const Screen& s = app_.Service<Screen>();
    for (Canvas* c : order)
        if (Graphic* g = c->Raycast(p, s.width, s.height)) return &g->object();
    return nullptr;
}

void UiHub::BuildAll(int width, int height, UiDrawList& out) {
    // Sorts a copy, as canvases_ must keep its registration order for later ties.
    std::vector<Canvas*> order = canvases_;
    std::stable_sort(order.begin(), order.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : order) c->BuildUi(width, height, out);
}

}  // namespace eng
