// The bot as `--autoplay` runs it: from the boot scene, through consent and test ads, level after
// level through the end-of-level panel.
#include "game/bot/LevelBot.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/testkit/TestKit.h"

namespace {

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
    // The level map is on by default: it opens at start and after every Next, and the bot goes on
    // through its play button.
    int mapOpenings = 0;
    bool mapShown = false;
    ASSERT_TRUE(t.RunUntil(
        [&] {
            eng::SceneObject* map = t->Find("Canvas/OverworldPanel");
            bool shown = map && map->activeInHierarchy();
            mapOpenings += shown && !mapShown;
            mapShown = shown;
            return b.done();
        },
        120))
        << "the bot gave " << b.results().size() << " results";
    // A level's result is given once the next level shows, so the map opens after the fourth win too.
    EXPECT_EQ(mapOpenings, 5) << "at start and after each of the four wins";
    for (int i = 0; i < 4; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "levels/level_%02d.json", i + 1);
        EXPECT_EQ(b.results()[i].index, i + 1);
        EXPECT_EQ(b.results()[i].file, file);
        EXPECT_TRUE(b.results()[i].won) << file;
        EXPECT_TRUE(b.results()[i].got.empty()) << file << ": the bot declines offers by default";
    }
    EXPECT_FALSE(b.stuck());
}

// A level the bot cannot solve (here: its solution names belt ends the level does not have, as for
// a level built without its belts) ends in one "gave up" result after a bound, not an endless retry.
TEST(LevelBotAutoplay, GivesUpOnALevelItCannotSolveAfterABound) {
    struct Case {
        int fastenTries;
        double stuckAfter;
        const char* why;
    };
    const Case cases[] = {{2, 600, "nothing fastened after 2 tries"}, {100, 30, "no result after 30 s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        eng::test::TempDir data;
        eng::test::TestApp t;
        t->log.SetEcho(false);
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {}, /*offline=*/true)));
        app::EngineSetup setup;
        app::InstallEngine(t.app(), setup);
        bot::LevelSolution s;
        s.file = "levels/level_01.json";
        s.root = "Level01";
        s.pairs = {{"NoSuchEnd", "NoSuchBuckle"}};
        auto& b = t->AddSystem(std::make_unique<bot::LevelBot>(t.app(), bot::LoadBotConfig(t.app()),
                                                               std::vector<bot::LevelSolution>{s}));
        b.fastenTries = c.fastenTries;
        b.stuckAfter = c.stuckAfter;
        ASSERT_TRUE(t->LoadSceneNow(0));
        ASSERT_TRUE(t.RunUntil([&] { return b.done(); }, 300));
        ASSERT_EQ(b.results().size(), 1u);
        EXPECT_TRUE(b.results()[0].gaveUp);
        EXPECT_FALSE(b.results()[0].won);
        EXPECT_EQ(b.results()[0].why, c.why);
        EXPECT_TRUE(b.stuck());
        EXPECT_EQ(t->log.Count(std::string("LevelBot: giving up on Level01: ") + c.why), 1);
        t.RunSeconds(5);
        EXPECT_EQ(b.results().size(), 1u) << "the bot went on after giving up";
    }
}

TEST(LevelBotConfig, BrokenFilesFallBackToDefaults) {
    eng::test::TempDir content;
    content.Write("levels/solutions.json", "{ not json");
    content.Write("levels/bot.json", R"({"goButton": 5, "answers": [{"when": "A"}, "x"]})");
    eng::test::TestApp t(eng::test::TestAppOptions{content.str()});
    t->log.SetEcho(false);
    EXPECT_TRUE(bot::LoadSolutions(t.app()).empty());
    bot::BotConfig c = bot::LoadBotConfig(t.app());
    EXPECT_EQ(c.goButton, "Canvas/InGamePanel/GoButton");
    EXPECT_TRUE(c.answers.empty());
    content.Write(
        "levels/solutions.json",
        R"({"levels": {"a.json": {"root": "A", "pairs": [["E", "B"], ["bad"]]}, "b.json": {"pairs": []}}})");
    auto s = bot::LoadSolutions(t.app());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].pairs.size(), 1u);
}

}  // namespace
