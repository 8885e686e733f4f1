// The puzzle must be a puzzle: every mistake the level data lists beside a level (a belt left
// loose, an end on a decoy buckle, crossed belts fastened straight) is played through the bot's
// real drag path and must lose, and lose because the object it leaves unprotected is thrown into
// a detector, not through some other fault. The intended pairs of the same level win without a
// single detector being reached. Both at 60 frames a second and at 20, where a slow phone runs
// several physics steps per frame: there the truck pulls away more gently (its drive force is added
// once a frame, so it pushes for fewer steps), and the few loose crates that then stay on are
// listed, so a change to the physics that saves or loses any other load shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/bot/LevelBot.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

using leveltest::PlayWithBot;
using leveltest::SolutionOf;

struct Pace {
    int level;
    double frameTime;
};

// The mistakes that win at 20 frames a second: the lowest crates of three truck towers stay on.
struct Forgiven {
    int level;
    const char* mistake;
};
constexpr Forgiven kForgivenAt20fps[] = {{3, "Loose1"},  {3, "Loose2"},  {19, "Loose1"}, {19, "Loose2"},
                                         {23, "Loose1"}, {23, "Loose2"}, {24, "Loose1"}};

bool ForgivenAt(double frameTime, int level, const std::string& mistake) {
    return frameTime > 1.0 / 30 &&
           std::any_of(std::begin(kForgivenAt20fps), std::end(kForgivenAt20fps),
                       [&](const Forgiven& f) { return f.level == level && mistake == f.mistake; });
}

class Mistakes : public ::testing::TestWithParam<Pace> {};

TEST_P(Mistakes, RightPairsWinEveryListedMistakeLoses) {
    const int level = GetParam().level;
    const double frameTime = GetParam().frameTime;
    auto s = SolutionOf(level);
    ASSERT_TRUE(s) << leveltest::LevelFile(level) << " has no solution entry";

    auto sounds = std::make_shared<eng::SoundLibrary>();  // decoded once for every attempt
    auto right = PlayWithBot(level, bot::BotPlan::Solve, std::nullopt, frameTime, sounds);
    ASSERT_TRUE(right.finished) << "no result with the right pairs";
    EXPECT_TRUE(right.won) << "lost with the right pairs: " << right.gameOver;
    EXPECT_EQ(right.gameOver, "") << "a detector was reached with the right pairs";

    for (const bot::LevelMistake& m : s->mistakes) {
        SCOPED_TRACE(m.name);
        auto wrong = PlayWithBot(level, bot::BotPlan::Solve, m.pairs, frameTime, sounds);
        ASSERT_TRUE(wrong.finished) << "no result";
        if (ForgivenAt(frameTime, level, m.name)) {
            EXPECT_TRUE(wrong.won) << "lost at 20 frames a second, which it used to win: " << wrong.gameOver;
            continue;
        }
        EXPECT_FALSE(wrong.won) << "won although the mistake leaves something unprotected";
        bool cause = std::any_of(m.thrown.begin(), m.thrown.end(), [&](const std::string& prefix) {
            return wrong.gameOver.find(prefix) != std::string::npos;
        });
        EXPECT_TRUE(cause) << (wrong.gameOver.empty() ? "no detector was reached" : wrong.gameOver);
    }
}

std::vector<Pace> EveryLevelAtBothPaces() {
    std::vector<Pace> out;
    for (double frameTime : {1.0 / 60, 1.0 / 20})
        for (int level : leveltest::AuthoredLevels()) out.push_back({level, frameTime});
    return out;
}

INSTANTIATE_TEST_SUITE_P(CarAndTruck, Mistakes, ::testing::ValuesIn(EveryLevelAtBothPaces()),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) +
                                    (info.param.frameTime > 1.0 / 30 ? "At20fps" : "");
                         });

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
