// A wrong buckle must cost the level: every belt is fastened, through the bot's real drag path,
// but an end goes to a buckle that is not its own (a decoy), so the invisible collider swings off
// its passenger and the crash throws them out. The intended pairs of the same level win.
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
    std::string gameOver;  ///< the detector's log line, empty when none was reached
};

Outcome PlayPairs(int level, const Pairs& pairs) {
    leveltest::PlayWorld w(level);
    w.t->log.SetCapture(true);
    std::vector<bot::LevelSolution> solutions = bot::LoadSolutions(w.t.app());
    char file[32];
    std::snprintf(file, sizeof file, "levels/level_%02d.json", level);
    auto it = std::find_if(solutions.begin(), solutions.end(), [&](auto& s) { return s.file == file; });
    if (it == solutions.end()) {
        ADD_FAILURE() << file << " has no solution entry";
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
        if (l.text.rfind("GameOver: ", 0) == 0) o.gameOver = l.text;
    return o;
}

struct WrongChoice {
    const char* name;
    int level;
    Pairs right;
    Pairs wrong;
    std::string thrown;  ///< the object the crash must throw into a detector
};

void PrintTo(const WrongChoice& c, std::ostream* os) {
    *os << c.name;
}

class WrongBuckle : public ::testing::TestWithParam<WrongChoice> {};

TEST_P(WrongBuckle, RightPairsWinWrongPairsLose) {
    const WrongChoice& c = GetParam();
    Outcome right = PlayPairs(c.level, c.right);
    ASSERT_TRUE(right.finished) << c.name << ": no result with the right pairs";
    EXPECT_TRUE(right.won) << c.name << ": lost with the right pairs";
    EXPECT_EQ(right.gameOver, "") << c.name << ": a detector was reached with the right pairs";

    Outcome wrong = PlayPairs(c.level, c.wrong);
    ASSERT_TRUE(wrong.finished) << c.name << ": no result with the wrong pairs";
    EXPECT_FALSE(wrong.won) << c.name << ": won with a belt on the wrong buckle";
    // The loss is the wrongly belted passenger thrown out, not some other fault.
    EXPECT_NE(wrong.gameOver.find(c.thrown), std::string::npos)
        << c.name << ": " << (wrong.gameOver.empty() ? "no detector was reached" : wrong.gameOver);
}

// Level 8 carries two decoys; its front-left belt ends up on either one instead of its own buckle
// (the back seat's decoy also swings the plate down), and the front-left passenger goes out.
const Pairs kGoldieRight = {{"Ropes/Belt1/End", "Buckles/Buckle1"},
                            {"Ropes/Belt2/End", "Buckles/Buckle2"},
                            {"Ropes/Belt3/End", "Buckles/Buckle3"}};

INSTANTIATE_TEST_SUITE_P(Car, WrongBuckle,
                         ::testing::Values(WrongChoice{"GoldieFrontDecoy",
                                                       8,
                                                       kGoldieRight,
                                                       {{"Ropes/Belt1/End", "Buckles/Decoy1"},
                                                        {"Ropes/Belt2/End", "Buckles/Buckle2"},
                                                        {"Ropes/Belt3/End", "Buckles/Buckle3"}},
                                                       "Level08/Passengers/Passenger1/"},
                                           WrongChoice{"GoldieBackDecoy",
                                                       8,
                                                       kGoldieRight,
                                                       {{"Ropes/Belt1/End", "Buckles/Decoy2"},
                                                        {"Ropes/Belt2/End", "Buckles/Buckle2"},
                                                        {"Ropes/Belt3/End", "Buckles/Buckle3"}},
                                                       "Level08/Passengers/Passenger1/"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
