// Every authored level, played by the bot through the real pointer path: its intended fastenings
// win, and fastening nothing loses wherever the level carries passengers or cargo.
#include <gtest/gtest.h>

#include "game/bot/LevelBot.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

using leveltest::PlayWithBot;

class AuthoredLevel : public ::testing::TestWithParam<int> {};

TEST_P(AuthoredLevel, IntendedFasteningsWin) {
    auto o = PlayWithBot(GetParam(), bot::BotPlan::Solve);
    ASSERT_TRUE(o.finished) << "level " << GetParam() << " gave no result";
    char root[16];
    std::snprintf(root, sizeof root, "Level%02d", GetParam());
    EXPECT_EQ(o.root, root);
    EXPECT_TRUE(o.won) << "level " << GetParam() << " was lost with every belt fastened";
}

TEST_P(AuthoredLevel, IntendedFasteningsWinAtTwentyFramesASecond) {
    // A slow phone (or a software renderer) runs several physics steps per frame; the level must
    // play the same.
    auto o = PlayWithBot(GetParam(), bot::BotPlan::Solve, std::nullopt, 0.05);
    ASSERT_TRUE(o.finished) << "level " << GetParam() << " gave no result";
    EXPECT_TRUE(o.won) << "level " << GetParam() << " was lost at 20 frames a second";
}

TEST_P(AuthoredLevel, FasteningNothingLoses) {
    auto o = PlayWithBot(GetParam(), bot::BotPlan::FastenNothing);
    ASSERT_TRUE(o.finished) << "level " << GetParam() << " gave no result";
    EXPECT_FALSE(o.won) << "level " << GetParam() << " was won with nothing fastened";
}

INSTANTIATE_TEST_SUITE_P(CarAndTruck, AuthoredLevel, ::testing::Range(1, 25));

TEST(AuthoredLevels, EveryListedLevelHasASolutionWithOnePairPerBelt) {
    eng::test::TestApp t;
    auto solutions = bot::LoadSolutions(t.app());
    auto list = eng::ParseJson(*t->ReadContent("resources/LevelList.json"));
    ASSERT_TRUE(list);
    ASSERT_GE((*list)["all"].size(), 24u);
    for (const eng::Json& f : (*list)["all"]) {
        auto it = std::find_if(solutions.begin(), solutions.end(),
                               [&](auto& s) { return s.file == f.get<std::string>(); });
        ASSERT_NE(it, solutions.end()) << f;
        EXPECT_FALSE(it->pairs.empty()) << f;
        EXPECT_TRUE(it->hasCargo) << f;
    }
}

}  // namespace
