/*
 * Gives a store item its locked, owned and selected looks and applies a pressed rope or reel to
 * the belts on screen. ShowOwned sets the owned look at once; Unlocked adds a spin, which the
 * tween drives as a rotation and LateUpdate turns into a changing width while spinning_ is set.
 * The selection mark is read from DataManager in each LateUpdate, so a choice made elsewhere shows
 * up without a call to this button.
 */
#include "game/ui/StoreButton.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/ui/Button.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/levels/Belt.h"

void StoreButton::RestyleLevel(StoreObject::ObjectType type, int index) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->currentLevel) return;
    for (Belt* belt : gm->currentLevel->Belts()) {
        if (!belt) continue;
        if (type == StoreObject::ObjectType::rope && belt->object().activeInHierarchy())
            belt->ChangeRope(index);
        else if (type == StoreObject::ObjectType::reel)
            belt->ChangeReels(index);
    }
}

void StoreButton::SetInteractable(bool on) {
    if (auto* b = GetComponent<eng::Button>()) b->interactable = on;
}

bool StoreButton::IsInteractable() const {
    auto* b = GetComponent<eng::Button>();
    return b && b->interactable;
}

void StoreButton::ShowOwned(const eng::Asset<eng::Sprite>& picture) {
    if (image) {
        image->object().SetActive(true);
        if (picture) image->sprite = picture;
    }
    SetInteractable(true);
    if (padlock) padlock->SetActive(false);
}

void StoreButton::Unlocked(const eng::Asset<eng::Sprite>& picture) {
    ShowOwned(picture);
    if (!image) return;
    eng::Transform& t = image->transform();
    app().tweens.KillTarget(t);
    t.localRotation = eng::Quat{};
    spinning_ = true;
    eng::Ref<StoreButton> self(this);
    // Each loop adds another 180 degrees: 4 loops of 0.25 s make 720 degrees in 1 s, ending face
    // on.
    app()
        .tweens.LocalRotate(t, {0, 180, 0}, kHalfTurnSeconds)
        .SetEase(eng::Ease::Linear)
        .SetLoops(kHalfTurns, eng::LoopType::Incremental)
        .OnComplete([self] {
            // The button can be destroyed before the spin ends, so the callback holds a Ref and
            // tests it.
            if (!self) return;
            self->spinning_ = false;
            if (self->image) {
                self->image->transform().localRotation = eng::Quat{};
                self->image->transform().localScale.x = 1;
            }
        });
}

void StoreButton::LateUpdate() {
    if (selectedMark) {
        DataManager* dm = DataManager::Instance();
        bool current =
            dm && ((objectType == StoreObject::ObjectType::rope && dm->GetCurrentRope() == index) ||
                   (objectType == StoreObject::ObjectType::reel && dm->GetCurrentReel() == index));
        if (selectedMark->activeSelf() != current) selectedMark->SetActive(current);
    }
    // The canvas lays out without rotation: show the turn about the vertical axis as the picture's
    // width narrowing and widening again.
    if (!spinning_ || !image) return;
    eng::Transform& t = image->transform();
    // The x part of the turned right vector is the cosine of the angle: at 60 degrees the width is
    // 0.5, at 90 it is held at 0.04 instead of vanishing. The absolute value keeps the picture
    // from being mirrored on its far side.
    float c = (t.localRotation * eng::Vec3::Right()).x;
    t.localScale.x = std::max(0.04f, std::fabs(c));
}

void StoreButton::OnStoreButtonPressed() {
    DataManager* dm = DataManager::Instance();
    if (objectType == StoreObject::ObjectType::reel) {
        RestyleLevel(objectType, index);
        if (dm) dm->SetCurrentReel(index);
    } else if (objectType == StoreObject::ObjectType::rope) {
        RestyleLevel(objectType, index);
        if (dm) dm->SetCurrentRope(index);
    }
    if (flashObject) {
        // Switching it off first makes the object enable again even if it is still active, which
        // restarts a flash that is under way.
        flashObject->SetActive(false);
        flashObject->SetActive(true);
    }
}
