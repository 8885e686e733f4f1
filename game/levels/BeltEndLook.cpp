#include "game/levels/BeltEndLook.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameManager.h"
#include "game/levels/BeltEnd.h"

void BeltEndLook::LateUpdate() {
    const BeltEnd* end = GetComponent<BeltEnd>();
    if (!end || !halo) return;
    eng::SceneObject& h = halo->object();
    // Ends freeze once the car drives off; a halo calling for a grab would then mislead.
    GameManager* gm = GameManager::Instance();
    bool show = !end->isConnected && (!gm || gm->gameState == GameState::play);
    if (h.activeSelf() != show) h.SetActive(show);
    if (!show) return;
    float s = 1;
    if (end->isHeld) {
        halo->material.color = end->connectedBuckle ? snapColor : waitingColor;
        s = end->connectedBuckle ? 1 + pulse : 1;
    } else {
        halo->material.color = waitingColor;
        s = 1 + pulse * std::sin(static_cast<float>(app().time.time) * pulseSpeed);
    }
    h.transform().localScale = {s, 1, s};
}
