/*
 * Turns pointer events into a pressed flag, a tint on the target graphic and a click.
 * Interactability is worked out afresh for each tint and click, so a change between press and
 * release takes effect. Disabling clears the press.
 */
#include "engine/ui/Button.h"

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace eng {

void Button::Describe(Fields<Button>& f) {
    f("interactable", &Button::interactable)("targetGraphic", &Button::targetGraphic)(
        "normalColor", &Button::normalColor)("pressedColor", &Button::pressedColor)(
        "disabledColor", &Button::disabledColor)("onClick", &Button::onClick);
}

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsInteractable(object());
}

Graphic* Button::Target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Button::ApplyTint() {
    Graphic* g = Target();
    if (!g) return;
    if (!IsInteractable())
        g->tint = disabledColor;
    else
        g->tint = pressed_ ? pressedColor : normalColor;
}

void Button::OnPointerDown(const PointerEventData&) {
    // A press on a non-interactable button is not kept, even if it becomes interactable before
    // release.
    pressed_ = IsInteractable();
    ApplyTint();
}

void Button::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    // This listener hears the click before onClick runs.
    if (auto& heard = UiHub::Of(app()).onButtonClick) heard(*this);
    onClick.Invoke();
}

void Button::OnDisable() {
    pressed_ = false;
    if (Graphic* g = Target()) g->tint = normalColor;
}

}  // namespace eng
