#pragma once
// RectTransform: the Transform of a UI object; a rectangle laid out inside its parent's rectangle.
//
// Units: anchoredPosition, sizeDelta and offsets are in reference pixels of the 1080x1920 canvas;
// the canvas turns them into screen pixels with one scale factor (see CanvasScaleFactor). Anchors
// and pivot are fractions of the parent rectangle and of this one.
// The inherited Transform pose also counts: localPosition x/y is added to anchoredPosition (so
// LocalMove tweens and animation clips move UI elements), localScale x/y scales the rectangle and
// everything under it about the pivot. Rotation is not applied to UI layout.

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace eng {

class Canvas;

/// Reference canvas size the UI is authored for.
inline constexpr Vec2 kUiReferenceSize{1080, 1920};

/// Screen pixels per reference pixel: the geometric mean of the width and height ratios
/// (matching width and height with weight 0.5 each), so a wider or taller phone neither crops
/// nor balloons the layout.
float CanvasScaleFactor(float screenWidth, float screenHeight);

class RectTransform : public Transform {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    static void Describe(Fields<RectTransform>& f);

    /// Lower-left corner offset from the lower-left anchor (reference pixels).
    Vec2 offsetMin() const;
    /// Upper-right corner offset from the upper-right anchor (reference pixels).
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    /// Anchors to the parent's corners with zero offsets (fills the parent).
    void Stretch();

    /// Rectangle in screen pixels (origin bottom-left) for the current screen (the App's Screen).
    Rect GetWorldRect() const;
    /// Rectangle in screen pixels for a screen of `width` x `height`.
    Rect GetWorldRect(int width, int height) const;
    /// Layout inside a given parent rectangle at `scale` screen pixels per reference pixel.
    /// `scale` already includes the ancestors' localScale; this one's localScale is applied here.
    Rect LayoutIn(const Rect& parentRect, Vec2 scale) const;
    /// The canvas this rectangle belongs to (nearest Canvas up the tree), or nullptr.
    Canvas* canvas() const;
};

}  // namespace eng
