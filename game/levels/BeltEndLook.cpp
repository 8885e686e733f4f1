/*
 * Reads the connection and hold state of the BeltEnd beside it once a frame and passes it on to
 * three drawings: the lap strap, the via points of the belt's ropes, and the halo. The lap and the
 * route act on a change of state, while the halo's colour and size are written again each frame it
 * shows. The BeltEnd itself is not changed.
 */
#include "game/levels/BeltEndLook.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameManager.h"
#include "game/levels/Belt.h"
#include "game/levels/BeltEnd.h"
#include "game/levels/BeltStrap.h"

void BeltEndLook::ShowLap(bool on) {
    if (!lap) return;
    eng::SceneObject& o = lap->object();
    // The look is copied at the moment the lap is switched on; while it stays on, later calls
    // return here.
    if (o.activeSelf() == on) return;
    if (on)
        // Dressed like the rope shown now, so a skin bought in the store shows on the lap too.
        if (Belt* belt = GetComponentInParent<Belt>())
            for (auto& r : belt->ropes)
                if (r && r->activeSelf())
                    if (const BeltStrap* shown = r->GetComponent<BeltStrap>()) {
                        lap->mesh = shown->mesh;
                        lap->width = shown->width;
                        lap->thickness = shown->thickness;
                        lap->lanes = shown->lanes;
                        lap->colors = shown->colors;
                        lap->lit = shown->lit;
                        lap->twist = shown->twist;
                        o.transform().localScale = r->transform().localScale;
                        break;
                    }
    // BeltStrap::OnEnable builds its mesh from the fields copied above, so activation comes last.
    o.SetActive(on);
}

void BeltEndLook::Route(bool on) {
    // An empty route returns before routed_ or any strap's via list is touched.
    if (on == routed_ || route.empty()) return;
    routed_ = on;
    // Every variant, so a skin changed while fastened is routed too.
    if (Belt* belt = GetComponentInParent<Belt>())
        for (auto& r : belt->ropes)
            if (r)
                if (BeltStrap* s = r->GetComponent<BeltStrap>()) {
                    if (on)
                        s->via = route;
                    else
                        s->via.clear();
                }
}

void BeltEndLook::LateUpdate() {
    const BeltEnd* end = GetComponent<BeltEnd>();
    if (!end) return;
    ShowLap(end->isConnected);
    Route(end->isConnected);
    if (!halo) return;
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
        // With the default pulse of 0.18 and speed of 4, the scale swings between 0.82 and 1.18
        // about every 1.6 seconds.
        s = 1 + pulse * std::sin(static_cast<float>(app().time.time) * pulseSpeed);
    }
    h.transform().localScale = {s, 1, s};
}
