// What the reward panels sound like in the game scene: the gift box fills with rising ticks and
// opens with a flurry, and the skin it unlocks sparkles.
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "game/ui/tests/StoreWorld.h"

namespace {

TEST(RewardSounds, TheGiftBoxFillsOpensAndUnlocksAudibly) {
    storetest::StoreWorld w(4, std::vector<int>{0}, std::vector<int>{0});
    w.remote().remote_watchandget_interval = 4;
    w.remote().remote_direct_inter_on_off = false;
    w.remote().remote_endpanel_duration = 1.5f;
    w.remote().remote_overworld_on_off = false;
    eng::Audio* audio = eng::Audio::TryOf(w.app());
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->WaitUntilLoaded());
    w.t().Frame();
    audio->capture().Clear();
    w.Win();
    w.t().RunSeconds(1.6);
    EXPECT_EQ(audio->capture().Effects("gift_fill"), 1);
    EXPECT_EQ(audio->capture().Effects("gift_open"), 0);
    w.TapAndWatch("Canvas/WatchAndGetPanel/CollectButton", /*pays=*/true);
    EXPECT_EQ(audio->capture().Effects("gift_open"), 1);
    EXPECT_EQ(audio->capture().Effects("store_unlock"), 1);
}

}  // namespace
