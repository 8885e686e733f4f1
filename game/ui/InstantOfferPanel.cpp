/*
 * Runs a gift-picking offer: Open decides whether to show it, picks the prize, draws the winning
 * opening and resets the slots. A press goes through OnClaimButtonPressed and the rewarded ad to
 * ClaimReward, which counts the opening and either marks the slot empty or grants the prize
 * through Claim. Winning depends on that count and not on which gift is picked.
 */
#include "game/ui/InstantOfferPanel.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "game/core/DataManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/StoreButton.h"
#include "game/ui/StorePanel.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/RemoteManager.h"
#include "sdk/analytics/TavoAttributionEnums.h"

namespace {
// A negative or past-the-end index gives nullptr, so callers test the result instead of the range.
// The sign test must precede the cast, which would turn -1 into a huge number.
template <class T>
T* At(const std::vector<eng::Ref<T>>& v, int i) {
    return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)].get() : nullptr;
}
}  // namespace

void InstantOfferPanel::Open() {
    TavoSdk::RemoteManager* rm = TavoSdk::RemoteManager::Instance();
    int m = rm ? rm->remote_instantoffer_interval : 0;
    // Zero, also the value without a remote manager, turns the offer off and must be ruled out
    // before the modulo below. With m = 4, level 12 passes that test and level 13 does not.
    if (m == 0) return;
    DataManager* dm = DataManager::Instance();
    int level = dm ? dm->GetLevel() : 1;
    if (level % m != 0) return;
    StorePanel* store = StorePanel::Find();
    const StoreObject* item = store ? store->RandomStoreObject() : nullptr;
    if (!item) {
        // Nothing locked is left to win: the offer would have no prize.
        eng::LogMessage("InstantOfferPanel: nothing left to win; not offered");
        return;
    }
    UIPanel::Open();
    storeObject = item;
    if (bestRewardImage) bestRewardImage->sprite = item->screenshot;
    currentClick = 0;
    // Draws 1, 2 or 3. With 2, the first paid opening shows the empty image and the second wins.
    rewardInterval = app().random.Range(1, kMaxOpeningsToWin + 1);
    SetShown(continueButton, false);
    SetShown(noThanksButton, true);
    SetShown(godRay, false);
    SetShown(sparkles, false);
    SetShown(newItemText, false);
    for (auto& e : emptyImages) SetShown(e, false);
    for (auto& g : giftImages)
        if (g) {
            // Both states are reset because a win deactivates the gift objects, while a losing
            // opening only disables the image.
            g->object().SetActive(true);
            g->SetEnabled(true);
        }
    for (auto& bg : rewardImageBG) SetShown(bg, false);
    for (auto& c : claimButtons) SetShown(c, true);
}

void InstantOfferPanel::OnClaimButtonPressed(int index) {
    eng::Ref<InstantOfferPanel> self(this);
    TavoSdk::Advertisements::Reward([self, index] {
        if (self) self->ClaimReward(index);
    });
}

void InstantOfferPanel::ClaimReward(int index) {
    ++currentClick;
    TavoSdk::Analytics::LogAttributionEvent(TavoSdk::TavoAttributionEnums::rw_offer_impression);
    TavoSdk::Analytics::LogEvent("rw_offer_impression");
    if (currentClick == rewardInterval) {
        SetShown(noThanksButton, false);
        SetShown(continueButton, true);
        if (eng::SceneObject* c = At(claimButtons, index)) c->SetActive(false);
        SetShown(godRay, true);
        SetShown(sparkles, true);
        SetShown(newItemText, true);
        for (auto& g : giftImages)
            if (g) g->object().SetActive(false);
        if (storeObject && storeObject->objectType == StoreObject::ObjectType::rope)
            ClaimRope();
        else
            ClaimReel();
        return;
    }
    if (eng::SceneObject* c = At(claimButtons, index)) c->SetActive(false);
    if (eng::Image* g = At(giftImages, index)) g->SetEnabled(false);
    if (eng::SceneObject* e = At(emptyImages, index)) e->SetActive(true);
}

void InstantOfferPanel::Claim(StoreObject::ObjectType type) {
    StorePanel* store = StorePanel::Find();
    // One index addresses the owned list, the current selection and the store button, so nothing
    // is granted when the store cannot supply it.
    int i = store ? store->IndexOf(storeObject) : -1;
    if (i < 0) {
        eng::LogWarning("InstantOfferPanel: the prize is not in the store's lists; nothing granted");
        return;
    }
    bool rope = type == StoreObject::ObjectType::rope;
    TavoSdk::Analytics::LogAttributionEvent(TavoSdk::TavoAttributionEnums::item_unlocked);
    if (DataManager* dm = DataManager::Instance()) {
        if (rope) {
            dm->AddToRopesList(i);
            dm->SetCurrentRope(i);
        } else {
            dm->AddToReelsList(i);
            dm->SetCurrentReel(i);
        }
    }
    if (StoreButton* b = At(rope ? store->ropeStoreButtons : store->reelStoreButtons, i))
        b->Unlocked(storeObject->screenshot);
    StoreButton::RestyleLevel(type, i);
    store->CheckUnlockButton();
}

void InstantOfferPanel::ClaimRope() {
    Claim(StoreObject::ObjectType::rope);
}

void InstantOfferPanel::ClaimReel() {
    Claim(StoreObject::ObjectType::reel);
}
