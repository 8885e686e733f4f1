#pragma once
// StoreButton: one item of the store. Built locked (padlock shown, picture hidden, not
// interactable); Unlocked switches it to the owned look with a spin. Pressing an owned rope or reel
// selects it and re-skins the level on screen; every press replays the flash.

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "game/ui/StoreObject.h"

class StoreButton final : public eng::Component {
public:
    eng::Ref<eng::Image> image;
    eng::Ref<eng::SceneObject> flashObject;
    eng::Ref<eng::SceneObject> padlock;
    int index = 0;
    StoreObject::ObjectType objectType = StoreObject::ObjectType::rope;
    /// Optional: a mark shown while this item is the player's current rope or reel.
    eng::Ref<eng::SceneObject> selectedMark;

    /// Seconds of one half turn of the unlock spin, and how many half turns it makes.
    static constexpr float kHalfTurnSeconds = 0.25f;
    static constexpr int kHalfTurns = 4;

    static void Describe(eng::Fields<StoreButton>& f) {
        f("image", &StoreButton::image)("flashObject", &StoreButton::flashObject)(
            "padlock", &StoreButton::padlock)("index", &StoreButton::index)(
            "objectType", &StoreButton::objectType)("selectedMark", &StoreButton::selectedMark);
        f.Method("OnStoreButtonPressed", &StoreButton::OnStoreButtonPressed);
    }

    /// The owned look for `picture` (an unset picture keeps the current one), with two turns in 1 s.
    void Unlocked(const eng::Asset<eng::Sprite>& picture);
    /// The owned look at once, without the spin (building the store).
    void ShowOwned(const eng::Asset<eng::Sprite>& picture);
    void OnStoreButtonPressed();
    /// Whether the button takes presses (owned, or premium).
    bool IsInteractable() const;
    void LateUpdate() override;

    /// Re-skin the level on screen: a rope on its belts that are active in the scene, a reel on
    /// every belt. Nothing without a level.
    static void RestyleLevel(StoreObject::ObjectType type, int index);

private:
    void SetInteractable(bool on);
    bool spinning_ = false;
};
