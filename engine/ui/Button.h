#pragma once
// Button: takes the pointer (WantsPointer), tints its target graphic while pressed (colour
// multiply, the graphic's own colour is untouched), and invokes onClick when the press is released
// over it, provided it is interactable, enabled, and every CanvasGroup above it is interactable.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Button : public Component {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  ///< none: the first Graphic on this object
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Event onClick;

    static void Describe(Fields<Button>& f);

    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    Graphic* Target() const;

    bool WantsPointer() const override { return true; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
    void LateUpdate() override { ApplyTint(); }
    void OnDisable() override;

private:
    void ApplyTint();
    bool pressed_ = false;
};

}  // namespace eng
