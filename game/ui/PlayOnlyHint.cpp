#include "game/ui/PlayOnlyHint.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameManager.h"
#include "game/levels/BeltEnd.h"
#include "game/levels/Level.h"

void PlayOnlyHint::Awake() {
    group_ = object().GetComponent<eng::CanvasGroup>();
    if (!group_) group_ = &object().AddComponent<eng::CanvasGroup>();
}

void PlayOnlyHint::Watch(Level* level) {
    level_ = level;
    ends_.clear();
    fastened_ = false;
    if (!level) return;
    std::vector<BeltEnd*> found;
    level->object().GetComponentsInChildren<BeltEnd>(found, true);
    for (BeltEnd* e : found) ends_.emplace_back(e);
}

void PlayOnlyHint::Update() {
    if (!group_) return;
    // Without a game manager (a scene under test, a sample) there is no drive to stay out of.
    GameManager* gm = GameManager::Instance();
    if (hideOnceFastened && gm) {
        Level* now = gm->currentLevel.get();
        if (level_.get() != now) Watch(now);
        for (auto& e : ends_)
            if (e && e->isConnected) fastened_ = true;
    }
    float target = !gm || (gm->gameState == GameState::play && !fastened_) ? 1.0f : 0.0f;
    // Real time: the store and ads freeze game time, and the hint must still come back after them.
    float step = fadeSeconds > 0 ? app().time.unscaledDeltaTime / fadeSeconds : 1.0f;
    float& a = group_->alpha;
    a = a < target ? std::min(target, a + step) : std::max(target, a - step);
}

void PlayOnlyButton::Awake() {
    group_ = object().GetComponent<eng::CanvasGroup>();
    if (!group_) group_ = &object().AddComponent<eng::CanvasGroup>();
}

bool PlayOnlyButton::live() const {
    GameManager* gm = GameManager::Instance();
    return !gm || gm->gameState == GameState::play;
}

void PlayOnlyButton::LateUpdate() {
    if (!group_) return;
    const bool on = live();
    group_->alpha = on ? 1.0f : dimmedAlpha;
    group_->interactable = on;
}
