/*
 * Collects the level's belt ends once at the start, then works out each frame which of them claims
 * this buckle and sets the ring's colour and size to match. Ends added to the level after Start
 * are not considered.
 */
#include "game/levels/BuckleLook.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

BuckleState BuckleLook::StateOf(const Buckle& b, const std::vector<const BeltEnd*>& ends) {
    // The first end in the list that holds this buckle decides the state.
    for (const BeltEnd* e : ends)
        if (e && e->connectedBuckle == &b) return e->isConnected ? BuckleState::taken : BuckleState::reserved;
    return b.isFull ? BuckleState::reserved : BuckleState::free;
}

void BuckleLook::Start() {
    // Every end of the level can claim this buckle; the level is the root of the tree.
    eng::Transform* root = &transform();
    while (root->parent()) root = root->parent();
    std::vector<BeltEnd*> found;
    root->object().GetComponentsInChildren<BeltEnd>(found, true);
    for (BeltEnd* e : found) ends_.emplace_back(e);
    // Sets the state and the ring at once, without waiting for the first regular LateUpdate.
    LateUpdate();
}

void BuckleLook::LateUpdate() {
    Buckle* b = GetComponent<Buckle>();
    if (!b) return;
    std::vector<const BeltEnd*> ends;
    ends.reserve(ends_.size());
    for (auto& e : ends_)
        if (e) ends.push_back(e.get());
    state_ = StateOf(*b, ends);
    if (!ring) return;
    float t = static_cast<float>(app().time.time);
    float scale = takenScale;
    eng::Color c = takenColor;
    if (state_ == BuckleState::free) {
        // With the defaults a free ring swings between 0.92 and 1.08 about every 2.1 seconds; a
        // reserved one moves between about 1.49 and 1.61, four times as fast.
        scale = freeScale * (1 + breath * std::sin(t * 3.0f));
        c = freeColor;
    } else if (state_ == BuckleState::reserved) {
        // A quick throb says "let go now".
        scale = reservedScale * (1 + 0.5f * breath * std::sin(t * 12.0f));
        c = reservedColor;
    }
    ring->material.color = c;
    ring->transform().localScale = {scale, 1, scale};
}
