#pragma once
// Shared by the audio tests: tone files written as WAV into a private folder with their
// sounds.json, a mixer on SDL's dummy driver reading them, and waits in real time for the
// device's thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Json.h"
#include "engine/testkit/TestKit.h"

namespace eng::test {

/// A mono 16-bit WAV file of a sine tone.
inline std::string ToneWav(double seconds, double hz = 440, double amplitude = 0.5, int rate = 22050) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string out = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(static_cast<uint32_t>(rate)), u32(static_cast<uint32_t>(rate) * 2), u16(2),
        u16(16);
    out += "data";
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(32767 * amplitude * std::sin(2 * M_PI * hz * i / rate)))));
    return out;
}

inline void SleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

/// A folder of sounds and an App whose mixer plays them on the dummy driver.
class AudioTest : public ::testing::Test {
protected:
    TempDir dir;
    TestApp app;
    Json list = {{"effects", Json::object()}, {"music", Json::object()}};

    void AddEffect(const std::string& name, const std::string& bytes, Json tuning = Json::object()) {
        dir.Write("sounds/" + name + ".wav", bytes);
        tuning["file"] = name + ".wav";
        list["effects"][name] = tuning;
    }
    void AddMusic(const std::string& name, const std::string& bytes, float volume = 1) {
        dir.Write("sounds/" + name + ".wav", bytes);
        list["music"][name] = {{"file", name + ".wav"}, {"volume", volume}};
    }
    /// Start the mixer over what was added; waits until the effects are decoded unless told not to.
    Audio& Start(int voices = 8, bool load = true, bool decodeMusic = true) {
        dir.Write("sounds/sounds.json", list.dump());
        AudioOptions o;
        o.voices = voices;
        o.decodeMusic = decodeMusic;
        const std::string root = dir.str();
        o.readFile = [root](const std::string& relative) -> std::optional<std::string> {
            std::ifstream in(root + "/" + relative, std::ios::binary);
            if (!in) return std::nullopt;
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        app->log.SetCapture(true);
        Audio& a = app->AddSystem(std::make_unique<Audio>(app.app(), o));
        if (load) {
            EXPECT_TRUE(a.WaitUntilLoaded());
        }
        return a;
    }
    /// Output peak over `seconds` of real time from now.
    float PeakOver(Audio& a, double seconds) {
        SleepSeconds(0.06);  // buffers mixed before now drain first
        a.capture().ResetOutput();
        SleepSeconds(seconds);
        return a.capture().output().peak;
    }
    int Warnings(const std::string& fragment) {
        int n = 0;
        for (const LogLine& l : app->log.Lines())
            n += l.level == LogLevel::Warning && l.text.find(fragment) != std::string::npos;
        return n;
    }
};

}  // namespace eng::test
