// Remote settings: the provider start-up, typed reads before and after the first fetch, and
// RemoteManager with its level order.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <variant>

#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/RemoteData.h"
#include "sdk/analytics/RemoteManager.h"
#include "sdk/tests/SdkFixture.h"
#include "sdk/tests/ServiceFakes.h"

namespace {

using TavoSdk::Analytics;

// The default list the tests write to disk, with every value held as text. The prefix of a key
// tells which typed read the table uses on it. It holds 17 entries, a count that
// ProviderStartUpHandsOverDefaultsAndFetchesOnce checks, so adding or removing one here means
// changing that number too.
const char* kDefaults = R"({ "remoteElements": [
  { "key": "b_one", "value": "1" }, { "key": "b_two", "value": "2" }, { "key": "b_true", "value": "true" },
  { "key": "b_zero", "value": "0" },
  { "key": "i_num", "value": "42" }, { "key": "i_blank", "value": " -7 " }, { "key": "i_bad", "value": "4x" },
  { "key": "i_big", "value": "99999999999" }, { "key": "i_dec", "value": "3.0" },
  { "key": "f_num", "value": "0.05" }, { "key": "f_group", "value": "1,234.5" }, { "key": "f_exp", "value": "-2.5e-1" },
  { "key": "f_bad", "value": "abc" }, { "key": "f_huge", "value": "1e39" },
  { "key": "s_text", "value": "hello" }, { "key": "s_empty", "value": "" }, { "key": "r_empty", "value": "dflt" }
] })";

// Member order carries the set-up: the temporary directory comes first, the default list is
// written into it, the app starts on that directory, and the fakes register in the running app.
// Destruction runs the other way, so the fakes go before the app, as their bundle requires.
struct RemoteTest : ::testing::Test {
    eng::test::TempDir content;
    // The initialiser is a lambda so that the file is already on disk when the next member, the
    // app, is built with this path.
    std::string contentDir = [this] {
        content.Write("resources/Tavo/RemoteData.json", kDefaults);
        return content.str();
    }();
    sdktest::SdkApp sdk{{}, false, contentDir};
    sdktest::ServiceFakes fakes{sdk.app()};

    // Runs the whole start-up with a chosen fetch result. Set serverValues before calling it,
    // since the fetch has ended by the time it returns. A failed ASSERT in here leaves only this
    // helper, and the calling test goes on.
    void StartAndFetch(svc::FetchStatus outcome) {
        fakes.remote.fetchOutcome = outcome;
        Analytics::InitializeServices();
        // The dependency check has to be over before servicesReady is asserted on the next line;
        // without the join the result would depend on timing.
        fakes.remote.JoinDependencyCheck();
        ASSERT_TRUE(Analytics::servicesReady());
        sdk.t.Frames(3);  // the fetch, then the activation, end through the dispatcher
    }

    // A read as text, so one table holds every type.
    static std::string Read(const std::string& key, char type, const std::string& fallback) {
        // Only the float branch uses the buffer. %g prints at most six significant digits, so the
        // float nearest to 0.05 comes out as "0.05" and can be compared with the table as text.
        char buf[64];
        switch (type) {
            case 'b':
                // A fallback text other than "true" counts as false.
                return Analytics::GetRemoteBoolValue(key, fallback == "true") ? "true" : "false";
            case 'i':
                // std::stoi throws on text that does not start with a number, so an 'i' row needs
                // a numeric fallback; the same holds for std::stof and the 'f' rows.
                return std::to_string(Analytics::GetRemoteIntValue(key, std::stoi(fallback)));
            case 'f':
                std::snprintf(buf, sizeof buf, "%g",
                              Analytics::GetRemoteFloatValue(key, std::stof(fallback)));
                return buf;
            default:
                return Analytics::GetRemoteStringValue(key, fallback);
        }
    }
};

// One key read twice: before the fetch from the local list, and after it from the service. Both
// results are in the text form that Read returns.
struct ReadCase {
    const char* key;
    char type;
    const char* fallback;
    const char* before;  // default list
    const char* after;   // service (remote value, else the defaults it was handed)
};

// Rows whose two results differ show where the local parser and the service disagree, or where the
// server sent another value. "1,234.5" is 1234.5 to the local parser but 0 to the service, and
// "3.0" as an int is refused locally (fallback -1) but read as 3 by the service. For i_big,
// 5000000000 - 4294967296 = 705032704. Most fallbacks differ from the stored value, so a fallback
// cannot pass for a successful read.
const ReadCase kReads[] = {
    {"b_one", 'b', "false", "true", "true"},
    {"b_two", 'b', "false", "false", "true"},  // remote "2": true unless "0"; default "2": only "1" is true
    {"b_true", 'b', "false", "false", "true"},
    {"b_zero", 'b', "true", "false", "false"},
    {"b_absent", 'b', "true", "true", "true"},
    {"i_num", 'i', "-1", "42", "42"},
    {"i_blank", 'i', "-1", "-7", "-7"},
    {"i_bad", 'i', "-1", "-1", "0"},          // the service reads what is not an integer as 0
    {"i_big", 'i', "-1", "-1", "705032704"},  // remote 5000000000 narrowed to 32 bits
    {"i_dec", 'i', "-1", "-1", "3"},
    {"i_absent", 'i', "25", "25", "25"},
    {"f_num", 'f', "-1", "0.05", "0.05"},
    {"f_group", 'f', "-1", "1234.5", "0"},
    {"f_exp", 'f', "-1", "-0.25", "-0.25"},
    {"f_bad", 'f', "-1", "-1", "0"},
    {"f_huge", 'f', "-1", "-1", "-1"},  // beyond the float range: not a float either way
    {"f_neg_huge", 'f', "-1", "-1", "-1"},
    {"f_absent", 'f', "9.5", "9.5", "9.5"},
    {"s_text", 's', "fb", "hello", "world"},
    {"s_empty", 's', "fb", "", "fb"},
    {"r_empty", 's', "fb", "dflt", "fb"},  // the remote value is empty: the caller's fallback
    {"s_absent", 's', "error", "error", "error"},
};

// Walks kReads twice in one app, with the start-up between the passes. Keys missing from
// serverValues, such as i_num, check that the service answers from the defaults it was given.
TEST_F(RemoteTest, TypedReadsBeforeAndAfterReadiness) {
    fakes.remote.serverValues = {{"b_two", "2"},          {"b_zero", "0"}, {"i_big", "5000000000"},
                                 {"s_text", "world"},     {"r_empty", ""}, {"f_huge", "1e39"},
                                 {"f_neg_huge", "-1e300"}};
    // The server values are already set here, but nothing has been fetched, so b_two still follows
    // the default-list rule and s_text still reads "hello".
    for (const ReadCase& c : kReads)
        EXPECT_EQ(Read(c.key, c.type, c.fallback), c.before) << "before: " << c.key;
    StartAndFetch(svc::FetchStatus::Success);
    ASSERT_TRUE(Analytics::isRemoteDataReady());
    // Guards the second pass: with no active values on the provider, the results below would not
    // show that the service was read.
    ASSERT_FALSE(fakes.remote.Active().empty());
    for (const ReadCase& c : kReads)
        EXPECT_EQ(Read(c.key, c.type, c.fallback), c.after) << "after: " << c.key;
}

// Covers both log forms: before readiness the line says that defaults are in use, and afterwards
// it names only the key and its value.
TEST_F(RemoteTest, ReadsLogTheirSourceAndValue) {
    Read("b_two", 'b', "false");
    EXPECT_TRUE(sdk.app().log.Contains("Remote config not set up, using defaults. b_two -> 2"));
    Read("nowhere", 's', "x");
    // An absent key logs this line once, and the b_two read before it, which found its default,
    // adds none.
    EXPECT_EQ(sdk.app().log.Count("No Defaults available."), 1);
    Read("i_bad", 'i', "0");
    EXPECT_TRUE(sdk.app().log.Contains(
        "Remote default \"i_bad\" is not a valid integer: \"4x\"; using the fallback."));
    fakes.remote.serverValues = {{"b_two", "2"}};
    StartAndFetch(svc::FetchStatus::Success);
    // The earlier reads already logged "b_two -> 2" and "No Defaults available.", so without
    // clearing, the first check below would pass on old lines and the last would fail.
    sdk.app().log.ClearCaptured();
    Read("b_two", 'b', "false");
    Read("nowhere", 's', "x");
    EXPECT_TRUE(sdk.app().log.Contains("b_two -> 2"));
    EXPECT_TRUE(sdk.app().log.Contains("nowhere -> "));
    EXPECT_EQ(sdk.app().log.Count("No Defaults available."), 0);
}

// Remote values are outside text: a log line shows them without line breaks or escape codes,
// and cut when long; a float beyond the float range is refused with a warning.
TEST_F(RemoteTest, RemoteValuesAreLoggedSanitisedAndRangeChecked) {
    fakes.remote.serverValues = {
        {"s_ctl", "a\nforged line\x1b[31m"}, {"s_long", std::string(2000, 'x')}, {"f_huge", "1e39"}};
    StartAndFetch(svc::FetchStatus::Success);
    sdk.app().log.ClearCaptured();
    // Cleaning applies to the log line only; the caller gets the text unchanged, line break and
    // escape code included.
    EXPECT_EQ(Analytics::GetRemoteStringValue("s_ctl", ""), "a\nforged line\x1b[31m");
    // The line break and the escape character each become one "?", while the printable rest of the
    // colour code, "[31m", stays.
    EXPECT_TRUE(sdk.app().log.Contains("s_ctl -> a?forged line?[31m")) << sdk.LogText();
    // Of the 2000 characters, the log keeps 512 and adds "..." to mark the cut.
    Read("s_long", 's', "");
    EXPECT_TRUE(sdk.app().log.Contains("s_long -> " + std::string(512, 'x') + "...")) << sdk.LogText();
    // The largest float is about 3.4e38, so 1e39 does not fit and the caller's 2.5 comes back
    // instead of infinity.
    EXPECT_EQ(Analytics::GetRemoteFloatValue("f_huge", 2.5f), 2.5f);
    EXPECT_TRUE(sdk.app().log.Contains(
        "Remote value \"f_huge\" is not a valid number: \"1e39\"; using the fallback."))
        << sdk.LogText();
}

// Rewrites the file between reads of one key in one running app: 42, then 43, then the fallback 5.
// A list cached at the first read would return 42 each time.
TEST_F(RemoteTest, DefaultAssetIsReloadedOnEveryReadBeforeReadiness) {
    EXPECT_EQ(Analytics::GetRemoteIntValue("i_num", 0), 42);
    content.Write("resources/Tavo/RemoteData.json", R"({"remoteElements":[{"key":"i_num","value":"43"}]})");
    EXPECT_EQ(Analytics::GetRemoteIntValue("i_num", 0), 43);
    // A file that does not parse counts as having no defaults. The 43 read a moment ago is not
    // kept as a last good value, so the caller's 5 is returned.
    content.Write("resources/Tavo/RemoteData.json", "{ broken");
    EXPECT_EQ(Analytics::GetRemoteIntValue("i_num", 5), 5);
    EXPECT_TRUE(sdk.app().log.Contains("No Defaults available."));
}

// Pins the successful start-up from three sides: what the provider was handed, which calls it
// received in which order, and what was logged.
TEST_F(RemoteTest, ProviderStartUpHandsOverDefaultsAndFetchesOnce) {
    fakes.remote.serverValues = {{"s_text", "world"}};
    StartAndFetch(svc::FetchStatus::Success);
    EXPECT_TRUE(fakes.mobile.CollectionEnabled());
    EXPECT_EQ(fakes.remote.Defaults().size(), 17u);
    // The defaults are handed over as raw text. The comma is still there, which is why the service
    // later reads this key by its own rules and gives 0.
    EXPECT_EQ(fakes.remote.Defaults().at("f_group"), "1,234.5");
    // The defaults must reach the provider before the fetch, and the activation comes as a
    // separate call after the fetch has succeeded.
    EXPECT_EQ(fakes.remote.calls.Names(),
              (std::vector<std::string>{"CheckDependencies", "SetDefaults", "Fetch", "FetchAndActivate"}));
    // Index 2 is the "Fetch" entry of the list above. Recorded arguments are text, so the expected
    // zero goes through std::to_string as well.
    EXPECT_EQ(fakes.remote.calls.All()[2].args[0], std::to_string(0.0));  // no cache: always asks
    std::vector<std::string> expected = {
        "Setting Defaults...",
        "Send Defaults...",
        "Finished Defaults...",
        "Fetching data...",
        "Fetch completed successfully!",
        "Remote Data Loaded and Ready (last fetch time 2023-11-14 22:13:20 UTC). "};
    // Keeps only the expected lines, in the order they were logged. Unrelated lines do not disturb
    // the comparison, but a missing, repeated or misplaced one does: a message logged twice would
    // give seven entries instead of six.
    std::vector<std::string> seen;
    for (auto& line : sdk.app().log.Lines())
        for (auto& e : expected)
            if (line.text == e) seen.push_back(e);
    EXPECT_EQ(seen, expected) << sdk.LogText();
}

// A failed fetch leaves the services ready, as StartAndFetch asserts, while the remote data stays
// not ready; reads go on using the local list.
TEST_F(RemoteTest, FailedOrPendingFetchKeepsTheDefaultsForTheRun) {
    // The server's 7 differs from the default 42, so the read below tells which source answered.
    fakes.remote.serverValues = {{"i_num", "7"}};
    StartAndFetch(svc::FetchStatus::Failure);
    EXPECT_FALSE(Analytics::isRemoteDataReady());
    EXPECT_TRUE(sdk.app().log.Contains("Fetch encountered an error."));
    EXPECT_TRUE(sdk.app().log.Contains("Remote Data failed."));
    EXPECT_EQ(Analytics::GetRemoteIntValue("i_num", 0), 42);
    // Activation depends on a successful fetch, so after a failure it must not even be tried.
    EXPECT_EQ(fakes.remote.calls.Count("FetchAndActivate"), 0);
}

// A fetch that ends as pending is neither a success nor an error: it has its own log line, the
// services count as ready, and the remote data does not.
TEST_F(RemoteTest, PendingFetchLogsAndStaysOnDefaults) {
    fakes.remote.fetchOutcome = svc::FetchStatus::Pending;
    Analytics::InitializeServices();
    fakes.remote.JoinDependencyCheck();
    sdk.t.Frames(3);
    EXPECT_TRUE(Analytics::servicesReady());
    EXPECT_FALSE(Analytics::isRemoteDataReady());
    EXPECT_TRUE(sdk.app().log.Contains("Remote Data Latest fetch still pending"));
}

// The dependency check comes before everything else. When it fails, no defaults are sent, nothing
// is fetched and analytics collection stays disabled. StartAndFetch cannot serve here because it
// asserts that the services became ready.
TEST_F(RemoteTest, FailedDependencyTestLeavesEverythingOff) {
    fakes.remote.dependencyStatus = svc::DependencyStatus::Missing;
    Analytics::InitializeServices();
    fakes.remote.JoinDependencyCheck();
    sdk.t.Frames(3);
    EXPECT_FALSE(Analytics::servicesReady());
    EXPECT_FALSE(Analytics::isRemoteDataReady());
    EXPECT_EQ(fakes.remote.calls.Names(), std::vector<std::string>{"CheckDependencies"});
    EXPECT_FALSE(fakes.mobile.CollectionEnabled());
    // Counts instead of just searching, so an error repeated on later frames would fail the test.
    int errors = 0;
    for (auto& line : sdk.app().log.Lines())
        if (line.level == eng::LogLevel::Error && line.text.find("Missing") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

// Checks the parsers directly, with no app. A refused text gives nullopt, not 0, which lets the
// callers tell "0" from bad input.
TEST(RemoteNumbers, EnUsParsing) {
    EXPECT_EQ(TavoSdk::ParseIntEnUs("+12"), 12);
    // The lowest 32-bit value is accepted, and the next line refuses 2147483648, one above the
    // highest. The LL suffix keeps the expected literal in a 64-bit type before the minus sign
    // applies.
    EXPECT_EQ(TavoSdk::ParseIntEnUs("-2147483648"), -2147483648LL);
    EXPECT_EQ(TavoSdk::ParseIntEnUs("2147483648"), std::nullopt);
    EXPECT_EQ(TavoSdk::ParseIntEnUs(""), std::nullopt);
    // Blanks around a number are accepted, as " -7 " in the default list shows, but a blank
    // between digits is not.
    EXPECT_EQ(TavoSdk::ParseIntEnUs("1 2"), std::nullopt);
    EXPECT_EQ(TavoSdk::ParseFloatEnUs(".5"), 0.5f);
    // Commas are accepted as group separators after a digit; one with no digit before it, as in
    // ",5", makes the text invalid.
    EXPECT_EQ(TavoSdk::ParseFloatEnUs("1,000,000"), 1e6f);
    EXPECT_EQ(TavoSdk::ParseFloatEnUs(",5"), std::nullopt);
    EXPECT_EQ(TavoSdk::ParseFloatEnUs("1e"), std::nullopt);
    EXPECT_EQ(TavoSdk::ParseFloatEnUs("nan"), std::nullopt);
    EXPECT_EQ(TavoSdk::ParseFloatEnUs("."), std::nullopt);
}

// ---- RemoteManager ----

/// A stand-in for the game manager's level list: six authored templates by name.
struct FakeLevels final : eng::Component, TavoSdk::LevelListTarget {
    // A position in a level order is an index into this list, so 0 to 5 are valid. It has to be
    // declared before `current`, which is copied from it.
    std::vector<std::string> authored = {"L0", "L1", "L2", "L3", "L4", "L5"};
    std::vector<std::string> current = authored;
    // Tells "never replaced" apart from "replaced by the same order", which `current` alone cannot
    // show.
    int replaced = 0;
    int AuthoredLevelCount() const override { return static_cast<int>(authored.size()); }
    // at() throws for a position outside the list, so an order passed on without range filtering
    // fails the test loudly.
    void ReplaceLevelList(const std::vector<int>& positions) override {
        ++replaced;
        current.clear();
        for (int p : positions) current.push_back(authored.at(static_cast<size_t>(p)));
    }
};

// An order text as it might arrive, and the level names expected once the manager has applied it.
struct LevelOrderCase {
    const char* order;
    std::vector<std::string> levels;
};

// Entries are handled one by one: a bad one is dropped and the good ones keep their order.
// "3,0,0,9" gives L3, L0, L0, because 9 is past the last of the six levels while repeats are
// allowed. The result may be longer or shorter than the authored list, as the row of seven fives
// shows.
TEST(RemoteManagerLevelOrder, OrderTable) {
    const std::vector<std::string> authored = {"L0", "L1", "L2", "L3", "L4", "L5"};
    const LevelOrderCase cases[] = {
        {"4,0,1,2,3,5", {"L4", "L0", "L1", "L2", "L3", "L5"}},
        {"3,0,0,9", {"L3", "L0", "L0"}},
        {" 2, 1", {"L2", "L1"}},
        {"5,5,5,5,5,5,5", {"L5", "L5", "L5", "L5", "L5", "L5", "L5"}},
        {"error", authored},
        {"", authored},
        {"1,x,-1,,2.5,99999999999,2", {"L1", "L2"}},
        {"a,b", authored},  // no valid position: the authored list stays
        {"\t0\n,+1", {"L0", "L1"}},
    };
    // Each case builds its own app, so no level list or manager from an earlier row can be found
    // by this one.
    for (const LevelOrderCase& c : cases) {
        sdktest::SdkApp sdk({}, false);
        auto& levels = sdk.app().CreateObject("GameManager").AddComponent<FakeLevels>();
        auto& manager = sdk.app().CreateObject("RemoteManager").AddComponent<TavoSdk::RemoteManager>();
        // With remote reads off, Init uses the order assigned on the next line instead of
        // replacing it with a value from the defaults. Both assignments must come before Init.
        manager.useRemote = false;
        manager.remote_level_order = c.order;
        manager.Init();
        EXPECT_EQ(levels.current, c.levels) << "order \"" << c.order << "\"";
        // Holds for the unusable orders as well: a bad text must not keep the manager from
        // becoming ready.
        EXPECT_TRUE(manager.isReady);
    }
}

// No content directory is passed here, so the values come from the shipped default list and this
// test has to change when those values do.
TEST(RemoteManagerInit, ReadsTheNineKeysFromTheShippedDefaults) {
    sdktest::SdkApp sdk({}, false);
    auto& levels = sdk.app().CreateObject("GameManager").AddComponent<FakeLevels>();
    auto& manager = sdk.app().CreateObject("RemoteManager").AddComponent<TavoSdk::RemoteManager>();
    manager.Init();
    EXPECT_TRUE(manager.remote_overworld_on_off);
    EXPECT_TRUE(manager.remote_skiplevel_on_off);
    // This text contains no valid position, which is why ReplaceLevelList is expected to be called
    // zero times further down.
    EXPECT_EQ(manager.remote_level_order, "error");
    EXPECT_EQ(manager.remote_watchandget_interval, 4);
    EXPECT_EQ(manager.remote_instantoffer_interval, 3);
    EXPECT_FLOAT_EQ(manager.remote_overworld_sensivity, 0.05f);
    EXPECT_FALSE(manager.remote_direct_inter_on_off);
    EXPECT_FLOAT_EQ(manager.remote_endpanel_duration, 1.5f);
    EXPECT_FLOAT_EQ(manager.remote_afterclaim_duration, 1.5f);
    EXPECT_EQ(levels.replaced, 0);
    EXPECT_TRUE(manager.isReady);
    EXPECT_EQ(manager.GetStatus(), TavoSdk::RemoteManager::Status::ready);
    EXPECT_TRUE(sdk.app().log.Contains("<color=white>[RemoteManager]</color> ---> Status : ready"));
    // Table order of the reads.
    std::vector<std::string> keys;
    // Recovers the keys from the log. A line counts only when it begins with the prefix, and the
    // key is what lies between the prefix and " -> ": "Remote config not set up, using defaults.
    // level_order -> error" yields "level_order".
    for (auto& line : sdk.app().log.Lines()) {
        const std::string prefix = "Remote config not set up, using defaults. ";
        if (line.text.rfind(prefix, 0) == 0)
            keys.push_back(line.text.substr(prefix.size(), line.text.find(" -> ") - prefix.size()));
    }
    // Compares order and spelling exactly as written, so renaming a key means changing it here, in
    // the table and in the data files together.
    EXPECT_EQ(keys, (std::vector<std::string>{"overworld_on_off", "skiplevel_on_off", "level_order",
                                              "watchandget_interval", "instantoffer_interval",
                                              "overworld_sensivity", "direct_inter_on_off",
                                              "endpanel_duration", "aferclaim_duration"}));
    // This key is not among the nine the manager reads, but a direct read still finds it. The
    // fallback 0 shows that the 25 came from the list.
    EXPECT_EQ(Analytics::GetRemoteIntValue("ads_interval", 0), 25);
}

// Turning remote reads off skips only the reads. The order held in the field is still applied to
// the level list, and Init still runs to its end.
TEST(RemoteManagerInit, UseRemoteOffKeepsAuthoredValuesButAppliesTheAuthoredOrder) {
    sdktest::SdkApp sdk({}, false);
    auto& levels = sdk.app().CreateObject("GameManager").AddComponent<FakeLevels>();
    auto& manager = sdk.app().CreateObject("RemoteManager").AddComponent<TavoSdk::RemoteManager>();
    manager.useRemote = false;
    // Differs from the 4 in the shipped defaults, so a read that happened anyway would overwrite
    // it and show.
    manager.remote_watchandget_interval = 9;
    manager.remote_level_order = "1,0,2,3,4";
    manager.Init();
    EXPECT_EQ(manager.remote_watchandget_interval, 9);
    // Five positions for six levels: the list shrinks and L5 is no longer in it.
    EXPECT_EQ(levels.current, (std::vector<std::string>{"L1", "L0", "L2", "L3", "L4"}));
    EXPECT_FALSE(sdk.app().log.Contains("No Defaults available."));
}

// The order is valid here, but no object can receive it. Init has to cope with that and still
// report ready.
TEST(RemoteManagerInit, WithoutALevelListTheOrderIsIgnored) {
    sdktest::SdkApp sdk({}, false);
    auto& manager = sdk.app().CreateObject("RemoteManager").AddComponent<TavoSdk::RemoteManager>();
    manager.useRemote = false;
    manager.remote_level_order = "1,0";
    manager.Init();
    EXPECT_TRUE(manager.isReady);
}

// ---------------------------------------------------------------- the key table and the data files

// Whether `text` reads as the key's type the way the default list and the service read it; a bool
// must be written "1" or "0" (anything else silently reads false from the default list).
std::string TextProblem(const TavoSdk::RemoteKey& k, const std::string& text) {
    // The type held by k.fallback picks the check; its value is not used. An empty result means no
    // problem, so an int key with the text "4x" returns "not an integer".
    return std::visit(
        [&](auto fallback) -> std::string {
            using V = decltype(fallback);
            if constexpr (std::is_same_v<V, bool>)
                return text == "1" || text == "0" ? "" : "not \"1\" or \"0\"";
            // Tests whether the optional holds a value, not the value itself, so the text "0" is
            // accepted.
            if constexpr (std::is_same_v<V, int>) return TavoSdk::ParseIntEnUs(text) ? "" : "not an integer";
            if constexpr (std::is_same_v<V, float>)
                return TavoSdk::ParseFloatEnUs(text) ? "" : "not a number";
            // Reached for text keys only, where any content is acceptable, the empty text
            // included.
            return "";
        },
        k.fallback);
}

// Whether an authored field value has the JSON type the field loads from.
std::string JsonProblem(const TavoSdk::RemoteKey& k, const eng::Json& value) {
    // Same dispatch as TextProblem, but on the JSON type, because a scene stores real booleans and
    // numbers where the other two files store text.
    return std::visit(
        [&](auto fallback) -> std::string {
            using V = decltype(fallback);
            if constexpr (std::is_same_v<V, bool>) return value.is_boolean() ? "" : "not a bool";
            if constexpr (std::is_same_v<V, int>) return value.is_number_integer() ? "" : "not an integer";
            // Looser than the int check: a whole number such as 4 is fine for a float field, while
            // 4.5 is refused for an int field.
            if constexpr (std::is_same_v<V, float>) return value.is_number() ? "" : "not a number";
            return value.is_string() ? "" : "not a string";
        },
        k.fallback);
}

// Reads from the source tree, not from a test directory. A file that cannot be opened leaves the
// text empty, and the caller asserts that the result is a JSON object before using it.
std::optional<eng::Json> ShippedJson(const std::string& relative) {
    std::ifstream in(eng::test::SourceDir() + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return eng::ParseJson(text.str());
}

// Returns a pointer into kRemoteKeys, or null when no key has that field. Keys without a field are
// skipped, so an empty name matches nothing.
const TavoSdk::RemoteKey* KeyOfField(std::string_view field) {
    for (const TavoSdk::RemoteKey& k : TavoSdk::kRemoteKeys)
        if (!k.fieldName.empty() && k.fieldName == field) return &k;
    return nullptr;
}

// What one shipped file says about the remote keys: problems found, and the keys it names.
struct FileKeys {
    std::vector<std::string> problems;
    // A multiset, so that a key listed twice in one file differs from the table's single entry; a
    // plain set would hide the repeat.
    std::multiset<std::string> keys;
};

// content/resources/Tavo/RemoteData.json: the local defaults, as text.
FileKeys DefaultListKeys(const eng::Json& doc) {
    // A missing "remoteElements" gives an empty key list, which then fails the comparison with the
    // table. A key the table does not know gets no type check here, but it is still recorded and
    // fails that same comparison.
    FileKeys out;
    for (const eng::Json& e : doc.value("remoteElements", eng::Json::array())) {
        std::string key = e.value("key", ""), value = e.value("value", "");
        out.keys.insert(key);
        for (const TavoSdk::RemoteKey& k : TavoSdk::kRemoteKeys)
            if (k.key == key)
                if (std::string why = TextProblem(k, value); !why.empty())
                    out.problems.push_back(key + ": " + why);
    }
    return out;
}

// devserver/remote-config.json: what the studio's server answers, key to value text.
FileKeys ServerDocumentKeys(const eng::Json& doc) {
    FileKeys out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // Recorded before the value is checked, so a wrongly typed value is reported as one
        // problem and not also as a missing key.
        out.keys.insert(it.key());
        if (!it->is_string()) {
            out.problems.push_back(it.key() + ": not a text value");
            // get<std::string>() below would throw on a value that is not text.
            continue;
        }
        for (const TavoSdk::RemoteKey& k : TavoSdk::kRemoteKeys)
            if (k.key == it.key())
                if (std::string why = TextProblem(k, it->get<std::string>()); !why.empty())
                    out.problems.push_back(it.key() + ": " + why);
    }
    return out;
}

// content/scenes/game.json: the RemoteManager's authored fields, named by their keys.
FileKeys GameSceneKeys(const eng::Json& scene) {
    FileKeys out;
    // Holds a copy because value() returns temporaries: a pointer to the component would dangle
    // once the loops end. If a scene had several such components, the last one would be used.
    std::optional<eng::Json> component;
    for (const eng::Json& o : scene.value("objects", eng::Json::array()))
        for (const eng::Json& c : o.value("components", eng::Json::array()))
            if (c.is_object() && c.value("type", "") == "RemoteManager") component = c;
    if (!component) {
        out.problems.push_back("no RemoteManager component");
        return out;
    }
    for (auto it = component->begin(); it != component->end(); ++it) {
        // These two belong to the component itself and have no remote key, so they must not be
        // reported as unknown fields.
        if (it.key() == "type" || it.key() == "useRemote") continue;
        const TavoSdk::RemoteKey* k = KeyOfField(it.key());
        if (!k) {
            out.problems.push_back(it.key() + ": not the field of a remote key");
            continue;
        }
        // Records the key, not the field name, so that the result can be compared with fieldKeys.
        out.keys.insert(std::string(k->key));
        if (std::string why = JsonProblem(*k, *it); !why.empty())
            out.problems.push_back(it.key() + ": " + why);
    }
    return out;
}

// Ties the table to the three data files: each must name exactly the expected keys, once each,
// with values that suit their types. A new key therefore needs an entry in both text files, and in
// the scene as well if it has a field.
TEST(RemoteKeyTable, TheShippedFilesNameTheTableKeysWithValuesOfTheirType) {
    std::multiset<std::string> everyKey, fieldKeys;
    for (const TavoSdk::RemoteKey& k : TavoSdk::kRemoteKeys) {
        everyKey.insert(std::string(k.key));
        if (!k.fieldName.empty()) fieldKeys.insert(std::string(k.key));
    }
    // Comes first because the file comparisons below use multisets: a key repeated in the table
    // would otherwise demand the same repeat in each file.
    ASSERT_EQ(std::set<std::string>(everyKey.begin(), everyKey.end()).size(), everyKey.size())
        << "a key is in the table twice";
    // Pairs a file with the function that reads its layout and with the keys it must name. `want`
    // refers to the two local sets, which are complete by now.
    struct File {
        const char* path;
        FileKeys (*read)(const eng::Json&);
        const std::multiset<std::string>& want;  // a scene authors only the keys with a field
    } files[] = {
        {"content/resources/Tavo/RemoteData.json", &DefaultListKeys, everyKey},
        {"devserver/remote-config.json", &ServerDocumentKeys, everyKey},
        {"content/scenes/game.json", &GameSceneKeys, fieldKeys},
    };
    for (const File& f : files) {
        // Adds the path to failure messages, since the same checks run for each file.
        SCOPED_TRACE(f.path);
        std::optional<eng::Json> doc = ShippedJson(f.path);
        ASSERT_TRUE(doc && doc->is_object()) << "not a JSON object";
        FileKeys got = f.read(*doc);
        EXPECT_EQ(got.keys, f.want);
        EXPECT_EQ(got.problems, std::vector<std::string>{});
    }
}

// The table is what RemoteManager reads and describes: a key's field receives its value, and the
// described fields are the table's, between useRemote and isReady.
TEST(RemoteKeyTable, DrivesTheReadsAndTheDescribedFields) {
    std::vector<std::string> described;
    for (const eng::FieldInfo& f : eng::DescriptionOf<TavoSdk::RemoteManager>().list)
        described.push_back(f.name);
    // Builds the expected description from the table itself, so the order of kRemoteKeys also
    // fixes the order of the described fields.
    std::vector<std::string> want = {"useRemote"};
    for (const TavoSdk::RemoteKey& k : TavoSdk::kRemoteKeys)
        if (!k.fieldName.empty()) want.emplace_back(k.fieldName);
    want.emplace_back("isReady");
    EXPECT_EQ(described, want);
    EXPECT_EQ(TavoSdk::RemoteFallback<int>("ads_interval"), 25);

    // Each key gets a value unlike its fallback and unlike every other key's, so a read that lands
    // nowhere, or in another key's field, shows.
    auto valueOf = [](const TavoSdk::RemoteKey& k, int i) -> std::string {
        // Derives a text from the key's type and table index: an int key with fallback 25 at index
        // 3 gets 25 + 7 + 3 = "35", a float key at index 5 gets "5.5", and a bool gets the
        // opposite of its fallback. Halves are exact in a float, so they survive the round trip.
        return std::visit(
            [i](auto fallback) -> std::string {
                using V = decltype(fallback);
                if constexpr (std::is_same_v<V, bool>) return fallback ? "0" : "1";
                if constexpr (std::is_same_v<V, int>) return std::to_string(fallback + 7 + i);
                if constexpr (std::is_same_v<V, float>) return std::to_string(i) + ".5";
                return "0,1,2,3," + std::to_string(i);
            },
            k.fallback);
    };
    eng::test::TempDir content;
    // The JSON is put together by hand, which works because the generated values hold only digits,
    // commas and dots and so need no escaping.
    std::string defaults = R"({ "remoteElements": [)";
    int i = 0;
    for (const TavoSdk::RemoteKey& k : TavoSdk::kRemoteKeys) {
        defaults += std::string(i ? ", " : "") + R"({ "key": ")" + std::string(k.key) + R"(", "value": ")" +
                    valueOf(k, i) + R"(" })";
        ++i;
    }
    content.Write("resources/Tavo/RemoteData.json", defaults + "] }");
    sdktest::SdkApp sdk({}, false, content.str());
    auto& manager = sdk.app().CreateObject("RemoteManager").AddComponent<TavoSdk::RemoteManager>();
    manager.Init();
    eng::Json fields = eng::WriteFields(manager);
    // Restarts the numbering so that valueOf gives the same texts as when the file was written.
    // The increment in the loop comes before the skip, because keys without a field took an index
    // too.
    i = 0;
    for (const TavoSdk::RemoteKey& k : TavoSdk::kRemoteKeys) {
        const std::string want = valueOf(k, i++);
        if (k.fieldName.empty()) continue;
        const eng::Json& got = fields[std::string(k.fieldName)];
        // Turns the field back into the form valueOf wrote: true becomes "1", 35 becomes "35", and
        // 5.5 becomes "5" plus ".5".
        std::string text = got.is_boolean()  ? (got.get<bool>() ? "1" : "0")
                           : got.is_string() ? got.get<std::string>()
                           : got.is_number_integer()
                               ? std::to_string(got.get<int>())
                               : std::to_string(static_cast<int>(got.get<float>())) + ".5";
        EXPECT_EQ(text, want) << k.key << " in " << k.fieldName;
    }
}

}  // namespace
