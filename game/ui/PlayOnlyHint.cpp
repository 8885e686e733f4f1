#include "game/ui/PlayOnlyHint.h"

#include <algorithm>

#include "engine/core/App.h"
#include "game/core/GameManager.h"

void PlayOnlyHint::Awake() {
    group_ = object().GetComponent<eng::CanvasGroup>();
    if (!group_) group_ = &object().AddComponent<eng::CanvasGroup>();
}

void PlayOnlyHint::Update() {
    if (!group_) return;
    // Without a game manager (a scene under test, a sample) there is no drive to stay out of.
    GameManager* gm = GameManager::Instance();
    float target = !gm || gm->gameState == GameState::play ? 1.0f : 0.0f;
    // Real time: the store and ads freeze game time, and the hint must still come back after them.
    float step = fadeSeconds > 0 ? app().time.unscaledDeltaTime / fadeSeconds : 1.0f;
    float& a = group_->alpha;
    a = a < target ? std::min(target, a + step) : std::max(target, a - step);
}
