// A video's sound reaches the mixer: the engine gives the video player a sink that feeds the
// mixer's streaming voice, so an ad's soundtrack is heard, muted and stopped with the ad.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/media/AudioSink.h"
#include "engine/testkit/TestKit.h"

namespace {

TEST(VideoSound, TheVideoSinkFeedsTheMixersStream) {
    eng::test::TestApp t;
    app::EngineSetup setup;
    setup.network = false;
    app::InstallEngine(t.app(), setup);
    auto* sink = t->GetService<eng::AudioSink>();
    auto* audio = eng::Audio::TryOf(t.app());
    ASSERT_NE(sink, nullptr);
    ASSERT_NE(audio, nullptr);
    std::vector<int16_t> tone(22050 / 5);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 22050));
    sink->Begin(22050, 1);
    sink->Push(tone.data(), tone.size());
    EXPECT_TRUE(audio->stream().active());
    EXPECT_GT(audio->stream().QueuedSeconds(), 0.1);
    sink->SetMuted(true);
    EXPECT_TRUE(audio->stream().muted());
    sink->End();
    EXPECT_FALSE(audio->stream().active());
    EXPECT_EQ(audio->stream().QueuedSeconds(), 0);
}

}  // namespace
