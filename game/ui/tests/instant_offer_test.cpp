// The instant offer of closed gifts in the game scene: on which levels it opens, how many paid
// openings win its prize, and what winning does to the saved skins and the belts on screen.
#include <gtest/gtest.h>

#include "game/levels/Belt.h"
#include "game/levels/LevelCar.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/tests/StoreWorld.h"

namespace {

using storetest::Range;
using storetest::StoreWorld;

const std::string kOffer = "Canvas/InstantOfferPanel";
// Takes the zero-based index that the loops and giftImages use and returns the one-based scene
// name, so Slot(0) is ".../Card/Gifts/Slot1" and Slot(2) is ".../Slot3".
std::string Slot(int i) {
    return kOffer + "/Card/Gifts/Slot" + std::to_string(i + 1);
}

// Holds the world by pointer because each test picks its own level and saved skins. It stays null
// until Start runs, so Start has to come before the other helpers.
struct Offer : ::testing::Test {
    std::unique_ptr<StoreWorld> w;
    // Destroys the previous world before building the next. A plain assignment would construct the
    // second while the first was still alive.
    void Start(int level, std::vector<int> ropes = {0}, std::vector<int> reels = {0}) {
        w.reset();
        w = std::make_unique<StoreWorld>(level, ropes, reels);
        // With 3 here, the offer opens on saved levels 3, 6 and 9. Every SetLevel call before an
        // expected opening relies on this.
        w->remote().remote_instantoffer_interval = 3;
        w->remote().remote_watchandget_interval = 0;
    }
    /// Open the offer until it draws `openings` paid openings to win (the draw is the panel's).
    void OpenNeeding(int openings) {
        // Each Open draws again, even while the panel is already showing, so no close is needed
        // between tries. The saved level must be a multiple of the interval before this is called.
        w->offer().Open();
        for (int i = 0; i < 100 && w->offer().openingsToWin() != openings; ++i) w->offer().Open();
        // There are up to 101 draws in all: the first plus 100 retries. A failed ASSERT here
        // returns from this helper only, not from the test that called it.
        ASSERT_EQ(w->offer().openingsToWin(), openings);
        ASSERT_TRUE(w->Shown(kOffer));
    }
    // Counts both kinds together, so a single number shows whether anything was unlocked. The
    // default Start owns 1 + 1 = 2, and nine ropes with one reel make 10.
    size_t Owned() { return w->data().playerData.ropes.size() + w->data().playerData.reels.size(); }
};

TEST_F(Offer, OpensOnEveryThirdSavedLevelOnly) {
    Start(1);
    for (int level = 1; level <= 9; ++level) {
        w->data().SetLevel(level);
        w->offer().Open();
        EXPECT_EQ(w->Shown(kOffer), level % 3 == 0) << level;
        // Closes the panel on every round, so a level that should stay without an offer is not
        // judged by the panel left open from the round before.
        w->offer().OnCloseButtonPressed();
    }
    // An interval of zero turns the offer off, even on level 3, which opened it in the loop above.
    w->remote().remote_instantoffer_interval = 0;
    w->data().SetLevel(3);
    w->offer().Open();
    EXPECT_FALSE(w->Shown(kOffer));
}

// Reaches the offer the way a player does, through the win and the Next button, instead of calling
// Open. The map and the offer have to be visible together.
TEST_F(Offer, AfterWinningLevelTwoNextShowsItOverTheLevelMap) {
    Start(2);
    w->remote().remote_overworld_on_off = true;
    w->Win();
    w->player.Tap("Canvas/EndGamePanel/NextButton");
    EXPECT_TRUE(w->Shown("Canvas/OverworldPanel"));
    ASSERT_TRUE(w->Shown(kOffer));
    ASSERT_NE(w->offer().prize(), nullptr);
    EXPECT_EQ(w->offer().bestRewardImage->sprite.get(), w->offer().prize()->screenshot.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w->Shown(Slot(i) + "/Gift"));
        EXPECT_TRUE(w->Shown(Slot(i) + "/ClaimButton"));
        EXPECT_FALSE(w->Shown(Slot(i) + "/Empty"));
    }
    EXPECT_TRUE(w->Shown(kOffer + "/NoThanksButton"));
    EXPECT_FALSE(w->Shown(kOffer + "/ContinueButton"));
    // The god ray belongs to the won state. It is checked as hidden here and as shown after a win
    // in the next test.
    EXPECT_FALSE(w->Shown(kOffer + "/Card/Prize/GodRay"));
}

TEST_F(Offer, TheFirstPaidGiftWinsWhenOneIsDrawn) {
    Start(4, {0}, Range(9));  // only ropes left: the prize is a rope
    // The world starts on level 4 because the belts checked at the end need a LevelCar on screen.
    // Only the saved level moves to 6, which satisfies 6 % 3 == 0.
    w->data().SetLevel(6);
    OpenNeeding(1);
    const StoreObject* prize = w->offer().prize();
    ASSERT_NE(prize, nullptr);
    // The store index is also what the save holds, so this one number checks the saved list, the
    // selected rope, the store button and the belts.
    int index = w->store().IndexOf(prize);
    // Uses the second gift, since the win depends on how many openings were paid and not on which
    // gift was tapped. An unpaid ad leaves the count at 0 and the same button ready for another
    // try.
    w->TapAndWatch(Slot(1) + "/ClaimButton", /*pays=*/false);
    EXPECT_EQ(Owned(), 10u) << "an unpaid ad opens nothing";
    EXPECT_EQ(w->offer().paidOpenings(), 0);
    EXPECT_TRUE(w->Shown(Slot(1) + "/ClaimButton"));

    w->TapAndWatch(Slot(1) + "/ClaimButton", /*pays=*/true);
    EXPECT_EQ(w->SavedList("ropes"), (std::vector<int>{0, index}));
    EXPECT_EQ(w->SavedInt("ropeIndex"), index);
    EXPECT_TRUE(w->Shown(kOffer + "/ContinueButton"));
    EXPECT_FALSE(w->Shown(kOffer + "/NoThanksButton"));
    EXPECT_TRUE(w->Shown(kOffer + "/Card/Prize/GodRay"));
    EXPECT_TRUE(w->Shown(kOffer + "/Card/Prize/Sparkles"));
    EXPECT_TRUE(w->Shown(kOffer + "/Card/Prize/NewItem"));
    // A win hides all three gifts, including the two that were never opened.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(w->Shown(Slot(i) + "/Gift")) << i;
    EXPECT_TRUE(w->store().ropeStoreButtons[static_cast<size_t>(index)]->IsInteractable());
    // One impression is expected although two ads were watched, because only the paid one counts.
    // The test with three paid openings expects 3.
    EXPECT_EQ(w->Attributions("rw_offer_impression"), 1);
    EXPECT_EQ(w->Attributions("item_unlocked"), 1);
    // The event is logged either as sent or as dropped, depending on whether the analytics service
    // is ready. Adding both counts proves it was raised exactly once in either case.
    EXPECT_EQ(w->t()->log.Count("Analytics event sent: rw_offer_impression") +
                  w->t()->log.Count("Analytics service not ready, event dropped: rw_offer_impression"),
              1);
    // The prize rope is on the active belts of the level on screen.
    auto* level = dynamic_cast<LevelCar*>(w->gm().currentLevel.get());
    ASSERT_NE(level, nullptr);
    for (auto& b : level->belts) {
        // Belts that are inactive in this level are skipped, as the prize is only expected on
        // those the player can see.
        if (b->object().activeInHierarchy()) {
            EXPECT_TRUE(b->ropes[static_cast<size_t>(index)]->activeSelf()) << b->object().name;
        }
    }
    w->player.Tap(kOffer + "/ContinueButton");
    EXPECT_FALSE(w->Shown(kOffer));
}

TEST_F(Offer, WithThreeDrawnTwoGiftsTurnEmptyBeforeTheThirdWins) {
    Start(4, Range(9), {0});  // only reels left
    w->data().SetLevel(3);
    OpenNeeding(3);
    for (int i = 0; i < 2; ++i) {
        w->TapAndWatch(Slot(i) + "/ClaimButton", /*pays=*/true);
        EXPECT_FALSE(w->Shown(Slot(i) + "/ClaimButton"));
        EXPECT_TRUE(w->Shown(Slot(i) + "/Empty"));
        // The gift's image component is disabled here, which is a separate check from the slot's
        // Empty object being shown.
        EXPECT_FALSE(w->offer().giftImages[static_cast<size_t>(i)]->enabled());
        EXPECT_EQ(Owned(), 10u) << "no prize before the third";
        EXPECT_TRUE(w->Shown(kOffer + "/NoThanksButton"));
    }
    int index = w->store().IndexOf(w->offer().prize());
    w->TapAndWatch(Slot(2) + "/ClaimButton", /*pays=*/true);
    EXPECT_EQ(w->SavedList("reels"), (std::vector<int>{0, index}));
    EXPECT_EQ(w->SavedInt("reelIndex"), index);
    auto* level = dynamic_cast<LevelCar*>(w->gm().currentLevel.get());
    ASSERT_NE(level, nullptr);
    // Belt reels are offset by one from the store, so store reel 1 is reels[0], whereas ropes use
    // the store index directly. Reel 0 is already owned and cannot be the prize, so the
    // subtraction never goes below zero.
    for (auto& b : level->belts)
        EXPECT_EQ(b->reel->sprite.get(), b->reels[static_cast<size_t>(index) - 1].get());
    EXPECT_EQ(w->Attributions("rw_offer_impression"), 3);
}

TEST_F(Offer, NoThanksLeavesThePrizeLockedAndTheNextOpeningDrawsAgain) {
    Start(1);
    w->data().SetLevel(3);
    w->offer().Open();
    w->player.Tap(kOffer + "/NoThanksButton");
    EXPECT_FALSE(w->Shown(kOffer));
    EXPECT_EQ(Owned(), 2u);
    std::set<const StoreObject*> prizes;
    // The draw varies, so the test asks for more than 3 different prizes in 20 openings and not
    // for a particular sequence.
    for (int i = 0; i < 20; ++i) {
        w->offer().Open();
        prizes.insert(w->offer().prize());
    }
    EXPECT_GT(prizes.size(), 3u) << "every opening draws its own prize";
}

TEST_F(Offer, NothingLeftToWinIsNotOffered) {
    Start(1);
    // Cuts both lists down to the one item that the default Start already owns. Level 3 fits the
    // interval, so the lack of a prize is the only thing keeping the panel closed.
    w->store().ropesList->storeObjects.resize(1);
    w->store().reelsList->storeObjects.resize(1);
    w->data().SetLevel(3);
    w->offer().Open();
    EXPECT_FALSE(w->Shown(kOffer));
    EXPECT_EQ(w->offer().prize(), nullptr);
}

}  // namespace
