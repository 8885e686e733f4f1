/*
 * Tests how settings are layered, read and checked, from a single Settings object up to a whole
 * Platform. Most tests write small JSON files into the fixture's directory, load them or apply
 * overrides, then compare both the values read and the warnings captured in the log. The layers
 * rank from the packaged file, through the settings file and the environment file, to the
 * overrides on top. The log keeps counting until it is cleared, so a test that checks warnings per
 * case clears it just before the call it measures.
 */
#include "engine/platform/Settings.h"

#include <filesystem>

#include "engine/platform/Paths.h"
#include "engine/platform/Platform.h"
#include "engine/platform/tests/PlatformTestSupport.h"

namespace eng::test {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public PlatformTest {
protected:
    // Writes the packaged layer and returns Paths that point at it, with the data directory as a
    // sibling of the content directory. The file name is fixed, so a second call in the same test
    // replaces the earlier packaged text.
    Paths ContentIn(const std::string& packaged) {
        dir.Write("content/settings.json", packaged);
        return Paths(PathsOptions{.dataDir = dir.str() + "/data", .contentDir = dir.str() + "/content"});
    }
};

// Each layer sets the keys from its own level upward; a present layer must win over the ones
// below it and keep their other keys (deep merge).
TEST_F(SettingsTest, LaterLayersWinKeyByKey) {
    // The "deep" object checks that merging goes below the first level: "keep" exists only here
    // and must survive when the settings file replaces "swap" beside it.
    Paths paths = ContentIn(R"({"a": {"p": "packaged", "f": "packaged", "e": "packaged", "s": "packaged",
                                       "deep": {"keep": 1, "swap": "packaged"}}, "top": true})");
    std::string file = dir.Write("file.json", R"({"a": {"f": "file", "e": "file", "s": "file",
                                                         "deep": {"swap": "file"}}})");
    std::string env = dir.Write("env.json", R"({"a": {"e": "env", "s": "env"}})");

    // The flags choose which optional layers take part, and the four strings are the values then
    // expected for a.p, a.f, a.e and a.s.
    struct Case {
        bool file, env, set;
        const char *p, *f, *e, *s;
    };
    // With file and env both on, a.f reads "file" because env.json does not name it, while a.e and
    // a.s read "env" because that layer sits higher. The override touches only a.s, so in the last
    // row a.e is still "env".
    const Case cases[] = {
        {false, false, false, "packaged", "packaged", "packaged", "packaged"},
        {true, false, false, "packaged", "file", "file", "file"},
        {false, true, false, "packaged", "packaged", "env", "env"},
        {true, true, false, "packaged", "file", "env", "env"},
        {false, false, true, "packaged", "packaged", "packaged", "set"},
        {true, true, true, "packaged", "file", "env", "set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << c.file << " env " << c.env << " set " << c.set);
        // Built afresh for each case, so no layer carries over from the row before.
        SettingsSources sources;
        if (c.file) sources.settingsFile = file;
        if (c.env) sources.environmentFile = env;
        if (c.set) sources.overrides = {"a.s=set"};
        Settings s = Settings::Load(paths, sources);
        EXPECT_EQ(s.GetString("a.p"), c.p);
        EXPECT_EQ(s.GetString("a.f"), c.f);
        EXPECT_EQ(s.GetString("a.e"), c.e);
        EXPECT_EQ(s.GetString("a.s"), c.s);
        EXPECT_EQ(s.GetInt("a.deep.keep"), 1);
        // Only the settings file writes "swap", so the environment and override flags have no say
        // in this value.
        EXPECT_EQ(s.GetString("a.deep.swap"), c.file ? "file" : "packaged");
        EXPECT_TRUE(s.GetBool("top"));
    }
    // The log is not cleared inside the loop, so this covers all six loads: a layer that is simply
    // not given causes no warning.
    EXPECT_EQ(WarningCount(), 0);
}

TEST_F(SettingsTest, SetValuesAreJsonWhenTheyParseAndTextOtherwise) {
    struct Case {
        const char* assignment;
        const char* key;
        Json expected;
    };
    // The text after the first '=' is tried as JSON and kept as plain text if that fails. So 5
    // becomes a number and "5" in quotes stays a string, while 1.0.0 and the unclosed [1,2 do not
    // parse and are stored as typed. In n.equals=a=b only the first '=' splits, leaving "a=b".
    const Case cases[] = {
        {"n.int=5", "n.int", 5},
        {"n.float=0.25", "n.float", 0.25},
        {"n.bool=true", "n.bool", true},
        {"n.quoted=\"5\"", "n.quoted", "5"},
        {"n.word=offline", "n.word", "offline"},
        {"n.version=1.0.0", "n.version", "1.0.0"},
        {"n.broken=[1,2", "n.broken", "[1,2"},
        {"n.empty=", "n.empty", ""},
        {"n.equals=a=b", "n.equals", "a=b"},
        {"n.obj={\"k\":[1,2]}", "n.obj", Json::parse(R"({"k":[1,2]})")},
        {"fresh.path.made=1", "fresh.path.made", 1},
    };
    // One object takes all the assignments, so the n.* keys pile up beside each other, and the
    // last row shows that missing parent objects are created on the way down.
    Settings s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        ASSERT_TRUE(s.ApplyOverride(c.assignment));
        const Json* v = s.Get(c.key);
        // Must stop the test on a missing key, because the next line dereferences the pointer.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, c.expected);
    }
    // Rejected forms are a missing '=', an empty key, and an empty path segment in the middle, at
    // the start or at the end. Each one must return false and log exactly one warning.
    for (const char* bad : {"no-equals", "=1", "a..b=1", ".a=1", "a.=1"}) {
        SCOPED_TRACE(bad);
        app->log.ClearCaptured();
        EXPECT_FALSE(s.ApplyOverride(bad));
        EXPECT_EQ(WarningCount(), 1);
    }
}

TEST_F(SettingsTest, TypedGettersConvertOnlyWhatIsSafe) {
    Settings s;
    // The values sit on the edges of conversion: 7.0 is whole and may be read as an int, 7.5 has a
    // fraction, and 1e12 is whole but too large for a 32-bit int.
    s.Merge(Json::parse(R"({"v": {"int": 7, "whole": 7.0, "half": 7.5, "huge": 1e12, "neg": -3,
                                 "text": "7", "flag": false, "list": [1], "nul": null}})"));
    EXPECT_EQ(s.GetInt("v.int", -1), 7);
    EXPECT_EQ(s.GetInt("v.whole", -1), 7);
    EXPECT_EQ(s.GetInt("v.neg", -1), -3);
    EXPECT_EQ(s.GetDouble("v.int", -1), 7.0);
    EXPECT_EQ(s.GetDouble("v.half", -1), 7.5);
    EXPECT_EQ(s.GetString("v.int"), "7");  // "--set app.version=2" still reads as a version
    EXPECT_EQ(s.GetString("v.flag"), "false");
    EXPECT_FALSE(s.GetBool("v.flag", true));
    // Proves the conversions above were silent, so that the count of seven further down belongs to
    // the fallbacks alone.
    EXPECT_EQ(WarningCount(), 0);

    // Wrong types fall back to the default with a warning naming the key.
    EXPECT_EQ(s.GetInt("v.half", -1), -1);
    EXPECT_EQ(s.GetInt("v.huge", -1), -1);
    EXPECT_EQ(s.GetInt("v.text", -1), -1);
    EXPECT_EQ(s.GetDouble("v.text", -1), -1);
    EXPECT_TRUE(s.GetBool("v.text", true));
    EXPECT_EQ(s.GetString("v.list", "d"), "d");
    // A key that is present but null counts as a wrong type and warns, unlike a missing key, which
    // gives the default silently.
    EXPECT_EQ(s.GetString("v.nul", "d"), "d");
    // One warning for each failed read, not for each key: v.text is read as int, double and bool
    // and so counts three times, next to v.half, v.huge, v.list and v.nul.
    EXPECT_EQ(WarningCount(), 7);
    EXPECT_TRUE(Logged(LogLevel::Warning, "\"v.half\""));

    // Missing keys and paths through non-objects are simply absent.
    EXPECT_EQ(s.Get("v.missing"), nullptr);
    EXPECT_EQ(s.Get("v.int.below"), nullptr);
    EXPECT_EQ(s.Get(""), nullptr);
    EXPECT_EQ(s.GetString("v.missing", "d"), "d");
    EXPECT_EQ(WarningCount(), 7);

    // Set through a non-object replaces it; siblings stay.
    ASSERT_TRUE(s.Set("v.int.below", "x"));
    EXPECT_EQ(s.GetString("v.int.below"), "x");
    EXPECT_EQ(s.GetDouble("v.half"), 7.5);
}

TEST_F(SettingsTest, BadLayersAreSkippedWithAWarning) {
    Paths paths = ContentIn(R"({"a": 1, "b": 1, "c": 1})");
    SettingsSources sources;
    // The text breaks off after its eighth character, so the parser fails at the end of input.
    // That is the column 9 expected in the warning below.
    sources.settingsFile = dir.Write("bad.json", "{\"a\": 2,");
    sources.environmentFile = dir.str() + "/missing.json";
    sources.overrides = {"c=3"};
    Settings s = Settings::Load(paths, sources);
    // The broken file does contain a readable "a": 2 before the error, but a layer that fails to
    // parse contributes nothing, so the packaged 1 stays. The override, a later layer, still
    // applies.
    EXPECT_EQ(s.GetInt("a"), 1);
    EXPECT_EQ(s.GetInt("c"), 3);
    EXPECT_TRUE(Logged(LogLevel::Warning, "bad.json is not valid JSON (line 1, column 9"));
    // A parse failure must be reported once, as such, and not a second time as a file of the wrong
    // kind.
    EXPECT_FALSE(Logged(LogLevel::Warning, "bad.json is not a JSON object"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "missing.json"));

    Paths arrayPackaged = ContentIn("[1, 2]");
    // An array is valid JSON but cannot be a layer. The root must remain an empty object, so key
    // lookups and merges still have something to work on.
    Settings fromArray = Settings::Load(arrayPackaged, {});
    EXPECT_TRUE(fromArray.Root().is_object());
    EXPECT_TRUE(fromArray.Root().empty());
    EXPECT_TRUE(Logged(LogLevel::Warning, "is not a JSON object"));
}

// Time settings become milliseconds or clock durations downstream: a huge value must not
// overflow there, and a zero or tiny one must not turn a time limit into "fail at once".
TEST_F(SettingsTest, SecondsAreClampedIntoTheirRangeWithAWarning) {
    struct Case {
        const char* value;  // JSON text of the setting
        double network;     // read with kNetworkTimeoutRange, fallback 10
        double wait;        // read with the default range, fallback 2
        bool networkWarns, waitWarns;
    };
    // The two ranges differ in what they accept. "0" is raised to 0.5 with a warning for the
    // network range, yet is a valid wait of 0. "1e16" is cut to 600 and to 86400, with a warning
    // each time. A value that is no number gives the caller's fallback, 10 or 2.
    const Case cases[] = {
        {"-1", 0.5, 0, true, true},        {"0", 0.5, 0, true, false},
        {"1e-9", 0.5, 1e-9, true, false},  {"1e16", 600, 86400, true, true},
        {"1e308", 600, 86400, true, true}, {"-1e308", 0.5, 0, true, true},
        {"7.5", 7.5, 7.5, false, false},   {"600", 600, 600, false, false},
        {"\"10\"", 10, 2, true, true},  // not a number: the fallback
        {"null", 10, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Settings s;
        ASSERT_TRUE(s.ApplyOverride(std::string("t.v=") + c.value));
        // Cleared after the override and again between the two reads, so each count belongs to one
        // GetSeconds call.
        app->log.ClearCaptured();
        EXPECT_EQ(s.GetSeconds("t.v", 10, kNetworkTimeoutRange), c.network);
        EXPECT_EQ(WarningCount(), c.networkWarns ? 1 : 0);
        if (c.networkWarns) {
            EXPECT_TRUE(Logged(LogLevel::Warning, "\"t.v\""));
        }
        app->log.ClearCaptured();
        EXPECT_EQ(s.GetSeconds("t.v", 2), c.wait);
        EXPECT_EQ(WarningCount(), c.waitWarns ? 1 : 0);
    }
    app->log.ClearCaptured();
    Settings empty;
    EXPECT_EQ(empty.GetSeconds("t.missing", 10, kNetworkTimeoutRange), 10);
    // The fallback is clamped too: 0 is below the network range and comes back as 0.5. No warning
    // is logged, as no setting held a bad value.
    EXPECT_EQ(empty.GetSeconds("t.missing", 0, kNetworkTimeoutRange), 0.5);
    EXPECT_EQ(WarningCount(), 0);
}

TEST_F(SettingsTest, ShippedSettingsHoldEveryKeyTheAppReads) {
    // Reads the real content directory of the source tree, so a change to a shipped value has to
    // be made here as well.
    Paths paths(PathsOptions{.dataDir = dir.str(), .contentDir = SourceDir() + "/content"});
    Settings s = Settings::Load(paths, {});
    EXPECT_EQ(WarningCount(), 0);
    // A getter returns its fallback for a missing key without any warning, so comparing against
    // the actual shipped value is what reveals a key that was removed or renamed.
    EXPECT_EQ(s.GetString("app.bundleId"), "com.tavogames.strapandgo");
    EXPECT_EQ(s.GetString("app.version"), "1.0.0");
    EXPECT_EQ(s.GetString("app.productName"), "Strap & Go");
    for (const char* host :
         {"eventCollection", "revenueCollection", "houseAds", "reverseGeocode", "remoteConfig"})
        EXPECT_EQ(s.GetString(std::string("hosts.") + host), "http://127.0.0.1:8765") << host;
    EXPECT_EQ(s.GetString("hosts.privacyPolicy"), "https://tavogames.example/privacy");
    EXPECT_EQ(s.GetString("network.reachability"), "auto");
    EXPECT_EQ(s.GetInt("network.connectTimeoutSeconds"), 5);
    EXPECT_EQ(s.GetInt("network.totalTimeoutSeconds"), 10);
    EXPECT_EQ(s.GetInt("network.mediaTimeoutSeconds"), 120);
    EXPECT_EQ(s.GetInt("network.mediaMinBytesPerSecond"), 1024);
    EXPECT_EQ(s.GetInt("network.mediaStallSeconds"), 10);
    EXPECT_EQ(s.GetInt("tracker.countryWaitSeconds"), 5);
    ASSERT_NE(s.Get("services"), nullptr);
    EXPECT_TRUE(s.Get("services")->is_object());
    EXPECT_EQ(s.GetString("platform.openUrl"), "desktop");
    EXPECT_EQ(s.GetInt("display.width"), 540);
    EXPECT_EQ(s.GetInt("display.height"), 960);
    EXPECT_EQ(s.GetString("services.mediation.networkName"), "Local Test Network");
}

// The packaged file names every setting, so a --set with a typo or a value the setting cannot
// take says so at once, naming the key, instead of being read as a default later or never.
TEST_F(SettingsTest, SetIsCheckedAgainstThePackagedKeysAndTypes) {
    Paths paths = ContentIn(R"({"audio": {"driver": "auto"}, "display": {"gles": false, "width": 540},
                                "app": {"version": "1.0.0"}, "services": {"mediation": {"fillRate": 1.0}}})");
    // Wrong types are dropped and the packaged value stays: services.mediation=0 must not wipe out
    // the object, which is why its fillRate is checked. An unknown key such as audio.drvier is
    // only warned about and still set. For display.gles.on that means the packaged bool gives way
    // to an object.
    struct Case {
        const char* assignment;
        const char* key;
        Json expected;        ///< the value after the load
        const char* warning;  ///< nullptr: none
    } cases[] = {
        {"audio.driver=dummy", "audio.driver", "dummy", nullptr},
        {"app.version=2", "app.version", 2, nullptr},  // a string setting reads a number as its text
        {"display.width=1080", "display.width", 1080, nullptr},
        {"services.mediation.fillRate=0", "services.mediation.fillRate", 0, nullptr},
        {"display.gles=true", "display.gles", true, nullptr},
        {"display.gles=yes", "display.gles", false,
         "--set display.gles takes true or false, not yes; ignored"},
        {"display.width=wide", "display.width", 540, "--set display.width takes a number, not wide; ignored"},
        {"audio.driver={\"a\":1}", "audio.driver", "auto", "--set audio.driver takes a string"},
        {"services.mediation=0", "services.mediation.fillRate", 1.0,
         "--set services.mediation takes a JSON object"},
        {"audio.drvier=dummy", "audio.drvier", "dummy",
         "--set audio.drvier: no such setting in settings.json; set anyway"},
        {"display.gles.on=1", "display.gles.on", 1, "--set display.gles.on: no such setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        app->log.ClearCaptured();
        // Each assignment gets its own load, so an accepted value or a misspelled key cannot
        // affect the next case.
        Settings s = Settings::Load(paths, SettingsSources{.overrides = {c.assignment}});
        const Json* v = s.Get(c.key);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, c.expected);
        EXPECT_EQ(WarningCount(), c.warning ? 1 : 0);
        if (c.warning) {
            // Several expected texts are only the start of the message, so this relies on Logged
            // matching part of a line.
            EXPECT_TRUE(Logged(LogLevel::Warning, c.warning));
        }
    }
}

TEST_F(SettingsTest, PlatformBuildsItsLayersFromTheCommandLine) {
    dir.Write("content/settings.json", R"({"app": {"version": "1.0.0", "bundleId": "com.example.packaged"},
                                          "network": {"reachability": "auto"}})");
    PlatformOptions options;
    options.dataDir = dir.str() + "/data";
    options.contentDir = dir.str() + "/content";
    options.settingsFile = dir.Write("file.json", R"({"app": {"version": "2.0.0"}})");
    options.environmentSettings = dir.Write("env.json", R"({"app": {"bundleId": "com.example.env"}})");
    // The override asks for "online" on purpose, to show that the offline flag beats it. extra.n
    // is in no file and is still set.
    options.overrides = {"network.reachability=online", "extra.n=4"};
    options.offline = true;  // forces offline over any --set
    Platform platform(options);
    EXPECT_EQ(platform.device.AppVersion(), "2.0.0");
    EXPECT_EQ(platform.device.BundleId(), "com.example.env");
    EXPECT_EQ(platform.settings.GetString("network.reachability"), "offline");
    EXPECT_EQ(platform.settings.GetInt("extra.n"), 4);
    EXPECT_EQ(platform.paths.PersistentDir(), dir.str() + "/data");
    EXPECT_EQ(platform.prefs.filePath(), dir.str() + "/data/prefs.json");

    // Writes killed half-way leave temp files beside their targets; start-up clears them all
    // and nothing else.
    const char* stale[] = {"playerData.json.tmp-a1B2c3", "EventCollection.txt.tmp-XYZ789",
                           "device_id.tmp-000000", "remoteConfig.json.tmp-q9w8e7"};
    // Near misses that must survive: a suffix of one character instead of the six in the stale
    // names, a finished file, a file with another ending, and a temp suffix with no target name in
    // front.
    const char* kept[] = {"notes.tmp-1", "playerData.json", "playerData.json.corrupt", ".tmp-abcdef"};
    // The files are written after the first Platform was built. Clearing happens at start-up, so a
    // second Platform has to be constructed below before the checks.
    for (const char* name : stale) dir.Write(std::string("data/") + name, "half");
    for (const char* name : kept) dir.Write(std::string("data/") + name, "kept");
    { Platform restarted(options); }
    for (const char* name : stale) EXPECT_FALSE(fs::exists(dir.path() / "data" / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(dir.path() / "data" / name)) << name;

    // Without an injected value the environment variable is read.
    std::string fromEnv = dir.Write("env2.json", R"({"app": {"bundleId": "com.example.real-env"}})");
    ScopedEnv env("STRAPGO_SETTINGS", fromEnv);
    // An injected path would be used instead of the variable, so it has to be removed for the
    // variable to count.
    options.environmentSettings.reset();
    EXPECT_EQ(Platform(options).device.BundleId(), "com.example.real-env");
}

}  // namespace
}  // namespace eng::test
