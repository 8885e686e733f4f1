#pragma once
// InstantOfferPanel: the offer of closed gifts on every m-th level (m =
// remote_instantoffer_interval). One locked rope or reel is the prize; each gift opens for a
// rewarded ad, and after one to three paid openings (drawn at opening) the prize is won: unlocked,
// selected and put on the belts at once. No thanks leaves at any time.

#include <vector>

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "game/core/UIPanel.h"
#include "game/ui/StoreObject.h"

class InstantOfferPanel : public UIPanel {
public:
    eng::Ref<eng::Image> bestRewardImage;
    std::vector<eng::Ref<eng::SceneObject>> emptyImages;
    std::vector<eng::Ref<eng::SceneObject>> claimButtons;
    std::vector<eng::Ref<eng::SceneObject>> rewardImageBG;
    std::vector<eng::Ref<eng::Image>> giftImages;
    eng::Ref<eng::SceneObject> godRay, sparkles, newItemText;
    eng::Ref<eng::SceneObject> continueButton;
    eng::Ref<eng::SceneObject> noThanksButton;

    static constexpr int kMaxOpeningsToWin = 3;

    static void Describe(eng::Fields<InstantOfferPanel>& f) {
        UIPanel::Describe(f);
        f("bestRewardImage", &InstantOfferPanel::bestRewardImage)(
            "emptyImages", &InstantOfferPanel::emptyImages)("claimButtons", &InstantOfferPanel::claimButtons)(
            "rewardImageBG", &InstantOfferPanel::rewardImageBG)("giftImages", &InstantOfferPanel::giftImages)(
            "godRay", &InstantOfferPanel::godRay)("sparkles", &InstantOfferPanel::sparkles)(
            "newItemText", &InstantOfferPanel::newItemText)(
            "continueButton", &InstantOfferPanel::continueButton)("noThanksButton",
                                                                  &InstantOfferPanel::noThanksButton);
        f.Method("OnCloseButtonPressed", &InstantOfferPanel::OnCloseButtonPressed);
    }

    void Open() override;
    void OnClaimButtonPressed(int index);
    /// Slot `index`'s rewarded ad paid out.
    void ClaimReward(int index);
    void ClaimRope();
    void ClaimReel();
    void OnCloseButtonPressed() { UIPanel::Close(); }

    /// The prize of this opening (nullptr while closed or when nothing was left to win).
    const StoreObject* prize() const { return storeObject; }
    int openingsToWin() const { return rewardInterval; }
    int paidOpenings() const { return currentClick; }

private:
    void Claim(StoreObject::ObjectType type);
    const StoreObject* storeObject = nullptr;
    int rewardInterval = 1;
    int currentClick = 0;
};

/// GiftSlot: the claim button of one gift, bound in authoring data; it tells the panel its slot.
class GiftSlot final : public eng::Component {
public:
    eng::Ref<InstantOfferPanel> panel;
    int index = 0;

    static void Describe(eng::Fields<GiftSlot>& f) {
        f("panel", &GiftSlot::panel)("index", &GiftSlot::index);
        f.Method("OnClaimButtonPressed", &GiftSlot::OnClaimButtonPressed);
    }
    void OnClaimButtonPressed() {
        if (panel) panel->OnClaimButtonPressed(index);
    }
};
