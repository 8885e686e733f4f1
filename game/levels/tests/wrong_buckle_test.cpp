// The puzzle must be a puzzle: every mistake the level data lists beside a level (a belt left
// loose, an end on a decoy buckle, crossed belts fastened straight) is played through the bot's
// real drag path and must lose, and lose because the object it leaves unprotected is thrown into
// a detector, not through some other fault. The intended pairs of the same level win without a
// single detector being reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/bot/LevelBot.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

using leveltest::PlayWithBot;
using leveltest::SolutionOf;

class Mistakes : public ::testing::TestWithParam<int> {};

TEST_P(Mistakes, RightPairsWinEveryListedMistakeLoses) {
    const int level = GetParam();
    auto s = SolutionOf(level);
    ASSERT_TRUE(s) << leveltest::LevelFile(level) << " has no solution entry";

    auto right = PlayWithBot(level, bot::BotPlan::Solve);
    ASSERT_TRUE(right.finished) << "no result with the right pairs";
    EXPECT_TRUE(right.won) << "lost with the right pairs: " << right.gameOver;
    EXPECT_EQ(right.gameOver, "") << "a detector was reached with the right pairs";

    for (const bot::LevelMistake& m : s->mistakes) {
        SCOPED_TRACE(m.name);
        auto wrong = PlayWithBot(level, bot::BotPlan::Solve, m.pairs);
        ASSERT_TRUE(wrong.finished) << "no result";
        EXPECT_FALSE(wrong.won) << "won although the mistake leaves something unprotected";
        bool cause = std::any_of(m.thrown.begin(), m.thrown.end(), [&](const std::string& prefix) {
            return wrong.gameOver.find(prefix) != std::string::npos;
        });
        EXPECT_TRUE(cause) << (wrong.gameOver.empty() ? "no detector was reached" : wrong.gameOver);
    }
}

INSTANTIATE_TEST_SUITE_P(CarAndTruck, Mistakes, ::testing::ValuesIn(leveltest::AuthoredLevels()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(Mistakes, TheTrickyLevelsListTheirTraps) {
    // Decoys and crossings are the levels' point; their mistakes must be in the data the test plays.
    auto has = [&](int level, const std::string& prefix) {
        auto s = SolutionOf(level);
        return s && std::any_of(s->mistakes.begin(), s->mistakes.end(),
                                [&](auto& m) { return m.name.rfind(prefix, 0) == 0; });
    };
    for (int level : {7, 8, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})
        EXPECT_TRUE(has(level, "Decoy")) << "level " << level;
    for (int level : {12, 13, 16, 20, 21}) EXPECT_TRUE(has(level, "Straight")) << "level " << level;
}

}  // namespace
