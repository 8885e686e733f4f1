/*
 * Records the authored scale once in Awake, before OnEnable shrinks the object, so enabling it
 * again mid-tween still grows it to full size.
 */
#include "game/ui/PopIn.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tweens.h"

void PopIn::Awake() {
    rest_ = transform().localScale;
}

void PopIn::OnEnable() {
    eng::Transform& t = transform();
    app().tweens.KillTarget(t);
    t.localScale = rest_ * fromScale;
    app()
        .tweens.Scale(t, rest_, seconds)
        .SetEase(eng::Ease::OutBack)
        .SetDelay(delay)
        .SetUpdate(true)
        .SetLink(t);
}
