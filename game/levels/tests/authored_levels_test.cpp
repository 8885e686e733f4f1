// Every authored level, played by the bot through the real pointer path: its intended fastenings
// win, and fastening nothing loses wherever the level carries passengers or cargo.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/bot/LevelBot.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

using leveltest::PlayWithBot;

class AuthoredLevel : public ::testing::TestWithParam<int> {};

TEST_P(AuthoredLevel, IntendedFasteningsWin) {
    auto o = PlayWithBot(GetParam(), bot::BotPlan::Solve);
    ASSERT_TRUE(o.finished) << "level " << GetParam() << " gave no result";
    auto solution = leveltest::SolutionOf(GetParam());
    ASSERT_TRUE(solution) << leveltest::LevelFile(GetParam()) << " has no solution entry";
    EXPECT_EQ(o.root, solution->root) << "the bot played another level";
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

INSTANTIATE_TEST_SUITE_P(CarAndTruck, AuthoredLevel, ::testing::ValuesIn(leveltest::AuthoredLevels()));

TEST(AuthoredLevels, EveryListedLevelHasASolutionWithOnePairPerBelt) {
    eng::test::TestApp t;
    auto solutions = bot::LoadSolutions(t.app());
    const std::vector<std::string> listed = leveltest::AuthoredLevelFiles();
    ASSERT_FALSE(listed.empty()) << "content/resources/LevelList.json lists no level";
    // A level file the list leaves out is never played, nor tested.
    for (const auto& entry :
         std::filesystem::directory_iterator(eng::test::SourceDir() + "/content/levels")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("level_", 0) != 0 || entry.path().extension() != ".json") continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), "levels/" + name), listed.end())
            << name << " is not in the level list";
    }
    for (const std::string& f : listed) {
        auto it = std::find_if(solutions.begin(), solutions.end(), [&](auto& s) { return s.file == f; });
        ASSERT_NE(it, solutions.end()) << f;
        EXPECT_FALSE(it->pairs.empty()) << f;
        EXPECT_TRUE(it->hasCargo) << f;
    }
}

}  // namespace
