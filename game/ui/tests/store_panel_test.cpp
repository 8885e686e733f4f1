// The store as a player uses it in the game scene: opening only in play, the tabs and their unlock
// button, selecting owned skins on the level on screen, and random unlocks paid by rewarded ads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/levels/Belt.h"
#include "game/levels/LevelCar.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/tests/StoreWorld.h"

namespace {

using storetest::Range;
using storetest::StoreWorld;

// Plays the store through taps on scene paths, then checks what is visible, the game state, the
// saved player data and the counted attribution events. Each test builds its own StoreWorld from a
// level number and the owned rope and reel indices, so nothing carries over from one test to the
// next. Tests of the visible store go through OpenStore first and then pick a tab, because the
// unlock button and the layouts depend on the open tab. Others call the panel's methods directly
// to check the random draws and the animations without the tap path.
const std::string kStore = "Canvas/StorePanel";
const std::string kUnlock = kStore + "/UnlockRandomButton";

// Needs the game to be in play: in countdown or pause the tap is refused, and the store paths
// tapped afterwards would belong to a hidden panel.
void OpenStore(StoreWorld& w) {
    w.player.Tap("Canvas/InGamePanel/ShopButton");
    w.t().RunSeconds(0.8);  // slide-in and the buttons' pop
}

TEST(Store, OpensOnlyInPlayPausesAndClosesBackToPlay) {
    StoreWorld w(1, {0}, {0});
    OpenStore(w);
    EXPECT_TRUE(w.Shown(kStore));
    EXPECT_EQ(w.gm().gameState, GameState::pause);
    // Local y 0 is the resting place of the open panel. After the close tap the panel already
    // counts as hidden and play has resumed, while its position is checked 0.4 s later against
    // kClosedY.
    EXPECT_NEAR(w.store().transform().localPosition.y, 0, 1e-3);
    EXPECT_EQ(w.Attributions("store_button_pressed"), 1);
    w.player.Tap(kStore + "/Header/CloseButton");
    EXPECT_FALSE(w.Shown(kStore));
    EXPECT_EQ(w.gm().gameState, GameState::play);
    w.t().RunSeconds(0.4);
    EXPECT_NEAR(w.store().transform().localPosition.y, StorePanel::kClosedY, 1e-3);

    // Outside play (the countdown, the drive, the end panel) neither the button nor Open reacts.
    for (GameState s : {GameState::countdown, GameState::pause}) {
        // The state is forced by hand, then both ways in are tried: the tap and a direct Open. A
        // guard on the button alone would not pass.
        w.gm().gameState = s;
        w.player.Tap("Canvas/InGamePanel/ShopButton");
        w.store().Open();
        EXPECT_FALSE(w.Shown(kStore)) << eng::EnumToName(s);
        EXPECT_EQ(w.gm().gameState, s) << "the refused store must not resume play";
    }
    // Still the 1 from the first opening: the two refused taps of the loop must not be counted as
    // presses.
    EXPECT_EQ(w.Attributions("store_button_pressed"), 1);
}

// A level load closes every panel while the finished level is still in the physics world: a store
// that was not open must not put the game back in play then, or that level's thrown cargo ends the
// new one.
TEST(Store, ClosingWithEveryPanelLeavesTheGameStateToTheLevel) {
    // The store is never opened in this world, so the pause set by hand belongs to someone else
    // and has to survive CloseAllPanels.
    StoreWorld w(1, {0}, {0});
    w.gm().gameState = GameState::pause;
    MenuManager::Instance()->CloseAllPanels();
    EXPECT_EQ(w.gm().gameState, GameState::pause);
}

// The unlock button is offered per tab, by whether that tab's own kind still has a locked skin.
// With all nine ropes owned and one reel, it is hidden on the rope tab and shown on the reel tab.
// The premium tab never offers it, not even in the first case, where both kinds have skins left.
TEST(Store, UnlockButtonFollowsTheOpenTab) {
    struct Case {
        const char* name;
        std::vector<int> ropes, reels;
        bool onRopes, onReels;
    } cases[] = {
        {"both left", {0}, {0}, true, true},
        {"every rope owned", Range(9), {0}, false, true},
        {"every reel owned", {0}, Range(9), true, false},
        {"all owned", Range(9), Range(9), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What is owned is handed over at construction, so each case needs a fresh world.
        StoreWorld w(1, c.ropes, c.reels);
        OpenStore(w);
        w.player.Tap(kStore + "/Tabs/RopesTab");
        EXPECT_EQ(w.Shown(kUnlock), c.onRopes);
        EXPECT_EQ(w.store().show, StorePanel::ShowStores::rope);
        w.player.Tap(kStore + "/Tabs/ReelsTab");
        EXPECT_EQ(w.Shown(kUnlock), c.onReels);
        EXPECT_TRUE(w.Shown(kStore + "/Board/ReelsLayout"));
        EXPECT_FALSE(w.Shown(kStore + "/Board/RopesLayout"));
        // Index 2 is the last place among the three tabs, and the last sibling is drawn over the
        // ones before it.
        EXPECT_EQ(w.store().reelsButton->GetSiblingIndex(), 2) << "the open tab is drawn on top";
        w.player.Tap(kStore + "/Tabs/PremiumTab");
        EXPECT_FALSE(w.Shown(kUnlock));
        EXPECT_TRUE(w.Shown(kStore + "/Board/PremiumLayout"));
        EXPECT_TRUE(w.Shown(kStore + "/Board/PremiumDecor"));
    }
}

TEST(Store, ButtonsShowWhatIsOwnedAndTheTenthPopsInAfterFortyFiveHundredths) {
    StoreWorld w(1, {0, 3}, {0, 1, 2});
    StorePanel& s = w.store();
    ASSERT_EQ(s.ropeStoreButtons.size(), 9u);
    ASSERT_EQ(s.reelStoreButtons.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        // The position in the list and the button's own index must agree, since the other tests
        // use one number for the list, the scene name and the saved skin.
        StoreButton& b = *s.ropeStoreButtons[static_cast<size_t>(i)];
        bool owned = i == 0 || i == 3;
        EXPECT_EQ(b.index, i);
        EXPECT_EQ(b.IsInteractable(), owned) << i;
        EXPECT_EQ(b.padlock->activeSelf(), !owned) << i;
        EXPECT_EQ(b.image->object().activeSelf(), owned) << i;
    }
    // Open pops the premium, reel and rope buttons 0.05 s apart; the tenth of a list waits 0.45 s.
    std::vector<eng::Ref<StoreButton>> ten = s.reelStoreButtons;
    // Each list has only nine buttons, so a rope button is borrowed as the tenth. Its place k = 9
    // gives the delay 9 x 0.05 = 0.45 s.
    ten.push_back(s.ropeStoreButtons[0]);
    s.AnimateStoreButtons(ten);
    w.t().Frame();
    auto scale = [&](size_t k) { return ten[k]->transform().localScale.x; };
    EXPECT_GT(scale(0), 0);
    // Stops between two starts: the ninth button began at 8 x 0.05 = 0.40 s, the tenth is due at
    // 0.45 s. The wait after it crosses that point, and the last one leaves time for the pop to
    // reach full size.
    w.t().RunSeconds(0.43);
    EXPECT_FLOAT_EQ(scale(9), 0) << "the tenth started early";
    EXPECT_GT(scale(8), 0);
    w.t().RunSeconds(0.05);
    EXPECT_GT(scale(9), 0);
    w.t().RunSeconds(0.8);
    EXPECT_FLOAT_EQ(scale(9), 1);
}

// The two kinds differ on purpose: a rope goes only to belts that are active, a reel to the
// inactive ones too. The second belt is switched off before the store opens to show both.
TEST(Store, SelectingARopeRestylesOnlyActiveBeltsAndAReelEveryBelt) {
    StoreWorld w(5, {0, 2}, {0, 3});
    ASSERT_NE(w.gm().currentLevel.get(), nullptr);
    std::vector<Belt*> belts = w.gm().currentLevel->Belts();
    ASSERT_GE(belts.size(), 2u);
    Belt& hidden = *belts[1];
    hidden.object().SetActive(false);
    auto ropeShown = [](Belt& b, int i) {
        return b.ropes[static_cast<size_t>(i)] && b.ropes[static_cast<size_t>(i)]->activeSelf();
    };
    OpenStore(w);
    w.player.Tap(kStore + "/Board/RopesLayout/Rope2");
    EXPECT_EQ(w.data().GetCurrentRope(), 2);
    EXPECT_EQ(w.SavedInt("ropeIndex"), 2);
    // The selection is current and saved right after the tap, but the Selected marks are read only
    // after one more frame.
    w.t().Frame();
    EXPECT_TRUE(w.Shown(kStore + "/Board/RopesLayout/Rope2/Selected")) << "the current rope is marked";
    EXPECT_FALSE(w.Shown(kStore + "/Board/RopesLayout/Rope0/Selected"));
    for (Belt* b : belts) {
        if (b == &hidden) {
            EXPECT_FALSE(ropeShown(*b, 2)) << "an inactive belt kept its rope";
        } else if (b->object().activeInHierarchy()) {
            EXPECT_TRUE(ropeShown(*b, 2));
        }
    }
    w.player.Tap(kStore + "/Tabs/ReelsTab");
    w.player.Tap(kStore + "/Board/ReelsLayout/Reel3");
    EXPECT_EQ(w.SavedInt("reelIndex"), 3);
    for (Belt* b : belts) {
        ASSERT_TRUE(b->reel);
        // Reel numbers are shifted by one against the sprites: skin 3 is drawn with reels[2].
        // Ropes use their index as it is. The hidden belt is included in this loop.
        EXPECT_EQ(b->reel->sprite.get(), b->reels[2].get()) << b->object().name;
    }
}

TEST(Store, PressingAnOwnedButtonReplaysItsFlashAndLockedButtonsIgnoreTheFinger) {
    StoreWorld w(1, {0}, {0});
    OpenStore(w);
    StoreButton& owned = *w.store().ropeStoreButtons[0];
    StoreButton& locked = *w.store().ropeStoreButtons[5];
    // Fixes the starting selection, so that a tap that got through to the locked rope 5 would show
    // as a changed current rope.
    w.data().SetCurrentRope(0);
    w.player.Tap(kStore + "/Board/RopesLayout/Rope5");
    EXPECT_FALSE(locked.flashObject->activeSelf());
    EXPECT_EQ(w.data().GetCurrentRope(), 0);
    // Rope 0 is already the current one; pressing it again must still switch the flash on.
    w.player.Tap(kStore + "/Board/RopesLayout/Rope0");
    EXPECT_TRUE(owned.flashObject->activeSelf());
}

TEST(Store, RandomUnlockOnEachTabPaysOnlyWhenTheAdDoes) {
    for (bool reelsTab : {false, true}) {
        SCOPED_TRACE(reelsTab ? "reel tab" : "rope tab");
        StoreWorld w(1, {0}, {0});
        OpenStore(w);
        w.player.Tap(kStore + (reelsTab ? "/Tabs/ReelsTab" : "/Tabs/RopesTab"));
        // The press itself is counted, but without payment the player still owns 1 rope + 1 reel =
        // 2 skins and no reward event is sent.
        w.TapAndWatch(kUnlock, /*pays=*/false);
        EXPECT_EQ(w.data().playerData.ropes.size() + w.data().playerData.reels.size(), 2u);
        EXPECT_EQ(w.Attributions("unlock_button_pressed"), 1);
        EXPECT_EQ(w.Attributions("rw_unlock_random"), 0);

        w.TapAndWatch(kUnlock, /*pays=*/true);
        // Picks the list that should have grown and the one that must stay as it was, so an unlock
        // of the wrong kind fails.
        const std::vector<int>& grown = reelsTab ? w.data().playerData.reels : w.data().playerData.ropes;
        const std::vector<int>& same = reelsTab ? w.data().playerData.ropes : w.data().playerData.reels;
        ASSERT_EQ(grown.size(), 2u);
        EXPECT_EQ(same.size(), 1u);
        // The new skin is appended behind the starting skin 0, so it stands at position 1. Its
        // index is from 1 to 8, because 0 was owned already.
        int got = grown[1];
        EXPECT_GE(got, 1);
        EXPECT_LT(got, 9);
        EXPECT_EQ(w.SavedList(reelsTab ? "reels" : "ropes"), grown) << "the unlock was not saved";
        EXPECT_EQ(w.SavedInt(reelsTab ? "reelIndex" : "ropeIndex"), got) << "the unlock is not current";
        // The button has to change while the store stays open, without a reopening to refresh it.
        auto& buttons = reelsTab ? w.store().reelStoreButtons : w.store().ropeStoreButtons;
        EXPECT_TRUE(buttons[static_cast<size_t>(got)]->IsInteractable());
        EXPECT_FALSE(buttons[static_cast<size_t>(got)]->padlock->activeSelf());
        EXPECT_EQ(w.Attributions("rw_unlock_random"), 1);
        EXPECT_EQ(w.Attributions("item_unlocked"), 1);
    }
}

// Two turns in one second make 0.5 s a turn, so a quarter turn takes 0.125 s and the image is seen
// edge-on, almost without width. After 0.125 + 0.95 = 1.075 s the spin is over.
TEST(Store, UnlockedButtonSpinsTwoTurnsInASecondAndEndsFacingFront) {
    StoreWorld w(1, {0}, {0});
    OpenStore(w);
    StoreButton& b = *w.store().ropeStoreButtons[4];
    b.Unlocked(w.store().ropesList->storeObjects[4].screenshot);
    w.t().RunSeconds(0.125);  // a quarter turn in: edge-on
    EXPECT_LT(b.image->transform().localScale.x, 0.2f);
    w.t().RunSeconds(0.95);
    EXPECT_NEAR(b.image->transform().localScale.x, 1, 1e-4);
    // The turned right vector must point right again. An odd number of half turns would give -1, a
    // mirrored picture, which the scale alone would not reveal.
    EXPECT_NEAR((b.image->transform().localRotation * eng::Vec3::Right()).x, 1, 1e-4);
    EXPECT_EQ(b.image->sprite.get(), w.store().ropesList->storeObjects[4].screenshot.get());
}

// Showing the button and asking for an ad follow different conditions. The tenth rope in the list
// is locked, so the button is visible, yet with nine ropes and nine reels owned the press must not
// request an ad. The press is counted all the same.
TEST(Store, NineAndNineOwnedAsksForNoAdEvenWithLongerLists) {
    StoreWorld w(1, Range(9), Range(9));
    StoreObject extra;
    extra.objectType = StoreObject::ObjectType::rope;
    w.store().ropesList->storeObjects.push_back(extra);  // a tenth rope, still locked
    OpenStore(w);
    w.store().OnRopesTapButtonPressed();
    w.t().Frame();
    ASSERT_TRUE(w.Shown(kUnlock));
    // An ad is ready, so the missing request can only come from the store's own decision.
    w.a.mediation.rewardedReady = true;
    w.player.Tap(kUnlock);
    EXPECT_EQ(w.a.mediation.calls.Count("ShowRewardedAd"), 0);
    EXPECT_EQ(w.Attributions("unlock_button_pressed"), 1);
}

TEST(Store, UnlockRandomRewardTakesTheKindLeftAndNothingWhenNoneIs) {
    struct Case {
        const char* name;
        std::vector<int> ropes, reels;
        const char* kind;  // nullptr: nothing
    } cases[] = {
        {"only reels left", Range(9), {0}, "reel"},
        {"only ropes left", {0}, Range(9), "rope"},
        {"none left", Range(9), Range(9), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreWorld w(1, c.ropes, c.reels);
        // Three draws from the eight skins left cannot use them up, so each must succeed: 1 + 3 =
        // 4 owned of the kind that was left, and still 9 of the full one.
        for (int round = 0; round < 3; ++round) {
            const StoreObject* got = w.store().UnlockRandomReward();
            if (!c.kind) {
                EXPECT_EQ(got, nullptr);
                EXPECT_EQ(w.store().UnlockRandomRope(), nullptr);
                EXPECT_EQ(w.store().UnlockRandomReel(), nullptr);
                EXPECT_EQ(w.store().RandomStoreObject(), nullptr);
                continue;
            }
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(eng::EnumToName(got->objectType), std::string(c.kind));
        }
        if (c.kind) {
            bool rope = std::string(c.kind) == "rope";
            EXPECT_EQ(w.SavedList(rope ? "ropes" : "reels").size(), 4u);
            EXPECT_EQ(w.SavedList(rope ? "reels" : "ropes").size(), 9u);
        }
    }
}

TEST(Store, RandomUnlocksNeverRepeatAndEndWithEverythingOwned) {
    StoreWorld w(1, {0}, {0});
    // Starts with the owned rope 0, so insert reports false for a repeated draw and for a draw of
    // the starting rope. Eight draws then bring the set to all nine.
    std::set<int> ropes{0};
    for (int i = 0; i < 8; ++i) {
        const StoreObject* got = w.store().UnlockRandomRope();
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(ropes.insert(w.store().IndexOf(got)).second) << "drew an owned rope";
    }
    EXPECT_EQ(w.store().UnlockRandomRope(), nullptr);
    // The ropes are complete but only one of nine reels is owned, so the store is not yet fully
    // unlocked.
    EXPECT_FALSE(w.store().IsUnlockedAll());
    // Draws until nullptr, which is the only end of this loop: a draw that repeated owned reels
    // would keep it running.
    while (w.store().UnlockRandomReel()) {
    }
    EXPECT_TRUE(w.store().IsUnlockedAll());
    EXPECT_EQ(w.SavedList("reels").size(), 9u);
}

}  // namespace
