/*
 * Works out where a UI rectangle lies in screen pixels from its anchors, pivot, offsets and
 * inherited local pose. LayoutIn does the arithmetic for one level, given the parent's rectangle
 * and scale, while GetWorldRect hands the object and a screen size to UiRectOf. Only
 * anchoredPosition and sizeDelta are stored; the corner offsets are derived from them, and each
 * offset setter rewrites both.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace eng {

float CanvasScaleFactor(float w, float h) {
    if (w <= 0 || h <= 0) return 1;
    // 1080x1920 gives 1; doubling only the width gives the root of 2, about 1.41.
    return std::sqrt((w / kUiReferenceSize.x) * (h / kUiReferenceSize.y));
}

void RectTransform::Describe(Fields<RectTransform>& f) {
    f("position", &RectTransform::localPosition)("euler", &RectTransform::localRotation)(
        "scale", &RectTransform::localScale);
    f("anchorMin", &RectTransform::anchorMin)("anchorMax", &RectTransform::anchorMax)(
        "pivot", &RectTransform::pivot)("anchoredPosition", &RectTransform::anchoredPosition)(
        "sizeDelta", &RectTransform::sizeDelta);
}

// With parent size P (reference pixels) the rect spans, along each axis:
//   left  = anchorMin*P + anchoredPosition - pivot*size ... expressed through sizeDelta:
//   size  = (anchorMax - anchorMin)*P + sizeDelta
// so offsetMin = anchoredPosition - pivot*sizeDelta, offsetMax = anchoredPosition + (1-pivot)*sizeDelta.
Vec2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - pivot.x * sizeDelta.x, anchoredPosition.y - pivot.y * sizeDelta.y};
}
Vec2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + (1 - pivot.x) * sizeDelta.x,
            anchoredPosition.y + (1 - pivot.y) * sizeDelta.y};
}
void RectTransform::SetOffsetMin(Vec2 v) {
    // Read the opposite corner first, since it depends on the fields about to change. With pivot
    // 0.5, size 100 and position 0, a new minimum of -30 gives size 80 and position 10, and the
    // maximum stays at 50.
    Vec2 mx = offsetMax();
    sizeDelta = mx - v;
    anchoredPosition = {v.x + pivot.x * sizeDelta.x, v.y + pivot.y * sizeDelta.y};
}
void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 mn = offsetMin();
    sizeDelta = v - mn;
    anchoredPosition = {mn.x + pivot.x * sizeDelta.x, mn.y + pivot.y * sizeDelta.y};
}
void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Rect RectTransform::LayoutIn(const Rect& p, Vec2 scale) const {
    // Anchor box in screen pixels, then the size and offset in reference pixels times scale.
    float ax0 = p.x + anchorMin.x * p.width, ax1 = p.x + anchorMax.x * p.width;
    float ay0 = p.y + anchorMin.y * p.height, ay1 = p.y + anchorMax.y * p.height;
    float w = (ax1 - ax0) + sizeDelta.x * scale.x;
    float h = (ay1 - ay0) + sizeDelta.y * scale.y;
    // The pivot is placed using the unscaled anchor box. A parent 1000 wide, stretched anchors,
    // sizeDelta -200 and pivot 0.5 at scale 1 give width 800, pivot at 500 and left edge at 100.
    float pivotX = ax0 + (ax1 - ax0) * pivot.x + (anchoredPosition.x + localPosition.x) * scale.x;
    float pivotY = ay0 + (ay1 - ay0) * pivot.y + (anchoredPosition.y + localPosition.y) * scale.y;
    // Scaling after the pivot is fixed makes the rectangle grow or shrink around that point.
    w *= localScale.x;
    h *= localScale.y;
    return {pivotX - pivot.x * w, pivotY - pivot.y * h, w, h};
}

Rect RectTransform::GetWorldRect() const {
    const Screen& s = app().Service<Screen>();
    return GetWorldRect(s.width, s.height);
}

Rect RectTransform::GetWorldRect(int width, int height) const {
    return UiRectOf(*this, width, height);
}

Canvas* RectTransform::canvas() const {
    return object().GetComponentInParent<Canvas>();
}

}  // namespace eng
