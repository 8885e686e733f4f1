/*
 * Draws a pointer that follows the input position and reacts to presses, and creates that overlay
 * when a setting asks for it. SetCursor turns the chosen type into two sprites, their paths and a
 * pivot; Update then only swaps between the stored pair as the button goes down and up. A press
 * also resets the fade and scale amounts, which CursorHighlight runs down frame by frame. The type
 * last applied is remembered, so pictures are loaded again only when the type differs.
 */
#include "game/ui/CursorCanvas.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/Json.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ScreenPlacement.h"

namespace {

// For types 6 and 7 the ".2" picture is the normal one and the plain picture the pressed one; the
// pivot always comes from the plain picture.
constexpr CursorCanvas::Pictures kPictures[] = {
    {"cursors/hand_outline", "cursors/hand_outline_pressed", "cursors/hand_outline"},
    {"cursors/cursor1", "cursors/cursor1.2", "cursors/cursor1"},
    {"cursors/cursor2", "cursors/cursor2.2", "cursors/cursor2"},
    {"cursors/cursor3", "cursors/cursor3.2", "cursors/cursor3"},
    {"cursors/cursor4", "cursors/cursor4.2", "cursors/cursor4"},
    {"cursors/cursor5", "cursors/cursor5.2", "cursors/cursor5"},
    {"cursors/cursor6.2", "cursors/cursor6", "cursors/cursor6"},
    {"cursors/cursor7.2", "cursors/cursor7", "cursors/cursor7"},
    {"cursors/cursor8", "cursors/cursor8.2", "cursors/cursor8"},
};

// Hot spots of the cursor pictures, in pixels from their bottom-left corner, written beside them
// by the picture tool.
constexpr const char* kPivotFile = "pictures/cursors/pivots.json";

}  // namespace

void CursorCanvas::Describe(eng::Fields<CursorCanvas>& f) {
    f("isHighlightOn", &CursorCanvas::isHighlightOn)("cursorType", &CursorCanvas::cursorType)(
        "cursorSize", &CursorCanvas::cursorSize)("cursorHolder", &CursorCanvas::cursorHolder)(
        "cursorImage", &CursorCanvas::cursorImage)("highlightTransform", &CursorCanvas::highlightTransform)(
        "clickAnimator", &CursorCanvas::clickAnimator);
    f.Method("ChangeCursor", &CursorCanvas::ChangeCursor);
}

const CursorCanvas::Pictures* CursorCanvas::PicturesOf(CursorType type) {
    // The enum value is the row number, so kPictures must keep the order of CursorType; a value of
    // 9 is past its nine rows and gives nullptr.
    const int i = static_cast<int>(type);
    return i >= 0 && i < static_cast<int>(std::size(kPictures)) ? &kPictures[i] : nullptr;
}

void CursorCanvas::Start() {
    if (highlightTransform) {
        highlightTransform->transform().SetParent(&transform(), true);
        highlightImage_ = highlightTransform->GetComponent<eng::Image>();
        if (isHighlightOn) highlightTransform->SetActive(true);
    }
    SetCursor();
}

std::shared_ptr<eng::Sprite> CursorCanvas::Load(const char* picture) {
    return app().assets.Load<eng::Sprite>(std::string("pictures/") + picture + ".png");
}

// Turns a hot spot in pixels into a pivot in fractions of the picture: (32, 96) in a 128 x 128
// picture gives (0.25, 0.75). A missing file, entry or malformed value falls back to the centre.
// The file is read and parsed on each call.
eng::Vec2 CursorCanvas::PivotOf(const char* picture) {
    auto text = app().ReadContent(kPivotFile);
    auto j = text ? eng::ParseJson(*text) : std::nullopt;
    std::string name = picture;
    // Drops the folder, so "cursors/cursor1" is looked up as "cursor1". Without a slash, npos + 1
    // wraps to 0 and the whole name is kept.
    name = name.substr(name.find('/') + 1);
    if (!j || !j->is_object() || !j->contains("pivots") || !(*j)["pivots"].contains(name))
        return {0.5f, 0.5f};
    const eng::Json& p = (*j)["pivots"][name];
    // With no size given, 1 x 1 makes the division below leave the pivots as they are, as
    // fractions.
    const eng::Json size = j->value("size", eng::Json::array({1, 1}));
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() || !size.is_array() ||
        size.size() != 2 || !size[0].is_number() || !size[1].is_number())
        return {0.5f, 0.5f};
    const float w = size[0].get<float>(), h = size[1].get<float>();
    if (w <= 0 || h <= 0) return {0.5f, 0.5f};
    return {std::clamp(p[0].get<float>() / w, 0.0f, 1.0f), std::clamp(p[1].get<float>() / h, 0.0f, 1.0f)};
}

void CursorCanvas::SetCursor() {
    // Recorded before the lookup, so a type outside the table is tried once instead of every
    // frame, and the earlier pictures stay.
    currentCursorType_ = cursorType;
    const Pictures* pics = PicturesOf(cursorType);
    if (!pics) return;
    defaultCursorSprite_ = Load(pics->normal);
    pressedCursorSprite_ = Load(pics->pressed);
    defaultPath_ = pics->normal;
    pressedPath_ = pics->pressed;
    if (!cursorImage) return;
    cursorImage->sprite = eng::Asset<eng::Sprite>(defaultPath_, defaultCursorSprite_);
    if (auto* rt = dynamic_cast<eng::RectTransform*>(&cursorImage->transform()))
        rt->pivot = PivotOf(pics->pivot);
}

void CursorCanvas::Update() {
    eng::Input* input = app().GetSystem<eng::Input>();
    if (!input || !cursorHolder) return;
    const eng::Screen& s = app().Service<eng::Screen>();
    eng::Vec2 p = input->pointerPosition();
    clampedX_ = std::clamp(p.x, 0.0f, static_cast<float>(s.width));
    clampedY_ = std::clamp(p.y, 0.0f, static_cast<float>(s.height));
    eng::Transform& holder = cursorHolder->transform();
    const float z = holder.localPosition.z;
    ui_place::SetScreenPosition(holder, app(), {clampedX_, clampedY_});
    // Put back the depth from before the placement, so that following the pointer changes only the
    // position across the screen.
    holder.localPosition.z = z;
    holder.localScale = {cursorSize, cursorSize, cursorSize};
    if (input->GetPointerDown()) {
        if (clickAnimator) clickAnimator->Play("clicked");
        if (cursorImage) cursorImage->sprite = eng::Asset<eng::Sprite>(pressedPath_, pressedCursorSprite_);
        if (cursorImage) {
            // Read after the holder has moved, so the ring and the click animation land on this
            // frame's pointer. Later frames don't place them again until the next press.
            eng::Vec2 at = ui_place::ScreenPosition(cursorImage->transform(), app());
            if (highlightTransform) ui_place::SetScreenPosition(highlightTransform->transform(), app(), at);
            // An animator on the cursor image's own object is already at that spot.
            if (clickAnimator && &clickAnimator->object() != &cursorImage->object())
                ui_place::SetScreenPosition(clickAnimator->transform(), app(), at);
        }
        alphaAmount_ = 1;
        scaleAmount_ = 1;
    }
    if (input->GetPointerUp() && cursorImage)
        cursorImage->sprite = eng::Asset<eng::Sprite>(defaultPath_, defaultCursorSprite_);
    // Runs after the press handling, so the frame of a press already shows alpha 0.975 and scale
    // 1.01.
    CursorHighlight();
    // Catches a cursorType assigned directly, without a call to ChangeCursor.
    if (cursorType != currentCursorType_) SetCursor();
}

void CursorCanvas::CursorHighlight() {
    if (alphaAmount_ <= 0) return;
    // The steps are per frame, not per second: from 1, the ring takes about 40 frames to vanish,
    // growing to about 1.4 on the way, so a higher frame rate shortens it.
    alphaAmount_ -= 0.025f;
    scaleAmount_ += 0.01f;
    if (highlightImage_) highlightImage_->color = eng::Color{1, 1, 1, std::max(0.0f, alphaAmount_)};
    if (highlightTransform)
        highlightTransform->transform().localScale = {scaleAmount_, scaleAmount_, scaleAmount_};
}

void CursorCanvas::ChangeCursor() {
    if (cursorType != currentCursorType_) SetCursor();
}

void CursorOverlaySwitch::Start() {
    auto* platform = app().GetService<eng::Platform>();
    if (!platform || !platform->settings.GetBool(setting, false)) return;
    if (app().FindFirstObjectOfType<CursorCanvas>(true))
        return;  // one overlay, however often the scene loads
    if (!overlay) {
        app().log.Warning("CursorOverlaySwitch: no cursor overlay template");
        return;
    }
    // Created without a parent and kept across scene loads, which is what lets the search above
    // find it when this component starts again.
    if (eng::SceneObject* o = app().Instantiate(*overlay.get(), nullptr)) app().DontDestroyOnLoad(*o);
}
