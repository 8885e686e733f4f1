// The game's command line: what each flag accepts and refuses, the frame time the main loop
// steps (fixed headless, real time windowed, exactly --dt in a windowed run that asks for it), the
// settings files and the data folder a run may start with, and what the help tells.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/core/Random.h"
#include "engine/platform/Files.h"
#include "engine/testkit/TestKit.h"

namespace {

using eng::cli::Outcome;

std::optional<app::Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    app::ParsedOptions parsed = app::ParseOptions(args);
    if (error) *error = parsed.error;
    if (parsed.outcome != Outcome::Run) return std::nullopt;
    return parsed.options;
}

// What a command line that parses must come to.
TEST(CommandLine, ValuesAreReadExactlyWithEitherSpelling) {
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const app::Options&)> holds;
        const char* what;
    } cases[] = {
        // A logged clock seed replays exactly: no trip through a double.
        {{"--seed", "15015339740657993924"},
         [](auto& o) { return o.seed == 15015339740657993924ull; },
         "seed"},
        {{"--seed=18446744073709551615"},
         [](auto& o) { return o.seed == 18446744073709551615ull; },
         "seed max"},
        {{"--frames", "30"}, [](auto& o) { return o.frames == 30; }, "--frames N"},
        {{"--frames=30"}, [](auto& o) { return o.frames == 30; }, "--frames=N"},
        {{"--frames", "0"}, [](auto& o) { return o.frames == 0; }, "no frames"},
        {{"--frames", "3", "--frames=5"}, [](auto& o) { return o.frames == 5; }, "the last one wins"},
        {{"--seconds", "2.5"}, [](auto& o) { return o.seconds == 2.5; }, "seconds"},
        {{"--seconds=1e2"}, [](auto& o) { return o.seconds == 100.0; }, "seconds with an exponent"},
        {{"--dt", "1"}, [](auto& o) { return o.dt == 1.0; }, "--dt at its top"},
        {{"--scene=4", "--levels", "12"},
         [](auto& o) { return o.scene == 4 && o.levels == 12; },
         "scene, levels"},
        {{"--set", "a.b=1", "--set=hosts.x=http://h:1/?a=b,c", "--set", "c="},
         [](auto& o) {
             return o.sets == std::vector<std::string>{"a.b=1", "hosts.x=http://h:1/?a=b,c", "c="};
         },
         "--set keeps every value whole, in order"},
        {{"--data-dir=/tmp/x y", "--content", "c", "--settings", "s.json", "--script=a.json", "--log",
          "l.txt"},
         [](auto& o) {
             return o.dataDir == "/tmp/x y" && o.contentDir == "c" && o.settingsFile == "s.json" &&
                    o.scriptFile == "a.json" && o.logFile == "l.txt";
         },
         "paths"},
        {{"--headless", "--fast", "--offline", "--autoplay", "--bot-collect"},
         [](auto& o) { return o.headless && o.fast && o.offline && o.autoplay && o.botCollect; },
         "switches"},
        {{},
         [](auto& o) { return o.logLevel == eng::LogLevel::Message && !o.seed && !o.frames; },
         "defaults"},
        {{"--log-level", "debug"}, [](auto& o) { return o.logLevel == eng::LogLevel::Debug; }, "debug"},
        {{"--log-level=error"}, [](auto& o) { return o.logLevel == eng::LogLevel::Error; }, "error"},
        // --gles is the setting; a --set of the same key after it still decides.
        {{"--set", "display.gles=false", "--gles"},
         [](auto& o) {
             return app::SettingOverrides(o, true) == std::vector<std::string>{"platform.openUrl=log",
                                                                               "display.gles=true",
                                                                               "display.gles=false"};
         },
         "overrides in order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto o = Parse(c.args, &error);
        ASSERT_TRUE(o) << testing::PrintToString(c.args) << ": " << error;
        EXPECT_TRUE(c.holds(*o)) << testing::PrintToString(c.args);
    }
}

// Anything a flag cannot take exactly is a usage error: one line that names the flag, never a
// rounded, wrapped or defaulted value.
TEST(CommandLine, ValuesAFlagCannotTakeAreOneLineNamingIt) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--frames", "nan"}, "--frames"},
        {{"--frames", "2.9"}, "--frames"},
        {{"--frames", "1e30"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "+3"}, "--frames"},
        {{"--frames", "0x10"}, "--frames"},
        {{"--frames", " 5"}, "--frames"},
        {{"--frames="}, "--frames"},
        {{"--frames", "9223372036854775808"}, "--frames"},
        {{"--frames"}, "--frames"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "1.5e3"}, "--seed"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "1e400"}, "--seconds"},
        {{"--seconds", "0x1p3"}, "--seconds"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "-0.1"}, "--dt"},
        {{"--dt", "1.5"}, "--dt"},
        {{"--dt", "fast"}, "--dt"},
        {{"--dt", ""}, "--dt"},
        {{"--dt"}, "--dt"},
        {{"--scene", "2147483648"}, "--scene"},
        {{"--levels", "1.0"}, "--levels"},
        {{"--log-level", "chatty"}, "--log-level"},
        {{"--bogus"}, "--bogus"},
        {{"--headless", "level3"}, "level3"},
        {{"--frames", "\x1b[31m"}, "--frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const app::ParsedOptions parsed = app::ParseOptions(c.args);
        EXPECT_EQ(parsed.outcome, Outcome::UsageError);
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find_first_of("\n\r\x1b"), std::string::npos) << parsed.error;
    }
}

TEST(CommandLine, HelpAndVersionAreAskedForNotRun) {
    EXPECT_EQ(app::ParseOptions({"--help"}).outcome, Outcome::Help);
    EXPECT_EQ(app::ParseOptions({"-h"}).outcome, Outcome::Help);
    EXPECT_EQ(app::ParseOptions({"--headless", "--version"}).outcome, Outcome::Version);
    EXPECT_EQ(app::ParseOptions({"--headless"}).outcome, Outcome::Run);
}

// The help is the reference a newcomer reads: every scene, every variable the game reads, the exit
// codes. A variable read in the code (getenv("NAME")) and missing from the help fails here.
TEST(CommandLine, HelpListsScenesEnvironmentAndExitCodes) {
    const std::string help = app::HelpText();
    for (const char* line :
         {"  0  boot", "  1  game", "  2  ad test screen", "  3  the engine's sample scene",
          "  4  joystick demo", "  0  the run ended as asked", "  1  a script step failed",
          "  2  a bad command line", "--log-level LEVEL", "--seed N", "--version"})
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
    std::set<std::string> read = {"DEVSERVER_PORT", "LC_ALL",  "LC_MESSAGES",
                                  "LANG",           "DISPLAY", "WAYLAND_DISPLAY"};
    const std::regex getenv(R"re(getenv\("([A-Z_]+)"\))re");
    for (const char* layer : {"engine", "services", "sdk", "game", "app"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(eng::test::SourceDir() + "/" + layer)) {
            const std::string path = entry.path().string();
            if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
                path.find("testkit") != std::string::npos ||
                !(path.ends_with(".cpp") || path.ends_with(".h")))
                continue;
            const std::string text = eng::ReadWholeFile(path).value_or("");
            for (std::sregex_iterator m(text.begin(), text.end(), getenv), end; m != end; ++m)
                read.insert((*m)[1]);
        }
    EXPECT_TRUE(read.contains("STRAPGO_SETTINGS"));
    for (const std::string& name : read)
        EXPECT_NE(help.find(name), std::string::npos) << name << " is not in the help";
}

// A run asked for with settings it cannot read would quietly talk to other hosts, or none.
TEST(SettingsFiles, AnUnreadableOrInvalidFileIsRefusedWithTheReason) {
    eng::test::TempDir dir;
    const std::string good = dir.Write("good.json", R"({ "audio": { "driver": "dummy" } })");
    struct Case {
        std::string settings;
        const char* environment;
        std::optional<std::string> reason;  ///< nullopt: accepted
    } cases[] = {
        {"", nullptr, std::nullopt},
        {good, nullptr, std::nullopt},
        {"", "", std::nullopt},
        {good, good.c_str(), std::nullopt},
        {dir.str() + "/missing.json", nullptr,
         "--settings " + dir.str() + "/missing.json cannot be used: No such file"},
        {dir.str(), nullptr, "cannot be used"},
        {dir.Write("broken.json", "{ \"audio\": "), nullptr, "is not valid JSON (line 1, column"},
        {dir.Write("list.json", "[1, 2]"), nullptr, "is not a JSON object"},
        {good, "/nonexistent/env.json", "STRAPGO_SETTINGS /nonexistent/env.json cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + " / " + (c.environment ? c.environment : "(unset)"));
        app::Options o;
        o.settingsFile = c.settings;
        std::string error;
        EXPECT_EQ(app::CheckSettingsFiles(o, c.environment, error), !c.reason);
        if (c.reason) {
            EXPECT_NE(error.find(*c.reason), std::string::npos) << error;
        }
    }
}

TEST(NoDisplay, OnlyWhenNeitherDisplayNorAVideoDriverIsNamed) {
    struct Case {
        std::map<std::string, std::string> env;
        bool none;
    } cases[] = {
        {{}, true},
        {{{"DISPLAY", ""}}, true},
        {{{"DISPLAY", ":99"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"SDL_VIDEODRIVER", "kmsdrm"}}, false},
    };
    for (const Case& c : cases) {
        auto get = [&c](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(app::NoDisplay(get), c.none) << testing::PrintToString(c.env);
    }
}

TEST(FrameDelta, FixedUnlessWindowedWithoutDt) {
    struct Case {
        std::vector<std::string> args;
        bool windowed;
        double real;
        long frame;
        double expected;
    } cases[] = {
        {{"--headless"}, false, 0.5, 3, 1.0 / 60},              // headless default, real time ignored
        {{"--headless", "--dt", "0.02"}, false, 0.5, 3, 0.02},  // headless with --dt
        {{"--dt", "0.0166667"}, true, 0.05, 3, 0.0166667},      // windowed with --dt: not the real time
        {{"--dt", "0.0166667"}, true, 0.5, 0, 0.0166667},       // ... from the first frame on
        {{}, true, 0.033, 3, 0.033},                            // windowed: the real time
        {{}, true, 0.5, 3, app::kMaxRealDt},                    // ... capped after a stall
        {{}, true, 0.5, 0, 1.0 / 60},                           // ... first frame has no past
    };
    for (const auto& c : cases) {
        auto o = Parse(c.args);
        ASSERT_TRUE(o);
        EXPECT_DOUBLE_EQ(app::FrameDelta(*o, c.windowed, c.real, c.frame), c.expected)
            << testing::PrintToString(c.args) << (c.windowed ? " windowed" : " headless") << " frame "
            << c.frame;
    }
}

// An explicit --data-dir is where the player's saves go: one that cannot be made must stop the
// game with a message naming it, never be swapped for another folder.
TEST(DataDir, MadeWhenMissingAndRefusedWithTheReasonWhenItCannotBe) {
    eng::test::TempDir dir;
    std::ofstream(dir.str() + "/file") << "a file, not a folder";
    struct Case {
        std::string dataDir;
        bool ok;
        const char* reason;
    } cases[] = {
        {dir.str() + "/new/nested", true, ""},
        {"", true, ""},
        {dir.str() + "/file", false, "not a folder"},
        {dir.str() + "/file/below", false, "Not a directory"},
        {"/proc/strapgo-data", false, "cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir);
        app::Options o;
        o.dataDir = c.dataDir;
        std::string error;
        EXPECT_EQ(app::PrepareDataDir(o, error), c.ok);
        if (c.ok) {
            EXPECT_TRUE(error.empty());
            if (!c.dataDir.empty()) {
                EXPECT_TRUE(std::filesystem::is_directory(c.dataDir));
            }
        } else {
            EXPECT_NE(error.find("--data-dir " + c.dataDir + " cannot be created"), std::string::npos)
                << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(PaceToRealClock, AFastHeadlessRunWaitsForTheClockOnlyWhileARequestIsPending) {
    app::Options fast, slow;
    fast.fast = true;
    struct Case {
        const app::Options& o;
        bool windowed, pending, paced;
    } cases[] = {
        {fast, false, false, false}, {fast, false, true, true}, {slow, false, false, true},
        {slow, false, true, true},   {fast, true, false, true}, {slow, true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::PaceToRealClock(c.o, c.windowed, c.pending), c.paced)
            << "fast " << c.o.fast << " windowed " << c.windowed << " pending " << c.pending;
}

}  // namespace

namespace {

// The looping phase's draw, as GameManager makes it: templates 4 to 11 of a twelve-level list.
std::vector<int> LoopingDraws(unsigned long long seed) {
    eng::Random r(seed);
    std::vector<int> out;
    for (int i = 0; i < 12; ++i) out.push_back(r.Range(4, 12));
    return out;
}

}  // namespace

TEST(Seed, TwoInstallsWithoutSeedDrawDifferentLoopsWhileSeedRepeatsOne) {
    auto none = Parse({});
    auto given = Parse({"--seed", "7"});
    ASSERT_TRUE(none && given);
    // Two launches a moment apart (and two installs started in the same second) must differ.
    const unsigned long long launch = 1'798'000'000'000'000'000ull;
    EXPECT_NE(LoopingDraws(app::RunSeed(*none, launch)), LoopingDraws(app::RunSeed(*none, launch + 1)));
    EXPECT_NE(LoopingDraws(app::RunSeed(*none, launch)),
              LoopingDraws(app::RunSeed(*none, launch + 86'400'000'000'000ull)));
    // --seed wins over the clock, whenever the game starts.
    EXPECT_EQ(app::RunSeed(*given, launch), 7u);
    EXPECT_EQ(LoopingDraws(app::RunSeed(*given, launch)), LoopingDraws(app::RunSeed(*given, launch + 999)));
}
