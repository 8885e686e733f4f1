/*
 * Runs the store: builds the item buttons, slides the panel in and out, switches tabs and unlocks
 * random items. Ownership lives in DataManager's player data as lists of item indices, and what is
 * locked is worked out from those lists on demand. An unlock draws a locked item, records it as
 * owned and current, then updates its button and the unlock button. The open tab, kept in `show`,
 * decides what a paid unlock yields, while pausedByStore_ ties the game's pause to the store that
 * made it.
 */
#include "game/ui/StorePanel.h"
#include "game/core/GameSounds.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/InGamePanel.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/TavoAttributionEnums.h"

namespace {

using Kind = StoreObject::ObjectType;
using TavoSdk::TavoAttributionEnums;

void SetShown(const eng::Ref<eng::Transform>& t, bool on) {
    if (t) t->object().SetActive(on);
}

// Kinds other than rope read the reel list, so callers pass only rope or reel; BuildButtons tests
// for premium before it asks. The result points into the live player data and is null without a
// DataManager, which the helpers below treat as owning nothing.
const std::vector<int>* Owned(Kind kind) {
    DataManager* dm = DataManager::Instance();
    if (!dm) return nullptr;
    return kind == Kind::rope ? &dm->playerData.ropes : &dm->playerData.reels;
}
int OwnedCount(Kind kind) {
    const std::vector<int>* owned = Owned(kind);
    return owned ? static_cast<int>(owned->size()) : 0;
}
bool Owns(Kind kind, int index) {
    const std::vector<int>* owned = Owned(kind);
    return owned && std::find(owned->begin(), owned->end(), index) != owned->end();
}
int ItemCount(const eng::Asset<StoreObjectList>& list) {
    return list ? static_cast<int>(list->storeObjects.size()) : 0;
}

void SetTabImageAlpha(const eng::Ref<eng::Transform>& tab, float alpha, float seconds) {
    if (!tab) return;
    if (auto* img = tab->object().GetComponent<eng::Image>()) tab->app().tweens.Fade(*img, alpha, seconds);
}

// The open tab is drawn on top: the tab given first goes to the back, the last to the front.
void OrderTabs(const eng::Ref<eng::Transform>& back, const eng::Ref<eng::Transform>& middle,
               const eng::Ref<eng::Transform>& front) {
    // The three indices count among the parent's children, so a tab's place is set relative to its
    // siblings.
    if (front) front->SetSiblingIndex(2);
    if (middle) middle->SetSiblingIndex(1);
    if (back) back->SetSiblingIndex(0);
}

ShopButton* TheShopButton() {
    MenuManager* mm = MenuManager::Instance();
    InGamePanel* panel = mm ? mm->GetPanel<InGamePanel>() : nullptr;
    return panel ? panel->shopButton.get() : nullptr;
}

}  // namespace

StorePanel* StorePanel::Find() {
    MenuManager* mm = MenuManager::Instance();
    return mm ? mm->GetPanel<StorePanel>() : nullptr;
}

void StorePanel::Describe(eng::Fields<StorePanel>& f) {
    UIPanel::Describe(f);
    f("unlockRandomButton", &StorePanel::unlockRandomButton)(
        "storeButtonTemplate", &StorePanel::storeButtonTemplate)("ropesButton", &StorePanel::ropesButton)(
        "reelsButton", &StorePanel::reelsButton)("premiumButton", &StorePanel::premiumButton)(
        "layoutBG", &StorePanel::layoutBG)("defaultColor", &StorePanel::defaultColor)(
        "premiumColor", &StorePanel::premiumColor)("ropesLayout", &StorePanel::ropesLayout)(
        "reelsLayout", &StorePanel::reelsLayout)("premiumLayout", &StorePanel::premiumLayout)(
        "ropesList", &StorePanel::ropesList)("reelsList", &StorePanel::reelsList)(
        "premiumObjectList", &StorePanel::premiumObjectList)(
        "ropeStoreButtons", &StorePanel::ropeStoreButtons)("reelStoreButtons", &StorePanel::reelStoreButtons)(
        "premiumStoreButtons", &StorePanel::premiumStoreButtons)("show", &StorePanel::show);
    f.Method("OnCloseButtonPressed", &StorePanel::OnCloseButtonPressed)
        .Method("OnUnlockRandomButtonPressed", &StorePanel::OnUnlockRandomButtonPressed)
        .Method("OnRopesTapButtonPressed", &StorePanel::OnRopesTapButtonPressed)
        .Method("OnReelsTabButtonPressed", &StorePanel::OnReelsTabButtonPressed)
        .Method("OnPremiumButtonPressed", &StorePanel::OnPremiumButtonPressed);
}

int StorePanel::RopeCount() const {
    return ItemCount(ropesList);
}
int StorePanel::ReelCount() const {
    return ItemCount(reelsList);
}
// Compares counts, not contents: 4 owned ropes out of 6 means some are left. This relies on the
// owned list holding each valid index once.
bool StorePanel::RopesLeft() const {
    return OwnedCount(Kind::rope) < RopeCount();
}
bool StorePanel::ReelsLeft() const {
    return OwnedCount(Kind::reel) < ReelCount();
}
// Missing lists count as 0 items, so with no lists set this is true.
bool StorePanel::IsUnlockedAll() const {
    return OwnedCount(Kind::rope) >= RopeCount() && OwnedCount(Kind::reel) >= ReelCount();
}

// ---------------------------------------------------------------- building

void StorePanel::InitStore() {
    // Starts the panel off in its closed position. At launch pausedByStore_ is still false, so
    // this leaves the game state alone.
    Close();
    SetRopeStore();
    SetReelsStore();
}

// Appends to `out` without clearing it, so a second call for the same kind would add a second set
// of buttons and break the match between a button's position and its item's index.
void StorePanel::BuildButtons(const eng::Asset<StoreObjectList>& list, eng::Transform* layout, Kind type,
                              std::vector<eng::Ref<StoreButton>>& out) {
    if (!list || !storeButtonTemplate || !layout) {
        eng::LogWarning("StorePanel: no item list, button template or grid; no buttons built");
        return;
    }
    for (int i = 0; i < ItemCount(list); ++i) {
        eng::SceneObject* obj = app().Instantiate(*storeButtonTemplate.get(), layout);
        StoreButton* button = obj ? obj->GetComponent<StoreButton>() : nullptr;
        if (!button) {
            eng::LogWarning("StorePanel: the button template holds no StoreButton");
            if (obj) app().Destroy(obj);
            // Every copy comes from the same template, so the next ones would fail the same way;
            // the stray copy is destroyed and building stops.
            return;
        }
        button->index = i;
        button->objectType = type;
        // Named by kind and index, so scripts and the bot can press a given item.
        obj->name = type == Kind::rope ? "Rope" : type == Kind::reel ? "Reel" : "Premium";
        obj->name += std::to_string(i);
        if (type == Kind::premium || Owns(type, i)) button->ShowOwned(list->storeObjects[i].screenshot);
        // Locked items are added too, so that position i in the vector is item i. Unlock finds the
        // button to spin by that index.
        out.emplace_back(button);
    }
}

void StorePanel::SetRopeStore() {
    BuildButtons(ropesList, ropesLayout.get(), Kind::rope, ropeStoreButtons);
    if (OwnedCount(Kind::rope) == RopeCount()) SetShown(unlockRandomButton, false);
}

void StorePanel::SetReelsStore() {
    BuildButtons(reelsList, reelsLayout.get(), Kind::reel, reelStoreButtons);
    if (OwnedCount(Kind::reel) == ReelCount()) SetShown(unlockRandomButton, false);
}

void StorePanel::SetPremiumStore() {
    BuildButtons(premiumObjectList, premiumLayout.get(), Kind::premium, premiumStoreButtons);
    SetShown(unlockRandomButton, false);
}

// ---------------------------------------------------------------- opening and closing

void StorePanel::Open() {
    GameManager* gm = GameManager::Instance();
    // This also stops a second Open, since the first one has already left the game in pause.
    // Without a GameManager there is no state to check and the panel opens.
    if (gm && gm->gameState != GameState::play) {
        eng::LogMessage("StorePanel: not opened outside play");
        return;
    }
    UIPanel::Open();
    if (gm) gm->gameState = GameState::pause;
    pausedByStore_ = true;
    if (ShopButton* shop = TheShopButton()) shop->ActiveState(false);
    // A closing slide may still be running; left alive, it would pull the same transform towards
    // kClosedY while this one pulls it to 0.
    app().tweens.KillTarget(transform());
    app().tweens.LocalMoveY(transform(), 0, kSlideSeconds).SetEase(eng::Ease::OutQuad);
    AnimateStoreButtons(premiumStoreButtons);
    AnimateStoreButtons(reelStoreButtons);
    AnimateStoreButtons(ropeStoreButtons);
}

void StorePanel::Close() {
    app().tweens.KillTarget(transform());
    app().tweens.LocalMoveY(transform(), kClosedY, kSlideSeconds).SetEase(eng::Ease::OutQuad);
    // Runs on every Close, even when the store was not open, so the shop button also comes back
    // after a close of all panels.
    if (ShopButton* shop = TheShopButton()) shop->ActiveState(true);
    UIPanel::Close();
    // Only a pause the store made is undone here. Every level load closes all panels, and play set
    // then, while the old level still lies in the physics world until the end of the frame, would
    // let its thrown cargo end the new level; the new level puts the game in play itself.
    if (!pausedByStore_) return;
    pausedByStore_ = false;
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::play;
}

// Pops the buttons in one after another. Button k waits k * 0.05 s, so button 8 starts at 0.4 s
// and, with 0.75 s of growth, is full size at 1.15 s.
void StorePanel::AnimateStoreButtons(const std::vector<eng::Ref<StoreButton>>& buttons) {
    for (size_t k = 0; k < buttons.size(); ++k) {
        StoreButton* b = buttons[k].get();
        if (!b) continue;
        eng::Transform& t = b->transform();
        // A tab press can restart the pop while the one from Open is still running; the old tween
        // has to go before the scale is reset, or both would drive it.
        app().tweens.KillTarget(t);
        t.localScale = eng::Vec3{0, 0, 0};
        app()
            .tweens.Scale(t, 1.0f, kPopSeconds)
            .SetEase(eng::Ease::OutBack)
            .SetDelay(static_cast<float>(k) * kPopStagger);
    }
}

// ---------------------------------------------------------------- tabs

void StorePanel::HideTabs() {
    SetTabImageAlpha(ropesButton, kDimmedTabAlpha, kTabFadeSeconds);
    SetTabImageAlpha(reelsButton, kDimmedTabAlpha, kTabFadeSeconds);
}

// Dims first and brightens second: the order matters because the chosen tab may be among those
// HideTabs has just started to fade.
void StorePanel::HighlightTab(eng::Transform* tab) {
    HideTabs();
    if (!tab) return;
    if (auto* img = tab->object().GetComponent<eng::Image>()) {
        app().tweens.KillTarget(*img);  // the dimming just started on the same image
        app().tweens.Fade(*img, 1.0f, kTabFadeSeconds);
    }
}

void StorePanel::ShowTab(ShowStores tab) {
    bool premium = tab == ShowStores::premium;
    if (layoutBG) {
        app().tweens.ColorTo(*layoutBG, premium ? premiumColor : defaultColor, kTabFadeSeconds);
        // The background's first child is decoration for the premium tab and is hidden on the
        // other two.
        if (eng::Transform* deco = layoutBG->transform().GetChild(0)) deco->object().SetActive(premium);
    }
    // Comparing each layout with the one chosen tab leaves exactly one grid shown.
    SetShown(ropesLayout, tab == ShowStores::rope);
    SetShown(reelsLayout, tab == ShowStores::reel);
    SetShown(premiumLayout, premium);
}

void StorePanel::OnRopesTapButtonPressed() {
    ShowTab(ShowStores::rope);
    OrderTabs(premiumButton, reelsButton, ropesButton);
    HighlightTab(ropesButton.get());
    // Must come before CheckUnlockButton, which reads `show` to decide whose locked items count.
    show = ShowStores::rope;
    CheckUnlockButton();
    AnimateStoreButtons(ropeStoreButtons);
}

void StorePanel::OnReelsTabButtonPressed() {
    ShowTab(ShowStores::reel);
    OrderTabs(premiumButton, ropesButton, reelsButton);
    HighlightTab(reelsButton.get());
    show = ShowStores::reel;
    CheckUnlockButton();
    AnimateStoreButtons(reelStoreButtons);
}

void StorePanel::OnPremiumButtonPressed() {
    ShowTab(ShowStores::premium);
    OrderTabs(ropesButton, reelsButton, premiumButton);
    show = ShowStores::premium;
    HighlightTab(premiumButton.get());
    SetShown(unlockRandomButton, false);  // premium items are not unlocked at random
    AnimateStoreButtons(premiumStoreButtons);
}

// On the premium tab, with ropes or reels still locked, neither of the last two lines applies and
// the button stays as it was, which is hidden since OnPremiumButtonPressed. An unlock made from a
// reward panel therefore does not bring it back there.
void StorePanel::CheckUnlockButton() {
    bool ropesLeft = RopesLeft(), reelsLeft = ReelsLeft();
    if (!ropesLeft && !reelsLeft) SetShown(unlockRandomButton, false);
    if (show == ShowStores::rope) SetShown(unlockRandomButton, ropesLeft);
    if (show == ShowStores::reel) SetShown(unlockRandomButton, reelsLeft);
}

// ---------------------------------------------------------------- random unlock

void StorePanel::OnUnlockRandomButtonPressed() {
    TavoSdk::Analytics::LogAttributionEvent(TavoAttributionEnums::unlock_button_pressed);
    // One kind below the limit is enough, whichever tab is open: 9 ropes and 8 reels still ask for
    // an ad, 9 and 9 do not.
    if (OwnedCount(Kind::rope) < kRewardsOwnedLimit || OwnedCount(Kind::reel) < kRewardsOwnedLimit) {
        // The reward arrives through a callback, by which time the panel may be gone; the Ref lets
        // the callback notice that.
        eng::Ref<StorePanel> self(this);
        TavoSdk::Advertisements::Reward([self] {
            if (self) self->UnlockReward();
        });
    }
}

void StorePanel::UnlockReward() {
    // Reads the tab that is open when the reward arrives, not the one open at the press. Any tab
    // other than ropes yields a reel.
    if (show == ShowStores::rope)
        UnlockRandomRope();
    else
        UnlockRandomReel();
    TavoSdk::Analytics::LogAttributionEvent(TavoAttributionEnums::rw_unlock_random);
}

// Collects the locked indices first and draws once among them, so each is equally likely and no
// redraw is needed. With items 0 and 2 owned out of 5, the locked list is 1, 3, 4, and drawing
// position 1 gives item 3. Returns -1 when nothing is locked.
int StorePanel::DrawLocked(const std::vector<int>& owned, int count) {
    std::vector<int> locked;
    for (int i = 0; i < count; ++i)
        if (std::find(owned.begin(), owned.end(), i) == owned.end()) locked.push_back(i);
    if (locked.empty()) return -1;
    return locked[static_cast<size_t>(app().random.Range(0, static_cast<int>(locked.size())))];
}

const StoreObject* StorePanel::RandomRope() {
    const std::vector<int>* owned = Owned(Kind::rope);
    int i = owned ? DrawLocked(*owned, RopeCount()) : -1;
    // A non-negative index means RopeCount was above 0, so the list is set. The pointer refers to
    // the entry inside the list itself, which IndexOf needs.
    return i < 0 ? nullptr : &ropesList->storeObjects[static_cast<size_t>(i)];
}

const StoreObject* StorePanel::RandomReel() {
    const std::vector<int>* owned = Owned(Kind::reel);
    int i = owned ? DrawLocked(*owned, ReelCount()) : -1;
    return i < 0 ? nullptr : &reelsList->storeObjects[static_cast<size_t>(i)];
}

// The pick is not reserved: a later UnlockRandomReward draws afresh and may give another item, or
// one of the other kind.
const StoreObject* StorePanel::RandomStoreObject() {
    bool ropesLeft = RopesLeft(), reelsLeft = ReelsLeft();
    if (ropesLeft && reelsLeft) return app().random.Range(0, 2) == 0 ? RandomRope() : RandomReel();
    if (reelsLeft) return RandomReel();
    if (ropesLeft) return RandomRope();
    return nullptr;
}

// The shared path of every random unlock. Nothing is played, logged or saved until an item has
// been drawn, so a call with nothing locked leaves the player data and the buttons as they were.
const StoreObject* StorePanel::Unlock(Kind kind) {
    bool rope = kind == Kind::rope;
    const StoreObject* item = rope ? RandomRope() : RandomReel();
    if (!item) {
        eng::LogMessage(std::string("StorePanel: no locked ") + (rope ? "rope" : "reel") + " left to unlock");
        return nullptr;
    }
    int index = IndexOf(item);
    GameSounds::Play(sounds::kStoreUnlock);
    TavoSdk::Analytics::LogAttributionEvent(TavoAttributionEnums::item_unlocked);
    // Ownership is recorded before CheckUnlockButton below, which counts the owned lists; the
    // other way round, the button would still show after the last item was unlocked.
    if (DataManager* dm = DataManager::Instance()) {
        if (rope) {
            dm->AddToRopesList(index);
            dm->SetCurrentRope(index);
        } else {
            dm->AddToReelsList(index);
            dm->SetCurrentReel(index);
        }
    }
    auto& buttons = rope ? ropeStoreButtons : reelStoreButtons;
    // The reward panels can unlock through here too, so the item is saved even if its button was
    // not built or no longer exists; only the spin is left out.
    if (static_cast<size_t>(index) < buttons.size() && buttons[static_cast<size_t>(index)])
        buttons[static_cast<size_t>(index)]->Unlocked(item->screenshot);
    CheckUnlockButton();
    return item;
}

const StoreObject* StorePanel::UnlockRandomRope() {
    return Unlock(Kind::rope);
}

const StoreObject* StorePanel::UnlockRandomReel() {
    return Unlock(Kind::reel);
}

// The coin is tossed only when both kinds have locked items; otherwise the kind that still has
// some is used, so a reward is not lost on a finished one.
const StoreObject* StorePanel::UnlockRandomReward() {
    bool ropesLeft = RopesLeft(), reelsLeft = ReelsLeft();
    if (ropesLeft && reelsLeft)
        return app().random.Range(0, 2) == 0 ? UnlockRandomRope() : UnlockRandomReel();
    if (reelsLeft) return UnlockRandomReel();
    if (ropesLeft) return UnlockRandomRope();
    return nullptr;
}

// Finds the item by address, not by name or content: an entry three places after the start of its
// list gives 3, while a copy of that entry gives -1. The result does not say which list matched,
// so the caller must already know the kind. Premium items are not looked up and give -1, as does
// null.
int StorePanel::IndexOf(const StoreObject* item) const {
    for (const auto* list : {ropesList.get(), reelsList.get()}) {
        if (!list || !item) continue;
        const auto& v = list->storeObjects;
        if (!v.empty() && item >= v.data() && item < v.data() + v.size())
            return static_cast<int>(item - v.data());
    }
    return -1;
}
