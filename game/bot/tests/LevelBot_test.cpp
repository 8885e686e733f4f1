// The bot as `--autoplay` runs it: from the boot scene, through consent and test ads, level after
// level through the end-of-level panel.
#include "game/bot/LevelBot.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/testkit/TestKit.h"

namespace {

// Setting levelsToPlay to 4 makes done() true only once the fourth result has been handed over,
// not when that level is won. The run therefore goes on through the panels after the fourth win.
TEST(LevelBotAutoplay, PlaysLevelsInARowFromTheBootScene) {
    eng::test::TempDir data;
    eng::test::TestApp t;
    t->log.SetEcho(std::getenv("STRAPGO_ECHO") != nullptr);
    t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {}, /*offline=*/true)));
    app::EngineSetup setup;
    app::InstallEngine(t.app(), setup);
    auto& b = t->AddSystem(
        std::make_unique<bot::LevelBot>(t.app(), bot::LoadBotConfig(t.app()), bot::LoadSolutions(t.app())));
    b.levelsToPlay = 4;
    ASSERT_TRUE(t->LoadSceneNow(0));
    ASSERT_TRUE(t.RunUntil([&] { return b.done(); }, 120))
        << "the bot gave " << b.results().size() << " results";
    for (int i = 0; i < 4; ++i) {
        char file[32];
        // The index is zero-based and the file names start at 1, padded to two digits: i = 0 gives
        // "levels/level_01.json".
        std::snprintf(file, sizeof file, "levels/level_%02d.json", i + 1);
        EXPECT_EQ(b.results()[i].index, i + 1);
        EXPECT_EQ(b.results()[i].file, file);
        EXPECT_TRUE(b.results()[i].won) << file;
    }
    EXPECT_FALSE(b.stuck());
}

TEST(LevelBotConfig, BrokenFilesFallBackToDefaults) {
    eng::test::TempDir content;
    content.Write("levels/solutions.json", "{ not json");
    // Valid JSON with wrong contents: goButton is a number, so the built-in path must stand, and
    // neither answer is usable, one having no taps and the other being a bare string.
    content.Write("levels/bot.json", R"({"goButton": 5, "answers": [{"when": "A"}, "x"]})");
    eng::test::TestApp t(eng::test::TestAppOptions{content.str()});
    t->log.SetEcho(false);
    EXPECT_TRUE(bot::LoadSolutions(t.app()).empty());
    bot::BotConfig c = bot::LoadBotConfig(t.app());
    EXPECT_EQ(c.goButton, "Canvas/InGamePanel/GoButton");
    EXPECT_TRUE(c.answers.empty());
    // Two levels go in and one comes out. "a.json" keeps its two-part pair and loses the one-part
    // pair, while "b.json", with no root and no pairs, is dropped.
    content.Write(
        "levels/solutions.json",
        R"({"levels": {"a.json": {"root": "A", "pairs": [["E", "B"], ["bad"]]}, "b.json": {"pairs": []}}})");
    auto s = bot::LoadSolutions(t.app());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].pairs.size(), 1u);
}

}  // namespace
