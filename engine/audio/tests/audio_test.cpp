// The mixer on SDL's dummy driver: effects by name, the voice cap, variation, mutes, music with
// its cross-fade, pause with the app, and bad sound files.
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/tests/AudioTestSupport.h"

namespace eng::test {
namespace {

using Kind = AudioEvent::Kind;

TEST_F(AudioTest, AnEffectIsRecordedAndReachesTheOutput) {
    AddEffect("click", ToneWav(0.4));
    Audio& a = Start();
    EXPECT_EQ(a.driver(), "dummy");
    // This first reading shows that the output is quiet by itself, so the peak measured below can
    // only come from the click.
    EXPECT_LT(PeakOver(a, 0.1), 0.01f) << "silence before anything plays";
    VoiceId v = a.PlayEffect("click", {.volume = 0.5f});
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(a.IsPlaying(v));
    ASSERT_EQ(a.capture().Effects("click"), 1);
    EXPECT_NEAR(a.capture().events().back().volume, 0.5f, 1e-4);
    // The reading takes about 0.21 s with its drain, inside the 0.4 s tone. A tone peaking at 0.5,
    // played at volume 0.5, should reach about 0.25; at full volume it would come near 0.5 and
    // break the upper bound.
    float peak = PeakOver(a, 0.15);
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.4f) << "half volume of a half-scale tone";
    EXPECT_EQ(a.capture().output().clipped, 0u);
    app.RunSeconds(0.5);
    EXPECT_FALSE(a.IsPlaying(v)) << "a 0.4 s sound is over after 0.5 s";
}

TEST_F(AudioTest, NothingIsDecodedUntilASoundIsAskedFor) {
    AddEffect("click", ToneWav(0.2));
    Audio& a = Start(8, /*load=*/false);
    // Real time passes here, not just frames, so that a decode started too early on another thread
    // would have had time to finish and show up in loaded().
    SleepSeconds(0.2);
    app.Frames(3);
    EXPECT_FALSE(a.loaded()) << "an App that plays nothing pays nothing";
    EXPECT_EQ(a.PlayEffect("click"), 0u) << "not decoded yet: nothing plays, and loading begins";
    // The refused play above is what set the loading off. The predicate sleeps because decoding
    // takes real time, however quickly the test's frames go by.
    EXPECT_TRUE(app.RunUntil([&] {
        SleepSeconds(0.01);
        return a.loaded();
    }));
    EXPECT_NE(a.PlayEffect("click"), 0u);
}

TEST_F(AudioTest, TheVoiceCapStealsTheOldest) {
    // Two-second tones outlast the few frames run here, so no voice falls free and the fourth play
    // has to steal. The frame between plays puts each start in a frame of its own, which leaves no
    // doubt about which is oldest.
    for (const char* n : {"a", "b", "c", "d"}) AddEffect(n, ToneWav(2));
    Audio& a = Start(3);
    VoiceId first = a.PlayEffect("a");
    app.Frame();
    a.PlayEffect("b");
    app.Frame();
    a.PlayEffect("c");
    app.Frame();
    a.PlayEffect("d");
    const AudioEvent& d = a.capture().events().back();
    EXPECT_EQ(d.stole, "a");
    EXPECT_EQ(d.voice, a.capture().events().front().voice) << "the oldest voice is reused";
    EXPECT_FALSE(a.IsPlaying(first));
    app.Frame();
    // After d took a's voice the order of age is b, c, d, so one more play must take b.
    a.PlayEffect("a");
    EXPECT_EQ(a.capture().events().back().stole, "b") << "then the next oldest";
    std::set<int> used;
    for (const AudioEvent& e : a.capture().events()) used.insert(e.voice);
    EXPECT_EQ(used.size(), 3u) << "never more voices than the cap";
}

TEST_F(AudioTest, AFinishedVoiceIsFreeAgainBeforeAnyIsStolen) {
    AddEffect("short", ToneWav(0.1));
    AddEffect("long", ToneWav(3));
    Audio& a = Start(2);
    a.PlayEffect("long");
    a.PlayEffect("short");
    // After 0.3 s the 0.1 s tone is over while the 3 s one still runs. With a cap of two, an empty
    // `stole` means the third play took the finished voice.
    app.RunSeconds(0.3);
    a.PlayEffect("long");
    EXPECT_EQ(a.capture().events().back().stole, "") << "the finished short one made room";
}

TEST_F(AudioTest, VolumeAndPitchVaryWithinTheTuning) {
    AddEffect("pop", ToneWav(0.05), {{"volume", 0.8}, {"volumeJitter", 0.25}, {"pitchJitter", 0.1}});
    Audio& a = Start(8);
    std::set<float> pitches, volumes;
    for (int i = 0; i < 40; ++i) {
        a.PlayEffect("pop");
        const AudioEvent& e = a.capture().events().back();
        pitches.insert(e.pitch);
        volumes.insert(e.volume);
        EXPECT_GE(e.pitch, 0.9f - 1e-4f);
        EXPECT_LE(e.pitch, 1.1f + 1e-4f);
        // Volume jitter only lowers: 0.8 with a jitter of 0.25 gives 0.6 to 0.8. Pitch jitter goes
        // both ways, so 0.1 gives 0.9 to 1.1.
        EXPECT_GE(e.volume, 0.8f * 0.75f - 1e-4f);
        EXPECT_LE(e.volume, 0.8f + 1e-4f);
    }
    // The bar for pitches is lower because they come from a few resampled copies (the library test
    // below counts four beside the original), while volume needs no copy and can take many more
    // values over 40 plays.
    EXPECT_GE(pitches.size(), 3u);
    EXPECT_GE(volumes.size(), 10u);
}

TEST_F(AudioTest, VolumesMultiplyDownToTheVoice) {
    AddEffect("tone", ToneWav(0.5), {{"volume", 0.5}});
    Audio& a = Start();
    a.SetMasterVolume(0.5f);
    a.SetEffectsVolume(0.8f);
    a.PlayEffect("tone");
    // The tuning's 0.5, the master's 0.5 and the effects' 0.8 make 0.2. The event records this
    // product, so no output has to be measured.
    EXPECT_NEAR(a.capture().events().back().volume, 0.5f * 0.5f * 0.8f, 1e-4);
    a.SetMasterVolume(7);  // out of range: held to 0..1
    EXPECT_EQ(a.masterVolume(), 1.0f);
}

TEST_F(AudioTest, MutedEffectsStopAndStartNothing) {
    AddEffect("engine", ToneWav(0.5));
    Audio& a = Start();
    // The effect loops so that it would still be sounding during the later reading; a single 0.5 s
    // tone could end by itself and make the mute look as if it worked.
    VoiceId loop = a.PlayEffect("engine", {.loop = true});
    EXPECT_GT(PeakOver(a, 0.1), 0.1f);
    a.SetEffectsMuted(true);
    EXPECT_FALSE(a.IsPlaying(loop));
    EXPECT_EQ(a.PlayEffect("engine"), 0u);
    // Still one event: the play refused while muted is not recorded. This has to be checked before
    // the unmuted play below adds another.
    EXPECT_EQ(a.capture().Effects(), 1);
    EXPECT_LT(PeakOver(a, 0.15), 0.01f) << "the loop was cut off";
    a.SetEffectsMuted(false);
    EXPECT_NE(a.PlayEffect("engine"), 0u);
}

// Missing, corrupt and unknown sounds: one warning each, however often they are asked for, and
// nothing recorded or heard; the good sound beside them still plays.
TEST_F(AudioTest, BadSoundsLogOnceAndPlayNothing) {
    AddEffect("good", ToneWav(0.2));
    AddEffect("corrupt", "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    AddEffect("empty", "");
    // Entered in the list by hand, since AddEffect would also write the file that has to be
    // absent.
    list["effects"]["missing"] = {{"file", "missing.ogg"}};
    Audio& a = Start();
    for (const char* name : {"corrupt", "empty", "missing", "unknown"}) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a.PlayEffect(name), 0u);
        // The search text includes the quotation marks, so a line that merely uses a word such as
        // empty or missing is not counted.
        EXPECT_EQ(Warnings(std::string("\"") + name + "\""), 1);
    }
    EXPECT_EQ(a.capture().Effects(), 0);
    EXPECT_LT(PeakOver(a, 0.1), 0.01f);
    EXPECT_NE(a.PlayEffect("good"), 0u);
}

TEST_F(AudioTest, NoSoundListMeansSilenceNotFailure) {
    Audio* a = nullptr;
    {
        // Audio is built by hand because Start would write a sounds.json. This reader finds no
        // file at all, and waiting for the load must still succeed rather than hang or fail.
        AudioOptions o;
        o.readFile = [](const std::string&) { return std::nullopt; };
        a = &app->AddSystem(std::make_unique<Audio>(app.app(), o));
    }
    ASSERT_TRUE(a->WaitUntilLoaded());
    EXPECT_EQ(a->PlayEffect("click"), 0u);
    a->PlayMusic("music_loop");
    app.Frames(3);
    EXPECT_EQ(Warnings("no sound list"), 1);
}

TEST_F(AudioTest, MusicCrossFadesAndTheSameTrackAgainChangesNothing) {
    AddMusic("one", ToneWav(1.0, 330));
    AddMusic("two", ToneWav(1.0, 550));
    Audio& a = Start();
    a.PlayMusic("one", 0.2f);
    // The repeated request must leave the running track alone; a restart would record a second
    // Music event and make the count 2.
    a.PlayMusic("one", 0.2f);
    EXPECT_EQ(a.capture().Count(Kind::Music), 1);
    EXPECT_GT(PeakOver(a, 0.3), 0.2f);
    a.PlayMusic("two", 0.3f);
    const auto& ev = a.capture().events();
    ASSERT_EQ(a.capture().Count(Kind::Music), 2);
    EXPECT_NE(ev[0].voice, ev[1].voice) << "the new track comes in on the other deck";
    // The reading falls about 0.06 to 0.26 s into a 0.3 s fade, when neither track need be at full
    // level, so the floor is lower than for a track playing alone.
    EXPECT_GT(PeakOver(a, 0.2), 0.05f) << "no gap during the cross-fade";
    EXPECT_GT(PeakOver(a, 1.2), 0.2f) << "the loop goes on past the file's end";
    a.StopMusic(0);
    EXPECT_EQ(a.music(), "");
    EXPECT_LT(PeakOver(a, 0.15), 0.01f);
}

TEST_F(AudioTest, UndecodedMusicIsFollowedButNeverHeard) {
    AddMusic("loop", ToneWav(1.0));
    AddEffect("click", ToneWav(0.3));
    Audio& a = Start(8, true, /*decodeMusic=*/false);
    a.PlayMusic("loop", 0);
    EXPECT_EQ(a.music(), "loop");
    EXPECT_EQ(a.capture().Count(Kind::Music, "loop"), 1);
    EXPECT_LT(PeakOver(a, 0.2), 0.01f);
    // The effect shows that the silence above belongs to the music and not to a dead output.
    a.PlayEffect("click");
    EXPECT_GT(PeakOver(a, 0.1), 0.2f) << "effects are still heard";
}

TEST_F(AudioTest, MutedMusicKeepsGoingSilently) {
    AddMusic("loop", ToneWav(1.0));
    Audio& a = Start();
    a.SetMusicMuted(true);
    a.PlayMusic("loop", 0);
    EXPECT_LT(PeakOver(a, 0.2), 0.01f);
    // PlayMusic is not called again: the request made while muted has to be kept, so that unmuting
    // alone brings the track back.
    a.SetMusicMuted(false);
    EXPECT_GT(PeakOver(a, 0.2), 0.2f);
}

TEST_F(AudioTest, AppPauseAndFocusLossPauseEverythingAndResumeRestoresIt) {
    AddMusic("loop", ToneWav(1.0));
    AddEffect("click", ToneWav(0.2));
    Audio& a = Start();
    a.PlayMusic("loop", 0);
    EXPECT_GT(PeakOver(a, 0.2), 0.2f);
    struct Case {
        const char* what;
        std::function<void(bool)> send;
    };
    // Both cases take true as "go quiet". Focus is sent inverted, because losing it is what
    // pauses.
    for (const Case& c : {Case{"pause", [&](bool on) { app->SendPause(on); }},
                          Case{"focus", [&](bool on) { app->SendFocus(!on); }}}) {
        SCOPED_TRACE(c.what);
        c.send(true);
        app.Frame();
        EXPECT_TRUE(a.paused());
        EXPECT_EQ(a.PlayEffect("click"), 0u) << "nothing starts while paused";
        EXPECT_LT(PeakOver(a, 0.2), 0.01f);
        c.send(false);
        app.Frame();
        EXPECT_FALSE(a.paused());
        // Again without a new PlayMusic: resuming must bring back the track that was playing.
        EXPECT_GT(PeakOver(a, 0.2), 0.2f) << "the music is back";
    }
    // One Pause and one Resume for each of the two cases; a signal handled twice would raise the
    // counts.
    EXPECT_EQ(a.capture().Count(Kind::Pause), 2);
    EXPECT_EQ(a.capture().Count(Kind::Resume), 2);
}

TEST_F(AudioTest, AMissingMusicTrackLogsOnce) {
    list["music"]["gone"] = {{"file", "gone.ogg"}};
    Audio& a = Start();
    a.PlayMusic("gone");
    // Stopping in between makes the second request a new one; without it, asking for the current
    // track again changes nothing and the single warning would prove little.
    a.StopMusic();
    a.PlayMusic("gone");
    a.PlayMusic("nowhere");
    // A track is decoded by the worker only when first played, so its failure can come after
    // PlayMusic has returned. The wait and the frames give the warning time to reach the log.
    SleepSeconds(0.1);
    app.Frames(2);
    EXPECT_EQ(Warnings("\"gone\""), 1);
    EXPECT_EQ(Warnings("\"nowhere\""), 1);
}

// Apps built one after another in a process (levels built afresh by tests and benchmarks) decode
// each sound once when they share a library, and play the shared samples; a file that changed is
// decoded again, and an App without the shared library decodes its own.
TEST(SoundLibraryTest, AppAfterAppDecodesEachSoundOnce) {
    TempDir dir;
    Json list = {{"effects",
                  {{"click", {{"file", "click.wav"}}}, {"zip", {{"file", "zip.wav"}, {"pitchJitter", 0.1}}}}},
                 {"music", {{"loop", {{"file", "loop.wav"}}}}}};
    dir.Write("sounds/sounds.json", list.dump());
    dir.Write("sounds/click.wav", ToneWav(0.3));
    dir.Write("sounds/zip.wav", ToneWav(0.2, 660));
    dir.Write("sounds/loop.wav", ToneWav(1, 220));
    auto library = std::make_shared<SoundLibrary>();
    // `decodedBy`: the library's count once this App's music has been decoded (lazily, by the
    // worker, on its first play).
    auto play = [&](bool shared, int decodedBy) {
        // Each call builds a new App and mixer and destroys them on return; only the folder and
        // the library carry over from one call to the next.
        TestApp app;
        if (shared) app->SetService(library);
        AudioOptions o;
        const std::string root = dir.str();
        o.readFile = [root](const std::string& relative) -> std::optional<std::string> {
            std::ifstream in(root + "/" + relative, std::ios::binary);
            if (!in) return std::nullopt;
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        Audio& a = app->AddSystem(std::make_unique<Audio>(app.app(), o));
        // A failed ASSERT leaves only this lambda, so the test would still go on to the counts
        // after the call.
        ASSERT_TRUE(a.WaitUntilLoaded());
        a.PlayMusic("loop", 0);
        EXPECT_NE(a.PlayEffect("click"), 0u);
        EXPECT_NE(a.PlayEffect("zip"), 0u);
        SleepSeconds(0.06);
        a.capture().ResetOutput();
        SleepSeconds(0.15);
        EXPECT_GT(a.capture().output().peak, 0.1f) << "the shared samples are heard";
        // The music may still be decoding, so this waits up to 5 s (500 times 10 ms) for the
        // expected count. If it is never reached, the check after the call reports it. A
        // `decodedBy` of 0 ends the loop at once.
        for (int i = 0; i < 500 && library->decodes() < decodedBy; ++i) SleepSeconds(0.01);
    };
    play(true, 3);
    EXPECT_EQ(library->decodes(), 3) << "two effects and the music track";
    // All four come from zip, the one sound with a pitchJitter. They are counted apart from
    // decodes, which stay at one per file.
    EXPECT_EQ(library->copies(), 4) << "the pitch copies of the jittered effect, beside the original";
    play(true, 3);
    play(true, 3);
    EXPECT_EQ(library->decodes(), 3);
    EXPECT_EQ(library->copies(), 4);

    // The new tone has the same path and length and differs only in its samples, so the hash in
    // the key is what tells the two files apart. zip and loop are still found, which makes 3 + 1 =
    // 4 decodes.
    dir.Write("sounds/click.wav", ToneWav(0.3, 880));
    play(true, 4);
    EXPECT_EQ(library->decodes(), 4) << "a changed file is decoded afresh";
    play(false, 0);
    EXPECT_EQ(library->decodes(), 4) << "an App without the library decodes into its own";
}

}  // namespace
}  // namespace eng::test
