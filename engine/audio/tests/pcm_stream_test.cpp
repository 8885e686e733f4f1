// The streaming voice for sound decoded elsewhere, heard through the capture sink.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/tests/AudioTestSupport.h"

namespace eng::test {
namespace {

// `what` becomes part of the test's name, so the parameterised cases use only letters, digits and
// underscores. Tests that build a Format by hand leave it empty.
struct Format {
    const char* what;
    PcmFormat format;
    int rate, channels;
};

// Builds an interleaved 440 Hz tone with the same wave in every channel. The frame count is
// seconds * rate cut to a whole number; callers repeat that sum for Push, and a larger count there
// would read past the buffer.
std::vector<char> Tone(const Format& f, double seconds, double amplitude = 0.5) {
    const size_t frames = static_cast<size_t>(seconds * f.rate);
    const size_t bytes = f.format == PcmFormat::S16 ? 2 : 4;
    std::vector<char> out(frames * static_cast<size_t>(f.channels) * bytes);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < f.channels; ++c) {
            const double v = amplitude * std::sin(2 * M_PI * 440 * static_cast<double>(i) / f.rate);
            // Byte offset of one sample: for stereo F32, frame 10, channel 1 is (10 * 2 + 1) * 4 =
            // 84.
            char* at = out.data() + (i * static_cast<size_t>(f.channels) + static_cast<size_t>(c)) * bytes;
            if (f.format == PcmFormat::S16) {
                int16_t s = static_cast<int16_t>(std::lround(v * 32767));
                std::memcpy(at, &s, 2);
            } else {
                float s = static_cast<float>(v);
                std::memcpy(at, &s, 4);
            }
        }
    return out;
}

class PcmStreamTest : public AudioTest, public ::testing::WithParamInterface<Format> {};

TEST_P(PcmStreamTest, QueuedSoundIsPlayedAtTheDevicePace) {
    const Format f = GetParam();
    Audio& a = Start();
    PcmStream& s = a.stream();
    ASSERT_TRUE(s.Begin(f.format, f.rate, f.channels));
    auto data = Tone(f, 0.3);
    ASSERT_TRUE(s.Push(data.data(), static_cast<size_t>(0.3 * f.rate)));
    // Flush comes before the queue is measured because the converter holds some input back while
    // resampling. It also adds 2048 input frames of silence, about 0.09 s at 22050 Hz, so the
    // queue is checked only against a lower bound.
    s.Flush();
    EXPECT_GE(s.QueuedSeconds(), 0.3 - 0.001);
    float peak = PeakOver(a, 0.15);
    EXPECT_GT(peak, 0.4f);
    EXPECT_LT(peak, 0.55f) << "converted, not doubled or clipped";
    // With PeakOver's 0.21 s this makes about 0.61 s, more than the 0.3 s tone and its longest
    // silence of 0.09 s need.
    SleepSeconds(0.4);
    EXPECT_LT(s.QueuedSeconds(), 0.001);
    // Played frames count at the device's rate whatever the input rate was, so 0.3 s is 13230
    // frames. The flush silence counts too, hence no upper bound.
    EXPECT_GE(static_cast<double>(s.playedFrames()) / 44100, 0.3 - 0.001) << "the whole sound, tail included";
    EXPECT_LT(PeakOver(a, 0.05), 0.01f) << "and nothing after it";
}

INSTANTIATE_TEST_SUITE_P(Formats, PcmStreamTest,
                         ::testing::Values(Format{"S16_22k_mono", PcmFormat::S16, 22050, 1},
                                           Format{"F32_48k_stereo", PcmFormat::F32, 48000, 2},
                                           Format{"S16_44k_stereo", PcmFormat::S16, 44100, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(AudioTest, AMutedStreamIsConsumedButNotHeard) {
    Audio& a = Start();
    PcmStream& s = a.stream();
    const Format f{"", PcmFormat::S16, 44100, 2};
    ASSERT_TRUE(s.Begin(f.format, f.rate, f.channels));
    s.SetMuted(true);
    auto data = Tone(f, 0.3);
    s.Push(data.data(), static_cast<size_t>(0.3 * f.rate));
    EXPECT_LT(PeakOver(a, 0.15), 0.01f);
    // 44100 / 20 is 2205 frames, or 0.05 s, well under the 0.21 s that PeakOver has let pass.
    EXPECT_GT(s.playedFrames(), 44100u / 20) << "muted sound still advances the stream's clock";
}

TEST_F(AudioTest, EndDrainsTheQueueAtOnce) {
    Audio& a = Start();
    PcmStream& s = a.stream();
    const Format f{"", PcmFormat::F32, 48000, 1};
    ASSERT_TRUE(s.Begin(f.format, f.rate, f.channels));
    auto data = Tone(f, 2.0);
    s.Push(data.data(), static_cast<size_t>(2.0 * f.rate));
    EXPECT_GT(PeakOver(a, 0.1), 0.4f);
    // Roughly 1.8 s of the tone is still queued here, so the silence below shows that it was
    // dropped and had not simply run out.
    s.End();
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.QueuedSeconds(), 0);
    EXPECT_LT(PeakOver(a, 0.15), 0.01f) << "nothing of the old stream is heard after it ends";
    EXPECT_FALSE(s.Push(data.data(), 10)) << "no stream to push into";
}

TEST_F(AudioTest, PausedAppHoldsTheStreamAndMasterVolumeScalesIt) {
    Audio& a = Start();
    PcmStream& s = a.stream();
    const Format f{"", PcmFormat::S16, 44100, 1};
    ASSERT_TRUE(s.Begin(f.format, f.rate, f.channels));
    auto data = Tone(f, 1.0, 0.8);
    s.Push(data.data(), static_cast<size_t>(f.rate));
    // Amplitude 0.8 at master 0.25 gives 0.2, between the bounds below. Buffers mixed before this
    // call are louder, and PeakOver's drain time leaves them out.
    a.SetMasterVolume(0.25f);
    float quiet = PeakOver(a, 0.1);
    EXPECT_GT(quiet, 0.15f);
    EXPECT_LT(quiet, 0.25f);
    app->SendPause(true);
    app.Frame();
    // Buffers already under way may still take frames, so the count is read only after they
    // settle.
    SleepSeconds(0.06);
    const uint64_t held = s.playedFrames();
    EXPECT_LT(PeakOver(a, 0.15), 0.01f);
    EXPECT_EQ(s.playedFrames(), held) << "a paused app consumes nothing";
    app->SendPause(false);
    app.Frame();
    EXPECT_GT(PeakOver(a, 0.1), 0.15f);
}

TEST_F(AudioTest, FormatsTheDeviceCannotConvertAreRefused) {
    Audio& a = Start();
    // Each pair breaks one limit: rate 0, no channels, nine channels, a negative rate. Begin tests
    // these before it touches the current stream, so a refusal opens nothing.
    for (auto [rate, channels] : {std::pair{0, 2}, {44100, 0}, {44100, 9}, {-5, 1}})
        EXPECT_FALSE(a.stream().Begin(PcmFormat::S16, rate, channels)) << rate << " Hz, " << channels;
    EXPECT_FALSE(a.stream().active());
}

}  // namespace
}  // namespace eng::test
