// The puzzle must be a puzzle: every mistake the level data lists beside a level (a belt left
// loose, an end on a decoy buckle, crossed belts fastened straight) is played through the bot's
// real drag path and must lose, and lose because the object it leaves unprotected is thrown into
// a detector, not through some other fault. The intended pairs of the same level win without a
// single detector being reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/bot/LevelBot.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    bool finished = false;
    bool won = false;
    std::string gameOver;  ///< the first detector's log line, empty when none was reached
};

std::string FileOf(int level) {
    char file[32];
    std::snprintf(file, sizeof file, "levels/level_%02d.json", level);
    return file;
}

std::vector<bot::LevelSolution> Solutions() {
    eng::test::TestApp t;
    return bot::LoadSolutions(t.app());
}

const bot::LevelSolution* Find(const std::vector<bot::LevelSolution>& all, int level) {
    auto it = std::find_if(all.begin(), all.end(), [&](auto& s) { return s.file == FileOf(level); });
    return it == all.end() ? nullptr : &*it;
}

Outcome PlayPairs(int level, const Pairs& pairs) {
    leveltest::PlayWorld w(level);
    w.t->log.SetCapture(true);
    std::vector<bot::LevelSolution> solutions = bot::LoadSolutions(w.t.app());
    auto it =
        std::find_if(solutions.begin(), solutions.end(), [&](auto& s) { return s.file == FileOf(level); });
    if (it == solutions.end()) {
        ADD_FAILURE() << FileOf(level) << " has no solution entry";
        return {};
    }
    it->pairs = pairs;  // the bot drags exactly these
    auto& b = w.t->AddSystem(
        std::make_unique<bot::LevelBot>(w.t.app(), bot::LoadBotConfig(w.t.app()), std::move(solutions)));
    b.plan = bot::BotPlan::Solve;
    b.levelsToPlay = 1;
    b.continueAfterResult = false;
    Outcome o;
    o.finished = w.t.RunUntil([&] { return b.done(); }, 40);
    if (o.finished) o.won = b.results()[0].won;
    for (const eng::LogLine& l : w.t->log.Lines())
        if (l.text.rfind("GameOver: ", 0) == 0 && o.gameOver.empty()) o.gameOver = l.text;
    return o;
}

class Mistakes : public ::testing::TestWithParam<int> {};

TEST_P(Mistakes, RightPairsWinEveryListedMistakeLoses) {
    const int level = GetParam();
    auto all = Solutions();
    const bot::LevelSolution* s = Find(all, level);
    ASSERT_NE(s, nullptr) << FileOf(level) << " has no solution entry";

    Outcome right = PlayPairs(level, s->pairs);
    ASSERT_TRUE(right.finished) << "no result with the right pairs";
    EXPECT_TRUE(right.won) << "lost with the right pairs: " << right.gameOver;
    EXPECT_EQ(right.gameOver, "") << "a detector was reached with the right pairs";

    for (const bot::LevelMistake& m : s->mistakes) {
        SCOPED_TRACE(m.name);
        Outcome wrong = PlayPairs(level, m.pairs);
        ASSERT_TRUE(wrong.finished) << "no result";
        EXPECT_FALSE(wrong.won) << "won although the mistake leaves something unprotected";
        bool cause = std::any_of(m.thrown.begin(), m.thrown.end(), [&](const std::string& prefix) {
            return wrong.gameOver.find(prefix) != std::string::npos;
        });
        EXPECT_TRUE(cause) << (wrong.gameOver.empty() ? "no detector was reached" : wrong.gameOver);
    }
}

INSTANTIATE_TEST_SUITE_P(Car, Mistakes, ::testing::Range(1, 13),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(Mistakes, TheTrickyLevelsListTheirTraps) {
    // Decoys and crossings are the levels' point; their mistakes must be in the data the test plays.
    auto all = Solutions();
    auto has = [&](int level, const std::string& prefix) {
        const bot::LevelSolution* s = Find(all, level);
        return s && std::any_of(s->mistakes.begin(), s->mistakes.end(),
                                [&](auto& m) { return m.name.rfind(prefix, 0) == 0; });
    };
    for (int level : {4, 6, 8, 9, 10, 11, 12}) EXPECT_TRUE(has(level, "Decoy")) << "level " << level;
    for (int level : {7, 9, 11}) EXPECT_TRUE(has(level, "Straight")) << "level " << level;
}

}  // namespace
