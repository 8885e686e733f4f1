// The gift box on the end-of-level screen, won level after level in the game scene: its fill from
// the level number, the percentage count, the collect for a rewarded ad and the no-thanks button,
// in normal and direct mode.
#include <gtest/gtest.h>

#include "game/ui/tests/StoreWorld.h"

namespace {

using storetest::Range;
using storetest::StoreWorld;

// Wins levels in the game scene and follows the gift box from the count to the next level.
// GiftBox::Start builds a world at a given level with an interval n, and each win adds 1/n to the
// box, starting again after every nth level. A full box offers the collect button and later
// no-thanks; otherwise the flow goes on through Next, or by itself in direct mode. The waits in
// the tests are matched to the durations that Start sets, so the two must be changed together.
const std::string kGift = "Canvas/WatchAndGetPanel";
const std::string kNext = "Canvas/EndGamePanel/NextButton";
const std::string kCollect = kGift + "/CollectButton";
const std::string kNoThanks = kGift + "/NoThanksButton";

struct GiftBox : ::testing::Test {
    std::unique_ptr<StoreWorld> w;
    // May be called again within a test to begin anew. The remote values are written once the
    // world exists and before the first win, which is when the tests expect them to count.
    void Start(int level, int n, bool direct = false, std::vector<int> ropes = {0}) {
        w.reset();  // one App at a time
        w = std::make_unique<StoreWorld>(level, ropes, std::vector<int>{0});
        w->remote().remote_watchandget_interval = n;
        w->remote().remote_direct_inter_on_off = direct;
        // The gauge and the count take this long, which is why the tests wait 1.6 s before they
        // read the final percentage.
        w->remote().remote_endpanel_duration = 1.5f;
        w->remote().remote_afterclaim_duration = 1.5f;
        w->remote().remote_overworld_on_off = false;
    }
    std::string Percent() { return w->gift().boxPercentageText->text; }
    float Fill() { return w->gift().boxFillImage->GetFillAmount(); }
    // Empty while there is no current level, so that it can be polled during a level change.
    std::string LevelName() { return w->gm().currentLevel ? w->gm().currentLevel->object().name : ""; }
    /// Win, let the gauge and the count end.
    void WinAndCount() {
        w->Win();
        w->t().RunSeconds(1.6);
    }
};

// With n = 4 the wins of levels 1 to 4 end at 25, 50, 75 and 100 percent, and level 5 starts over
// at 25. Only the fourth win replaces Next with the collect button.
TEST_F(GiftBox, FourStepsFillTheBoxOverFiveWins) {
    Start(1, 4);
    const char* percents[] = {"%25", "%50", "%75", "%100", "%25"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        w->Win();
        EXPECT_TRUE(w->Shown(kGift));
        EXPECT_FALSE(w->Shown(kNext)) << "Next shows while the count runs";
        w->t().RunSeconds(1.6);
        EXPECT_EQ(Percent(), percents[i]);
        EXPECT_NEAR(Fill(), 0.25f * (i % 4 + 1), 1e-5);
        bool full = i == 3;
        EXPECT_EQ(w->Shown(kCollect), full);
        EXPECT_EQ(w->Shown(kNext), !full);
        if (full) {
            // No-thanks comes three seconds after the count ends at 1.5 s. The test is then 1.6 +
            // 3.1 = 4.7 s past the win, just beyond 4.5 s.
            w->t().RunSeconds(3.1);
            ASSERT_TRUE(w->Shown(kNoThanks));
            w->player.Tap(kNoThanks);
        } else {
            w->player.Tap(kNext);
        }
        // The saved level number has moved on right after the tap; the scene follows later, so its
        // name is polled for up to 2 s.
        EXPECT_EQ(w->data().GetLevel(), i + 2);
        ASSERT_TRUE(w->t().RunUntil(
            [&] { return LevelName() == (i < 8 ? "Level0" : "Level") + std::to_string(i + 2); }, 2));
    }
    EXPECT_EQ(w->data().playerData.ropes.size() + w->data().playerData.reels.size(), 2u)
        << "declined: nothing";
}

TEST_F(GiftBox, TheCountShowsThePercentSignFirst) {
    Start(2, 4);
    w->Win();
    w->t().RunSeconds(0.75);  // half of the 1.5 s count from 25 to 50
    std::string mid = Percent();
    ASSERT_EQ(mid.front(), '%');
    int value = std::stoi(mid.substr(1));
    EXPECT_GT(value, 25);
    EXPECT_LT(value, 50);
    // The amount is limited to 0 to 1 and cut down, not rounded: 0.999 gives 99, so 100 appears
    // only for a box that is really full.
    struct Case {
        float amount;
        const char* text;
    } cases[] = {{0, "%0"}, {0.5f, "%50"}, {0.999f, "%99"}, {1, "%100"}, {1.4f, "%100"}, {-0.2f, "%0"}};
    for (auto c : cases) EXPECT_EQ(WatchAndGetPanel::PercentText(c.amount), c.text) << c.amount;
}

// With n = 1 each level is an nth level: the count runs from 0 to 100 on every win.
TEST_F(GiftBox, IntervalOneOffersTheCollectOnEveryWin) {
    Start(1, 1);
    for (int i = 0; i < 2; ++i) {
        w->Win();
        w->t().Frame();
        EXPECT_LT(std::stoi(Percent().substr(1)), 10) << "counts from 0";
        w->t().RunSeconds(1.6);
        EXPECT_EQ(Percent(), "%100");
        EXPECT_TRUE(w->Shown(kCollect));
        w->t().RunSeconds(3.1);
        w->player.Tap(kNoThanks);
        ASSERT_TRUE(w->t().RunUntil([&] { return !w->Shown(kGift); }, 2));
    }
}

TEST_F(GiftBox, IntervalZeroNeitherShowsNorTouchesAnyButton) {
    Start(1, 0);
    w->Win();
    EXPECT_TRUE(w->Shown(kNext));
    w->t().RunSeconds(2);
    EXPECT_FALSE(w->Shown(kGift));
    EXPECT_TRUE(w->Shown(kNext));
}

TEST_F(GiftBox, NoThanksShowsThreeRealSecondsAfterFullUnlessCollectIsPressed) {
    // Level 4 with n = 4 is the win that fills the box, so one win is enough to reach the collect
    // button.
    Start(4, 4);
    WinAndCount();
    ASSERT_TRUE(w->Shown(kCollect));
    w->t()->time.timeScale = 0;  // real time counts even while an ad freezes the game
    // 0.1 + 2.75 = 2.85 s after the full box is still too early; another 0.3 s makes 3.15 s and
    // passes the three seconds.
    w->t().RunSeconds(2.75);     // the count ended 0.1 s ago
    EXPECT_FALSE(w->Shown(kNoThanks));
    w->t().RunSeconds(0.3);
    EXPECT_TRUE(w->Shown(kNoThanks));
    w->t()->time.timeScale = 1;

    Start(4, 4);
    WinAndCount();
    w->t().RunSeconds(1);
    w->TapAndWatch(kCollect, /*pays=*/false);
    EXPECT_TRUE(w->Shown(kNext)) << "normal mode: Next is the way on whatever the ad did";
    // Waits well beyond the three seconds: pressing collect has cancelled no-thanks, not just
    // delayed it.
    w->t().RunSeconds(4);
    EXPECT_FALSE(w->Shown(kNoThanks));
}

TEST_F(GiftBox, CollectUnlocksOnlyWhenTheAdPaysAndSavesIt) {
    Start(4, 4);
    WinAndCount();
    w->TapAndWatch(kCollect, /*pays=*/false);
    EXPECT_EQ(w->SavedList("ropes").size() + w->SavedList("reels").size(), 2u);
    EXPECT_EQ(w->Attributions("rw_watch_and_get"), 0);
    EXPECT_FALSE(w->Shown(kGift + "/Reward"));

    // The same win in a fresh world, this time paid: 1 rope + 1 reel + the unlocked skin = 3
    // saved.
    Start(4, 4);
    WinAndCount();
    w->TapAndWatch(kCollect, /*pays=*/true);
    EXPECT_EQ(w->SavedList("ropes").size() + w->SavedList("reels").size(), 3u);
    EXPECT_EQ(w->Attributions("rw_watch_and_get"), 1);
    EXPECT_EQ(w->Attributions("item_unlocked"), 1);
    // The reward takes the place of the box and of the end text. The text must be back for the
    // next level, unless the end panel is already hidden.
    EXPECT_TRUE(w->Shown(kGift + "/Reward"));
    EXPECT_FALSE(w->Shown(kGift + "/GiftBox"));
    EXPECT_FALSE(w->end().endGameText->object().activeSelf());
    EXPECT_NE(w->gift().rewardImage->sprite.get(), nullptr);
    w->player.Tap(kNext);
    ASSERT_TRUE(w->t().RunUntil([&] { return LevelName() == "Level05"; }, 2));
    EXPECT_TRUE(w->end().endGameText->object().activeSelf() || !w->Shown("Canvas/EndGamePanel"));
}

TEST_F(GiftBox, DirectModeHidesTheBoxUntilTheStepThatFillsItAndMovesOnByItself) {
    Start(1, 5, /*direct=*/true);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        w->Win();
        w->t().RunSeconds(0.5);
        EXPECT_FALSE(w->Shown(kGift));
        EXPECT_FALSE(w->Shown(kNext));
        // Nothing is tapped: the next level has to arrive within 0.5 + 1.3 = 1.8 s of the win,
        // driven by the 1.5 s end panel duration.
        ASSERT_TRUE(w->t().RunUntil([&] { return LevelName() == "Level0" + std::to_string(i + 1); }, 1.3));
    }
    w->Win();
    w->t().Frame();
    EXPECT_TRUE(w->Shown(kGift));
    // In normal mode level 5 of 5 would start at 80 percent. Direct mode has hidden the earlier
    // steps, so the whole rise is shown at once.
    EXPECT_LT(std::stoi(Percent().substr(1)), 10) << "direct mode counts from zero";
    EXPECT_LT(Fill(), 0.1f) << "and its gauge rises from zero";
    w->t().RunSeconds(1.6);
    EXPECT_EQ(Percent(), "%100");
    EXPECT_TRUE(w->Shown(kCollect));
    EXPECT_EQ(LevelName(), "Level05") << "a full box waits for the player";
}

// Direct mode hides Next; a collect ad that does not pay must still leave a way on.
TEST_F(GiftBox, DirectModeCollectThatDoesNotPayLeavesNoThanksAsTheWayOn) {
    Start(5, 5, /*direct=*/true);
    WinAndCount();
    ASSERT_TRUE(w->Shown(kCollect));
    w->TapAndWatch(kCollect, /*pays=*/false);
    EXPECT_FALSE(w->Shown(kNext));
    EXPECT_TRUE(w->Shown(kNoThanks));
    w->player.Tap(kNoThanks);
    ASSERT_TRUE(w->t().RunUntil([&] { return LevelName() == "Level06"; }, 2));
}

TEST_F(GiftBox, DirectModePaidCollectMovesOnAfterTheClaimDelay) {
    Start(5, 5, /*direct=*/true);
    WinAndCount();
    w->TapAndWatch(kCollect, /*pays=*/true);
    EXPECT_FALSE(w->Shown(kNoThanks)) << "the flow moves on by itself";
    EXPECT_EQ(w->SavedList("ropes").size() + w->SavedList("reels").size(), 3u);
    EXPECT_EQ(LevelName(), "Level05");
    // The skin is saved before the level changes; the change itself follows within the 1.5 s claim
    // delay set in Start.
    ASSERT_TRUE(w->t().RunUntil([&] { return LevelName() == "Level06"; }, 1.6));
}

TEST_F(GiftBox, AFullBoxWithNothingLeftToUnlockOffersNoCollect) {
    Start(4, 4);
    // Cuts both lists to skin 0, which is owned, so nothing is left to win. The box still counts
    // to 100, but Next must stay as the way on.
    w->store().ropesList->storeObjects.resize(1);
    w->store().reelsList->storeObjects.resize(1);
    WinAndCount();
    EXPECT_EQ(Percent(), "%100");
    EXPECT_FALSE(w->Shown(kCollect));
    EXPECT_TRUE(w->Shown(kNext));
}

TEST(GiftBoxFill, FromTheLevelNumberInSinglePrecisionReachesFullOnEveryNth) {
    for (int n = 1; n <= 12; ++n)
        for (int level = 1; level <= 3 * n; ++level) {
            float before = WatchAndGetPanel::FillBefore(level, n);
            // Compared exactly, so the expected value uses the same float steps, a multiplication
            // by 1/n. For n = 4, level 4 gives 0.25 x 3 = 0.75 and level 5 gives 0.
            EXPECT_EQ(before, (1.0f / static_cast<float>(n)) * static_cast<float>((level - 1) % n));
            bool full = level % n == 0;
            // The text is cut down, so a sum slightly below 1 would show 99 and the box would
            // never look full. This checks that the last step reaches 100 for each n up to 12, and
            // that no earlier step does.
            EXPECT_EQ(WatchAndGetPanel::PercentText(before + 1.0f / static_cast<float>(n)) == "%100", full)
                << "n " << n << " level " << level;
        }
}

}  // namespace
