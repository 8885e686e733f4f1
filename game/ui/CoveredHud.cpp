#include "game/ui/CoveredHud.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

void CoveredHud::Awake() {
    fade_ = &object().AddComponent<eng::CanvasGroup>();
}

bool CoveredHud::covered() const {
    for (const auto& p : covers) {
        if (!p || &p->object() == &object()) continue;
        const eng::CanvasGroup* g = p->canvasGroup.get();
        if (g && g->object().activeInHierarchy() && g->alpha > 0) return true;
    }
    return false;
}

void CoveredHud::LateUpdate() {
    if (!fade_) return;
    const bool hide = covered();
    // Taps meant for the covering panel must not reach a button fading out beneath it.
    fade_->interactable = !hide;
    fade_->blocksRaycasts = !hide;
    // Real time: the store and the ads stop game time while they are open.
    const float target = hide ? 0.0f : 1.0f;
    const float step = fadeSeconds > 0 ? app().time.unscaledDeltaTime / fadeSeconds : 1.0f;
    float& a = fade_->alpha;
    a = a < target ? std::min(target, a + step) : std::max(target, a - step);
}
