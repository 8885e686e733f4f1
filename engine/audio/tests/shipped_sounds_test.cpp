// The game's own sounds as the build makes them (content/sounds): every listed sound decodes, the
// music loop is at least a minute long, and the busiest moment of a level (the music under a
// crash moment: the music, the running engine, the last count still ringing, the crash and the
// whoosh, and a tap on a button) stays below full scale.
#include <fstream>

#include "engine/audio/tests/AudioTestSupport.h"

namespace eng::test {
namespace {

struct ShippedSounds : ::testing::Test {
    TestApp app;
    Audio* audio = nullptr;
    Json list;
    void SetUp() override {
        std::ifstream in(SourceDir() + "/content/sounds/sounds.json");
        ASSERT_TRUE(in) << "the build writes content/sounds (tools/make_sounds.py)";
        list = ParseJson(std::string(std::istreambuf_iterator<char>(in), {})).value_or(Json());
        ASSERT_TRUE(list.is_object());
        audio = &app->AddSystem(std::make_unique<Audio>(app.app(), AudioOptions{}));
        ASSERT_TRUE(audio->WaitUntilLoaded());
        app.Frame();
    }
};

TEST_F(ShippedSounds, EveryListedSoundLoadsAndTheMusicRunsAMinute) {
    for (const LogLine& l : app->log.Lines()) EXPECT_NE(l.level, LogLevel::Warning) << l.text;
    ASSERT_GE(list["effects"].size(), 17u);
    for (auto& [name, tuning] : list["effects"].items()) {
        SCOPED_TRACE(name);
        EXPECT_NE(audio->PlayEffect(name), 0u);
        EXPECT_GT(tuning.value("seconds", 0.0), 0.05);
        EXPECT_LT(tuning.value("seconds", 0.0), 3.0) << "effects are short; long sound is music";
    }
    EXPECT_GE(list["music"]["music_loop"].value("seconds", 0.0), 60.0);
}

TEST_F(ShippedSounds, TheCrashMomentDoesNotClip) {
    audio->PlayMusic("music_loop", 0);
    audio->PlayEffect("engine_drive", {.loop = true});
    SleepSeconds(0.3);
    audio->capture().ResetOutput();
    audio->PlayEffect("countdown_go");
    SleepSeconds(0.3);
    for (const char* name : {"crash", "whoosh", "button_pop"}) audio->PlayEffect(name);
    SleepSeconds(1.0);
    const AudioOutputStats out = audio->capture().output();
    EXPECT_GT(out.peak, 0.2f) << "it was heard";
    EXPECT_LT(out.peak, 0.99f);
    EXPECT_EQ(out.clipped, 0u);
}

}  // namespace
}  // namespace eng::test
