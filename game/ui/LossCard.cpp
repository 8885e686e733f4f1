/*
 * Switches one card between two layouts as the loss look is enabled and disabled. Awake has to
 * copy the authored layout before OnEnable overwrites it, because OnDisable restores from that
 * copy.
 */
#include "game/ui/LossCard.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "game/levels/Ragdoll.h"
#include "game/levels/ThrownMarker.h"

void LossCard::Awake() {
    // First shown after the first loss: the card still stands where it was authored.
    if (!card) return;
    wonPosition_ = card->anchoredPosition;
    wonSize_ = card->sizeDelta;
    // Until this is set, OnEnable and OnDisable leave the card's layout alone.
    remembered_ = true;
}

std::string LossCard::ReasonFor(const eng::SceneObject* lost) const {
    if (!lost) return "";
    // The search goes up the parents, so a marked limb counts as its rider.
    return lost->GetComponentInParent<Ragdoll>() ? riderLine : cargoLine;
}

void LossCard::OnEnable() {
    if (card && remembered_) {
        card->anchoredPosition = lossPosition;
        card->sizeDelta = lossSize;
    }
    if (reason) {
        const ThrownMarker* marker = app().FindFirstObjectOfType<ThrownMarker>();
        reason->text = ReasonFor(marker ? &marker->object() : nullptr);
    }
}

void LossCard::OnDisable() {
    if (!card || !remembered_) return;
    card->anchoredPosition = wonPosition_;
    card->sizeDelta = wonSize_;
}
