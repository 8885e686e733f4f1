// What a player hears in a level, through the mixer's capture sink (SDL's dummy driver): the zip
// of a belt pulled out, the buckle's click or the thunk of a miss, the drive, the crash and the
// outcome; and silence with the sound setting off. Haptics follow the vibration setting.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/Audio.h"
#include "game/bot/LevelBot.h"
#include "game/core/GameSounds.h"
#include "game/levels/Belt_Car.h"
#include "game/levels/Buckle.h"
#include "game/levels/tests/LevelWorld.h"
#include "game/levels/tests/PlayWorld.h"

namespace {

using leveltest::BeltJson;
using leveltest::BuckleJson;

// A scene with one belt and one buckle and no level component, so there is no drive or countdown
// to mix its sounds with those of the belt.
struct BeltSounds : ::testing::Test {
    leveltest::LevelWorld w;
    eng::Audio* audio = nullptr;
    Belt_Car* end = nullptr;
    Buckle* buckle = nullptr;

    void SetUp() override {
        audio = eng::Audio::TryOf(w.t.app());
        ASSERT_NE(audio, nullptr);
        // Loading has to be over before the first drag; otherwise a missing sound could merely
        // mean one that was not ready yet.
        ASSERT_TRUE(audio->WaitUntilLoaded()) << "the build makes content/sounds";
        eng::SceneObject* root = w.Build(R"({ "name": "Level", "children": [
            { "name": "Ropes", "children": [ )" +
                                         BeltJson("BeltA", -1.2f) +
                                         R"( ] },
            { "name": "Buckles", "children": [ )" +
                                         BuckleJson("B1", 0) + R"( ] } ] })");
        ASSERT_NE(root, nullptr);
        end = root->transform().Find("Ropes/BeltA/End")->object().GetComponent<Belt_Car>();
        buckle = root->transform().Find("Buckles/B1")->object().GetComponent<Buckle>();
        // The settings live in the data manager, so the tests wait until it is done, for two
        // seconds at most.
        ASSERT_TRUE(w.t.RunUntil([&] { return w.dm->GetIsDone(); }, 2));
        w.t.Frames(2);
        // Cleared last, so the counts hold only what the test itself causes and the first event is
        // the first one of its drag.
        audio->capture().Clear();
    }
    const eng::AudioCapture& heard() { return audio->capture(); }
};

TEST_F(BeltSounds, PullingPlaysTheZipAndFasteningTheClickOnce) {
    w.Drag(w.ScreenOf(end->object()), w.ScreenOf(buckle->object()));
    ASSERT_TRUE(end->isConnected);
    // A few frames more, so that a zip or click repeated after the release would be counted too.
    w.t.Frames(10);
    EXPECT_EQ(heard().Effects("belt_zip"), 1);
    EXPECT_EQ(heard().Effects("buckle_click"), 1);
    EXPECT_EQ(heard().Effects("buckle_wrong"), 0);
    EXPECT_EQ(heard().events().front().name, "belt_zip")
        << "the zip comes first, as the belt leaves the reel";
}

TEST_F(BeltSounds, ReleasingOverNoBuckleThunksInsteadOfClicking) {
    // The end is let go 150 screen units from where it was picked up, a spot with no buckle under
    // it.
    w.Drag(w.ScreenOf(end->object()), w.ScreenOf(end->object()) + eng::Vec2{0, -150});
    ASSERT_FALSE(end->isConnected);
    EXPECT_EQ(heard().Effects("buckle_wrong"), 1);
    EXPECT_EQ(heard().Effects("buckle_click"), 0);
}

TEST_F(BeltSounds, SoundOffPlaysNothingAndVibrationOffGivesNoPulse) {
    GameSounds::SetSoundOn(false);
    GameSounds::SetVibrationOn(false);
    EXPECT_TRUE(w.dm->GetMuteSFX());
    // One call must reach both places: the stored setting and the mixer that obeys it.
    EXPECT_TRUE(audio->effectsMuted());
    // A pulse can be seen only as a line in the log, so older lines are dropped before the drag.
    w.t->log.ClearCaptured();
    w.Drag(w.ScreenOf(end->object()), w.ScreenOf(buckle->object()));
    ASSERT_TRUE(end->isConnected);
    // Without a name, Effects counts every effect, so no sound of any kind may slip through.
    EXPECT_EQ(heard().Effects(), 0);
    EXPECT_FALSE(w.t->log.Contains("Haptic: medium"));

    GameSounds::SetSoundOn(true);
    w.Drag(w.ScreenOf(end->object()), w.ScreenOf(end->object()) + eng::Vec2{0, -150});
    // The capture was not cleared in between, so exactly one zip also proves that the muted drag
    // left none behind.
    EXPECT_EQ(heard().Effects("belt_zip"), 1) << "back on at once";
}

// A whole level played by the bot through the real pointer path, in the level-play scene.
struct Outcome {
    // finished stays false if the audio or the data never got ready or the bot ran out of time.
    // won says nothing until finished is true, so tests assert finished first.
    bool finished = false, won = false;
    // A copy that outlives the world in which the sounds were played.
    eng::AudioCapture capture;
};

// Results go into the caller's Outcome, and an early return leaves it untouched, which the caller
// sees as not finished. The whole world lives inside this call, so two calls in one test cannot
// hear each other.
void PlayLevel(Outcome& o, int level, bot::BotPlan plan, bool soundOn = true) {
    leveltest::PlayWorld w(level);
    eng::Audio* audio = eng::Audio::TryOf(w.t.app());
    if (!audio || !audio->WaitUntilLoaded()) return;
    if (!w.t.RunUntil([] { return DataManager::Instance() && DataManager::Instance()->GetIsDone(); }, 5))
        return;
    // Only after the data manager is done, because the setting is kept there, and before the bot
    // exists, so the whole play runs under it.
    GameSounds::SetSoundOn(soundOn);
    auto& b = w.t->AddSystem(std::make_unique<bot::LevelBot>(w.t.app(), bot::LoadBotConfig(w.t.app()),
                                                             bot::LoadSolutions(w.t.app())));
    b.plan = plan;
    b.levelsToPlay = 1;
    // The bot stops at the result; going on would mix the next level's sounds into the counts.
    b.continueAfterResult = false;
    o.finished = w.t.RunUntil([&] { return b.done(); }, 40);
    // The result is read only when the bot is done, since before that the list may have no first
    // entry.
    if (o.finished) o.won = b.results()[0].won;
    w.t.Frames(5);
    // Copied event by event before the world and its audio go away at the end of this function.
    // Nothing was cleared earlier, so the music's start is included.
    for (const eng::AudioEvent& e : audio->capture().events()) o.capture.Record(e);
}

constexpr int kFirstCar = 4, kSecondTruck = 2;

TEST(LevelSounds, AWonLevelDrivesCountsDownAndPlaysTheFanfare) {
    Outcome o;
    PlayLevel(o, kFirstCar, bot::BotPlan::Solve);
    ASSERT_TRUE(o.finished);
    ASSERT_TRUE(o.won);
    const eng::AudioCapture& c = o.capture;
    EXPECT_EQ(c.Effects("engine_start"), 1);
    EXPECT_EQ(c.Effects("engine_drive"), 1);
    EXPECT_EQ(c.Count(eng::AudioEvent::Kind::Stop, "engine_drive"), 1)
        << "the running engine stops at the end";
    // The car shows three numbers, 3, 2 and 1: two of them beep and one has the go sound, three
    // sounds in all.
    EXPECT_EQ(c.Effects("countdown_beep"), 2);
    EXPECT_EQ(c.Effects("countdown_go"), 1);
    // The crash belongs to the car's drive and not to losing, so it is heard on a win as well. For
    // the truck it is the other way round.
    EXPECT_EQ(c.Effects("crash"), 1);
    EXPECT_EQ(c.Effects("win_fanfare"), 1);
    EXPECT_EQ(c.Effects("loss_sting"), 0);
    // A lower bound only, as the number of clicks depends on how many belts the level has.
    EXPECT_GE(c.Effects("buckle_click"), 1);
    EXPECT_EQ(c.Count(eng::AudioEvent::Kind::Music, "music_loop"), 1);
}

TEST(LevelSounds, ALostLevelCrashesAndPlaysTheLossSting) {
    Outcome o;
    PlayLevel(o, kFirstCar, bot::BotPlan::FastenNothing);
    ASSERT_TRUE(o.finished);
    ASSERT_FALSE(o.won);
    EXPECT_EQ(o.capture.Effects("crash"), 1);
    EXPECT_EQ(o.capture.Effects("whoosh"), 1);
    EXPECT_EQ(o.capture.Effects("loss_sting"), 1);
    EXPECT_EQ(o.capture.Effects("win_fanfare"), 0);
}

// The truck counts down from five, and its loss is cargo hitting the road.
TEST(LevelSounds, TheTruckDrivesCountsFiveAndALostOneCrashes) {
    Outcome won, lost;
    PlayLevel(won, kSecondTruck, bot::BotPlan::Solve);
    ASSERT_TRUE(won.finished);
    ASSERT_TRUE(won.won);
    EXPECT_EQ(won.capture.Effects("engine_start"), 1);
    EXPECT_EQ(won.capture.Count(eng::AudioEvent::Kind::Stop, "engine_drive"), 1);
    // Five numbers are shown, so four beeps and one go sound.
    EXPECT_EQ(won.capture.Effects("countdown_beep"), 4);
    EXPECT_EQ(won.capture.Effects("countdown_go"), 1);
    EXPECT_EQ(won.capture.Effects("win_fanfare"), 1);
    EXPECT_EQ(won.capture.Effects("crash"), 0);
    PlayLevel(lost, kSecondTruck, bot::BotPlan::FastenNothing);
    ASSERT_TRUE(lost.finished);
    ASSERT_FALSE(lost.won);
    EXPECT_EQ(lost.capture.Effects("crash"), 1);
    EXPECT_EQ(lost.capture.Effects("loss_sting"), 1);
}

TEST(LevelSounds, WithTheSoundOffALevelIsSilentButTheMusicPlays) {
    Outcome o;
    PlayLevel(o, kFirstCar, bot::BotPlan::Solve, /*soundOn=*/false);
    ASSERT_TRUE(o.finished);
    // The setting silences effects alone, which is why the music is counted separately.
    EXPECT_EQ(o.capture.Effects(), 0);
    EXPECT_EQ(o.capture.Count(eng::AudioEvent::Kind::Music), 1);
}

}  // namespace
