#pragma once
// StorePanel: the belt-skin store. Three tabs (ropes, reels, premium) over grids of item buttons
// built once at launch; owned items can be selected, locked ones show a padlock, and a button
// unlocks a random locked item of the open tab for a rewarded ad. The same lists and unlock
// operations serve the reward panels (the instant offer and the gift box).
//
// The store only opens while the level is in play: it pauses the game while open, and its Close
// resumes play, which during the countdown or the drive would leave nothing to end the level.
// Closed with every other panel at a level load, it leaves the game state alone.

#include <vector>

#include "engine/core/App.h"
#include "engine/core/Assets.h"
#include "engine/ui/Graphic.h"
#include "game/core/UIPanel.h"
#include "game/ui/StoreButton.h"
#include "game/ui/StoreObject.h"

class StorePanel : public UIPanel {
public:
    enum class ShowStores { rope = 0, reel = 1, premium = 2 };

    eng::Ref<eng::SceneObject> unlockRandomButton;
    eng::Asset<eng::Template> storeButtonTemplate;
    eng::Ref<eng::Transform> ropesButton, reelsButton, premiumButton;
    eng::Ref<eng::Image> layoutBG;
    eng::Color defaultColor = eng::Color::White();
    eng::Color premiumColor = eng::Color::White();
    eng::Ref<eng::Transform> ropesLayout, reelsLayout, premiumLayout;
    eng::Asset<StoreObjectList> ropesList, reelsList, premiumObjectList;
    std::vector<eng::Ref<StoreButton>> ropeStoreButtons, reelStoreButtons, premiumStoreButtons;
    ShowStores show = ShowStores::rope;

    /// Owning fewer than this many ropes or reels lets the unlock button ask for an ad, whatever
    /// the list sizes.
    static constexpr int kRewardsOwnedLimit = 9;
    static constexpr float kSlideSeconds = 0.3f;
    static constexpr float kClosedY = -2500;
    static constexpr float kPopSeconds = 0.75f;
    static constexpr float kPopStagger = 0.05f;
    static constexpr float kTabFadeSeconds = 0.5f;
    static constexpr float kDimmedTabAlpha = 0.6f;

    static void Describe(eng::Fields<StorePanel>& f);
    /// The store panel of the running menu, if there is one.
    static StorePanel* Find();

    /// Close, then build the rope and reel buttons (once, at launch).
    virtual void InitStore();
    void Open() override;
    void Close() override;

    void OnCloseButtonPressed() { Close(); }
    void OnUnlockRandomButtonPressed();
    void OnRopesTapButtonPressed();
    void OnReelsTabButtonPressed();
    void OnPremiumButtonPressed();

    void SetRopeStore();
    void SetReelsStore();
    void SetPremiumStore();
    void HideTabs();
    void HighlightTab(eng::Transform* tab);
    void AnimateStoreButtons(const std::vector<eng::Ref<StoreButton>>& buttons);
    /// Show the unlock button exactly while the open tab has locked items.
    void CheckUnlockButton();
    /// The unlock button's paid reward: a random locked item of the open tab.
    void UnlockReward();

    /// Unlock a random locked rope / reel / either (a fair coin when both remain): it becomes owned
    /// and current and its button spins open. nullptr when nothing of that kind is locked.
    const StoreObject* UnlockRandomRope();
    const StoreObject* UnlockRandomReel();
    const StoreObject* UnlockRandomReward();
    /// The same choices without unlocking anything.
    const StoreObject* RandomRope();
    const StoreObject* RandomReel();
    const StoreObject* RandomStoreObject();
    bool IsUnlockedAll() const;

    /// Position of `item` in its rope or reel list, or -1.
    int IndexOf(const StoreObject* item) const;
    int RopeCount() const;
    int ReelCount() const;
    bool RopesLeft() const;
    bool ReelsLeft() const;

private:
    void BuildButtons(const eng::Asset<StoreObjectList>& list, eng::Transform* layout,
                      StoreObject::ObjectType type, std::vector<eng::Ref<StoreButton>>& out);
    void ShowTab(ShowStores tab);
    int DrawLocked(const std::vector<int>& owned, int count);
    const StoreObject* Unlock(StoreObject::ObjectType type);
    bool pausedByStore_ = false;
};

ENG_ENUM_NAMES(StorePanel::ShowStores, {StorePanel::ShowStores::rope, "rope"},
               {StorePanel::ShowStores::reel, "reel"}, {StorePanel::ShowStores::premium, "premium"});
