#pragma once
// Screen-pixel placement of UI objects, for components that follow the pointer (the joystick, the
// cursor overlay): where an object's pivot is on the screen, and moving it there by shifting its
// local position (which the layout adds to its anchored position).
#include "engine/core/App.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace ui_place {

/// Screen pixels per reference pixel at `t` (1 when it is not under a canvas).
inline float ScaleAt(const eng::Transform& t, eng::App& app) {
    const eng::Screen& s = app.Service<eng::Screen>();
    // A local offset is laid out at the parent's scale (the object's own scale only resizes it).
    eng::Vec2 scale{eng::CanvasScaleFactor(static_cast<float>(s.width), static_cast<float>(s.height)), 0};
    if (t.parent()) eng::UiRectOf(*t.parent(), s.width, s.height, &scale);
    return scale.x > 0 ? scale.x : 1.0f;
}

/// The object's pivot on the screen (pixels, origin bottom-left).
inline eng::Vec2 ScreenPosition(const eng::Transform& t, eng::App& app) {
    const eng::Screen& s = app.Service<eng::Screen>();
    eng::Rect r = eng::UiRectOf(t, s.width, s.height);
    eng::Vec2 pivot{0.5f, 0.5f};
    if (auto* rt = dynamic_cast<const eng::RectTransform*>(&t)) pivot = rt->pivot;
    return {r.x + r.width * pivot.x, r.y + r.height * pivot.y};
}

/// Move the object so its pivot lands on `screenPoint`.
inline void SetScreenPosition(eng::Transform& t, eng::App& app, eng::Vec2 screenPoint) {
    eng::Vec2 now = ScreenPosition(t, app);
    float k = ScaleAt(t, app);
    t.localPosition.x += (screenPoint.x - now.x) / k;
    t.localPosition.y += (screenPoint.y - now.y) / k;
}

}  // namespace ui_place
