// The event tracker against an in-process collection endpoint: exact bodies, the online/offline
// decision, the gates and the session events.

#include "sdk/tracking/EventTracker.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/platform/Files.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tests/Collector.h"
#include "sdk/tests/SdkFixture.h"
#include "sdk/tracking/RevenueText.h"

namespace {

using TavoSdk::EventTracker;

// Lower-case 8-4-4-4-12 hexadecimal.
bool IsGuidText(const std::string& s) {
    // 32 hexadecimal digits and 4 dashes make 36 characters.
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Each dash follows its group: 8, then 8 + 1 + 4 = 13, 18 and 23.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = s[i];
        // A dash position accepts nothing but a dash and the others only digits and a to f, so
        // capitals fail.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// An hour past noon, so the 12-hour text reads 01 where a 24-hour clock would read 13. Other times
// are derived from it by subtracting or adding seconds.
constexpr double kMarch2_130509 = 1709384709;  // 2024-03-02 13:05:09 UTC

// Both hosts point at the same collector, so the path of a post tells events from revenue. A
// typical test creates a core for the country, goes online, logs, waits for the total number of
// posts and compares the bodies. The collector is declared first because its address goes into the
// App's settings, and it therefore also outlives the App.
struct TrackerTest : ::testing::Test {
    sdktest::Collector collector;
    sdktest::SdkApp sdk{{"hosts.eventCollection=" + collector.Url(),
                         "hosts.revenueCollection=" + collector.Url(), "app.version=2.3.4",
                         "app.bundleId=com.example.strap"}};

    // Sets the location directly, so no lookup is needed. The code is stored as given, which lets
    // a test supply an invalid one.
    TavoSdk::TavoCore& MakeCore(const std::string& countryCode) {
        auto& core = sdk.app().CreateObject("TavoCore").AddComponent<TavoSdk::TavoCore>();
        TavoSdk::LocationDetails details;
        details.countryCode = countryCode;
        core.locationDetails = details;
        return core;
    }
    // Initialize and wait for the decision; the "AppStart" post is then the first one recorded.
    void StartOnline() {
        EventTracker::Initialize();
        // ConfigApplied turns true for either outcome, so the mode is checked separately.
        ASSERT_TRUE(sdk.RunUntil([] { return EventTracker::ConfigApplied(); }));
        ASSERT_FALSE(EventTracker::OfflineMode());
    }
    // Here n is the total since the collector started, AppStart included, so the first logged
    // event is post 2. More posts than n also pass; tests that must rule out extra ones settle and
    // compare the count.
    bool WaitPosts(size_t n) {
        return sdk.RunUntil([&] { return collector.Count() >= n; });
    }
    std::string Idfa() { return sdk.platform->device.UniqueId(); }
};

TEST_F(TrackerTest, EventBodiesAreCompactOrderedEscapedUtf8) {
    // The first three texts are the raw input; the last three are what must stand between the
    // quotes in the body.
    struct Row {
        std::string name, value, country, nameJson, valueJson, locationJson;
    };
    // Quotes, backslashes and control characters are escaped, while the slash, byte 7F and valid
    // UTF-8 pass unchanged. The invalid byte FF becomes U+FFFD, which is EF BF BD in UTF-8. The
    // control text contains a zero byte, so its length of 14 is given explicitly; a plain literal
    // would end at that byte.
    const std::vector<Row> rows = {
        {"level_07_started", "", "FR", "level_07_started", "", "FR"},
        {"say \"hi\"", "back\\slash/", "fr", "say \\\"hi\\\"", "back\\\\slash/", "fr"},
        {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x9A\x97", "DE",
         "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x9A\x97", "DE"},
        {"tab\there", std::string("nl\ncr\r\x01\x1f\b\f\0end", 14), "TR", "tab\\there",
         "nl\\ncr\\r\\u0001\\u001f\\b\\f\\u0000end", "TR"},
        {"bad \xFF byte", "del\x7f", "ZZ", "bad \xEF\xBF\xBD byte", "del\x7f", "ZZ"},
        // Outside country codes that are not two letters never reach the wire.
        {"e", "v", "F\"R", "e", "v", "ZZ"},
        {"e", "v", "FRA", "e", "v", "ZZ"},
        {"e", "v", "", "e", "v", "ZZ"},
    };
    auto& core = MakeCore("FR");
    StartOnline();
    // AppStart is already recorded, so the first row waits for post 2.
    size_t expected = collector.Count();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nameJson);
        TavoSdk::LocationDetails details;
        details.countryCode = row.country;
        core.locationDetails = details;
        // Frames move the clock on, so it is set again right before the event is logged.
        sdk.SetUtc(kMarch2_130509);
        EventTracker::LogEvent(row.name, row.value);
        // Waiting for each row's post before the next one is logged makes the last recorded post
        // the one of this row.
        ASSERT_TRUE(WaitPosts(++expected));
        sdktest::Posted p = collector.Posts().back();
        EXPECT_EQ(p.path, "/prod");
        EXPECT_EQ(p.contentType, "application/json");
        EXPECT_EQ(p.contentTypeCount, 1u);
        // Comparing the whole text fixes the order of the members and the absence of white space,
        // which a parsed comparison would miss.
        EXPECT_EQ(p.body,
                  "{\"AppVersion\":\"2.3.4\",\"BundleId\":\"com.example.strap\",\"EventTime\":\"2024-03-02 "
                  "01:05:09\",\"GameEventName\":\"" +
                      row.nameJson + "\",\"GameEventValue\":\"" + row.valueJson +
                      "\",\"TrackerUserIDFA\":\"" + Idfa() +
                      "\",\"TrackerUserIDFV\":\"AndroidNoIDFV\",\"TrackerUserPlatform\":\"Android\","
                      "\"Location\":\"" +
                      row.locationJson + "\"}");
        auto parsed = eng::ParseJson(p.body);
        ASSERT_TRUE(parsed);
    }
}

TEST_F(TrackerTest, RevenueBodyHasItsMembersInOrder) {
    MakeCore("US");
    StartOnline();
    sdk.SetUtc(kMarch2_130509 - 13 * 3600);  // 00:05:09 is sent as 12:05:09
    // The amount is already formatted text and is sent as a JSON string, thousands comma included.
    EventTracker::LogRevenueEvent("Net \"A\"\\", "interstitial", TavoSdk::FormatRevenueN15(1234.5));
    // AppStart is the first post, the revenue event the second.
    ASSERT_TRUE(WaitPosts(2));
    sdktest::Posted p = collector.Posts().back();
    EXPECT_EQ(p.path, "/prod/RDSPostRevenue");
    EXPECT_EQ(p.contentType, "application/json");
    EXPECT_EQ(
        p.body,
        "{\"AppVersion\":\"2.3.4\",\"BundleId\":\"com.example.strap\",\"EventTime\":\"2024-03-02 12:05:09\","
        "\"NetworkName\":\"Net \\\"A\\\"\\\\\",\"Placement\":\"interstitial\",\"Revenue\":\"1,234."
        "500000000000000\",\"TrackerUserIDFA\":\"" +
            Idfa() +
            "\",\"TrackerUserIDFV\":\"AndroidNoIDFV\",\"TrackerUserPlatform\":\"Android\",\"Location\":"
            "\"US\"}");
}

TEST_F(TrackerTest, AppStartCarriesTheSessionIdAndZzWithoutCore) {
    StartOnline();
    ASSERT_EQ(collector.Count(), 1u);
    auto body = eng::ParseJson(collector.Posts()[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["GameEventName"], "AppStart");
    EXPECT_EQ((*body)["GameEventValue"], EventTracker::SessionId());
    // No TavoCore exists in this test, so there is no location to read and ZZ is sent.
    EXPECT_EQ((*body)["Location"], "ZZ");
    EXPECT_TRUE(IsGuidText(EventTracker::SessionId()));
    EXPECT_TRUE(sdk.app().log.Contains("[EventTracker] Initializing..."));
    EXPECT_TRUE(sdk.app().log.Contains("[EventTracker] Setting Android User!"));
    EXPECT_TRUE(sdk.app().log.Contains("[EventTracker] Event: AppStart"));
    EXPECT_TRUE(sdk.app().log.Contains("[EventTracker] Online mode."));
}

TEST(EventTime, TwelveHourClockWithoutMarker) {
    struct Row {
        double utc;
        const char* text;
    };
    // Hours 0 and 12 both print as 12, and morning and afternoon look the same. 13:05:09 plus
    // 10:54:50 is 23:59:59, printed as 11:59:59; one second more moves the date on and prints
    // 12:00:00. The 0.999 row shows that fractions are cut, not rounded.
    const Row rows[] = {
        {kMarch2_130509, "2024-03-02 01:05:09"},
        {kMarch2_130509 - 12 * 3600, "2024-03-02 01:05:09"},
        {kMarch2_130509 - 13 * 3600, "2024-03-02 12:05:09"},  // 00:05:09
        {kMarch2_130509 - 3600, "2024-03-02 12:05:09"},       // 12:05:09
        {kMarch2_130509 + 10 * 3600 + 54 * 60 + 50, "2024-03-02 11:59:59"},
        {kMarch2_130509 + 10 * 3600 + 54 * 60 + 51, "2024-03-03 12:00:00"},
        {0.999, "1970-01-01 12:00:00"},
    };
    for (const Row& row : rows) EXPECT_EQ(TavoSdk::FormatEventTime(row.utc), row.text) << row.utc;
}

TEST(RevenueText, N15InTheEnUsStyle) {
    struct Row {
        double amount;
        const char* text;
    };
    // There are always 15 decimals and a comma between thousands. The literal with many nines is
    // nearer to 1000 than to any other double, so it is 1000 before formatting starts. NaN and
    // infinity give empty text, which the revenue gate then drops.
    const Row rows[] = {
        {0.0012, "0.001200000000000"},
        {1234.5, "1,234.500000000000000"},
        {0, "0.000000000000000"},
        {999.9999999999999999, "1,000.000000000000000"},
        {1234567.25, "1,234,567.250000000000000"},
        {-3, "-3.000000000000000"},
        {123456, "123,456.000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Row& row : rows) EXPECT_EQ(TavoSdk::FormatRevenueN15(row.amount), row.text) << row.amount;
}

struct DecisionCase {
    const char* name;
    int status;    // reply of the collection endpoint
    bool refused;  // nothing listens
    bool online;
};

struct TrackerDecisionTest : ::testing::TestWithParam<DecisionCase> {};

TEST_P(TrackerDecisionTest, FirstRequestDecidesForTheWholeRun) {
    const DecisionCase& c = GetParam();
    sdktest::Collector collector;
    // The status must be set before Initialize, because the reply to AppStart makes the decision.
    collector.SetStatus(c.status);
    std::string host =
        c.refused ? "http://127.0.0.1:" + std::to_string(testpeer::RefusedPort()) : collector.Url();
    sdktest::SdkApp sdk({"hosts.eventCollection=" + host, "hosts.revenueCollection=" + host});
    EventTracker::Initialize();
    ASSERT_TRUE(sdk.RunUntil([] { return EventTracker::ConfigApplied(); }));
    EXPECT_EQ(EventTracker::OfflineMode(), !c.online);
    EXPECT_TRUE(
        sdk.app().log.Contains(c.online ? "[EventTracker] Online mode." : "[EventTracker] Offline mode."));
    size_t before = collector.Count();
    // A 500 reply still means that AppStart arrived, so one post is recorded; with a refused port
    // nothing arrives.
    EXPECT_EQ(before, c.refused ? 0u : 1u);

    // The status is turned round: an online run now meets failures, and an offline run would
    // succeed if it tried again.
    collector.SetStatus(c.online ? 500 : 200);  // later results never change the decision
    EventTracker::LogEvent("after", "");
    EventTracker::LogRevenueEvent("net", "banner", "0.001000000000000");
    sdk.Settle(0.3);
    // Online, the event and the revenue post both arrive even though they are answered with 500.
    // Offline, neither is sent.
    EXPECT_EQ(collector.Count(), before + (c.online ? 2u : 0u));
    EXPECT_EQ(EventTracker::OfflineMode(), !c.online);
    if (c.online) {
        EXPECT_TRUE(sdk.app().log.Contains("[EventTracker] HTTP 500"));
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, TrackerDecisionTest,
                         ::testing::Values(DecisionCase{"ok200", 200, false, true},
                                           DecisionCase{"error500", 500, false, false},
                                           DecisionCase{"refused", 200, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A collector that answers with a redirect to another host must not have the bodies (device id
// included) re-posted there: from the first post on, or once the run has gone online.
TEST(TrackerRedirect, BodiesAreNotRepostedToAnotherHost) {
    // With 0 the very first post is redirected; with 1 AppStart gets a normal reply and the
    // redirects begin afterwards.
    for (int okReplies : {0, 1}) {
        SCOPED_TRACE(okReplies);
        sdktest::Collector elsewhere;
        // Atomic because the server's handler threads count while the test thread reads.
        std::atomic<int> posts{0};
        // Declared after the counter and the second collector, which its handlers use by
        // reference, so it is stopped before they go.
        testpeer::Server redirecting;
        for (const char* path : {"/prod", "/prod/RDSPostRevenue"}) {
            redirecting->Post(path, [&](const httplib::Request& req, httplib::Response& res) {
                if (posts++ < okReplies) return res.set_content("{}", "application/json");
                // Status 307 keeps the method and the body, so a client that followed it would
                // post the same data again. The target serves the same paths, so such a post would
                // be counted there.
                res.set_redirect(elsewhere.Url() + req.path, 307);
            });
        }
        sdktest::SdkApp sdk({"hosts.eventCollection=" + redirecting.Url(""),
                             "hosts.revenueCollection=" + redirecting.Url("")});
        EventTracker::Initialize();
        ASSERT_TRUE(sdk.RunUntil([] { return EventTracker::ConfigApplied(); }));
        EXPECT_EQ(EventTracker::OfflineMode(), okReplies == 0);
        EventTracker::LogEvent("level_01_started", "");
        EventTracker::LogRevenueEvent("net", "banner", "0.001000000000000");
        // A redirected AppStart takes the run offline, so it stays the only post. Otherwise the
        // event and the revenue post follow it: 1 + 2 = 3.
        int expected = okReplies == 0 ? 1 : 3;
        ASSERT_TRUE(sdk.RunUntil([&] { return posts >= expected; }));
        sdk.Settle(0.3);
        // Reaching the number is not enough; after the settling time it must still be exact, which
        // rules out repeats.
        EXPECT_EQ(posts, expected);
        EXPECT_EQ(elsewhere.Count(), 0u);
        EXPECT_TRUE(
            sdk.app().log.Contains("[EventTracker] HTTP 307: redirect of a POST not followed (another host)"))
            << sdk.LogText();
    }
}

TEST_F(TrackerTest, EventsBeforeTheDecisionAreDropped) {
    EventTracker::LogEvent("too_early", "");  // before Initialize
    // The collector records a post before it holds the reply, so AppStart can be counted while the
    // tracker is still undecided.
    collector.Hold();
    EventTracker::Initialize();
    ASSERT_TRUE(WaitPosts(1));  // "AppStart" arrived and is held
    EventTracker::LogEvent("while_deciding", "");
    EventTracker::LogRevenueEvent("net", "rewarded", "1.000000000000000");
    // Shows that the two calls above really fell into the undecided phase.
    EXPECT_FALSE(EventTracker::ConfigApplied());
    collector.Release();
    ASSERT_TRUE(sdk.RunUntil([] { return EventTracker::ConfigApplied(); }));
    sdk.Settle(0.2);
    // Going online does not deliver the earlier events late: they were dropped, not queued.
    ASSERT_EQ(collector.Count(), 1u);
    EXPECT_NE(collector.Posts()[0].body.find("\"AppStart\""), std::string::npos);
}

TEST_F(TrackerTest, GatesDropEmptyTexts) {
    StartOnline();
    EventTracker::LogEvent("", "value");
    EventTracker::LogRevenueEvent("", "banner", "1");
    EventTracker::LogRevenueEvent("net", "", "1");
    EventTracker::LogRevenueEvent("net", "banner", "");
    // NaN formats to empty text, so this call meets the same gate as the one above.
    EventTracker::LogRevenueEvent("net", "banner", TavoSdk::FormatRevenueN15(std::nan("")));
    sdk.Settle(0.2);
    // The one post is AppStart; none of the calls with an empty text added another.
    EXPECT_EQ(collector.Count(), 1u);
}

TEST(TrackerOffline, NoNetworkGoesOfflineAtOnceWithoutARequest) {
    sdktest::Collector collector;
    sdktest::SdkApp sdk({"hosts.eventCollection=" + collector.Url()});
    sdk.http->SetReachability(eng::Reachability::Offline);
    EventTracker::Initialize();
    // No frame has run since Initialize, so without a network the decision is made inside that
    // call.
    EXPECT_TRUE(EventTracker::ConfigApplied());
    EXPECT_TRUE(EventTracker::OfflineMode());
    EXPECT_TRUE(sdk.app().log.Contains("[EventTracker] Offline mode."));
    EventTracker::LogEvent("dropped", "");
    sdk.Settle(0.2);
    EXPECT_EQ(collector.Count(), 0u);
}

TEST_F(TrackerTest, BackgroundTwiceSendsOnePauseAndReturnSendsOneResumeWithAFreshId) {
    StartOnline();
    std::string first = EventTracker::SessionId();
    // Going to the background is signalled twice, as a pause and as a loss of focus, but must
    // count as one.
    sdk.t->SendPause(true);
    sdk.t->SendFocus(false);
    sdk.t.Frame();
    // The id is cleared on pausing, although the pause event still has to carry the old one.
    EXPECT_EQ(EventTracker::SessionId(), "");
    // The pause post must be in before the return is signalled, otherwise the two posts could
    // arrive in either order and the indices below would not hold.
    ASSERT_TRUE(WaitPosts(2));
    sdk.t->SendPause(false);
    sdk.t->SendFocus(true);
    sdk.t.Frame();
    ASSERT_TRUE(WaitPosts(3));
    // Gives a second pause or resume event time to show up before the exact count is checked.
    sdk.Settle(0.2);
    auto posts = collector.Posts();
    ASSERT_EQ(posts.size(), 3u);
    auto paused = eng::ParseJson(posts[1].body);
    auto resumed = eng::ParseJson(posts[2].body);
    ASSERT_TRUE(paused && resumed);
    EXPECT_EQ((*paused)["GameEventName"], "Session Paused");
    EXPECT_EQ((*paused)["GameEventValue"], first);
    EXPECT_EQ((*resumed)["GameEventName"], "Session Resumed");
    std::string fresh = EventTracker::SessionId();
    // The resume event already carries the new id, so the id is replaced before the event is
    // built.
    EXPECT_EQ((*resumed)["GameEventValue"], fresh);
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(IsGuidText(fresh));
}

// The session ids follow pause and resume even when no event can be sent.
TEST(TrackerSessions, OfflineSessionIdsStillChange) {
    sdktest::SdkApp sdk;
    sdk.http->SetReachability(eng::Reachability::Offline);
    EventTracker::Initialize();
    std::string first = EventTracker::SessionId();
    sdk.t->SendPause(true);
    sdk.t.Frame();
    EXPECT_EQ(EventTracker::SessionId(), "");
    sdk.t->SendPause(false);
    sdk.t.Frame();
    EXPECT_NE(EventTracker::SessionId(), "");
    EXPECT_NE(EventTracker::SessionId(), first);
}

TEST(TrackerFiles, EveryStartRewritesTheCollectionFileWithTheEmptyBundle) {
    sdktest::SdkApp sdk;
    // Offline, so the start sends no request to the hosts in the content's settings.
    sdk.http->SetReachability(eng::Reachability::Offline);
    std::string path = sdk.platform->paths.PersistentPath("EventCollection.txt");
    // The old text is longer than the new one, so a write that failed to cut the file would leave
    // a tail and break the exact comparison.
    ASSERT_TRUE(
        eng::WriteFileAtomic(path, "{\"GameEventList\":[{\"stale\":1}],\"TimeOfSend\":\"x\"} and more"));
    EventTracker::Initialize();
    EXPECT_EQ(eng::ReadWholeFile(path).value_or(""), R"({"GameEventList":[],"TimeOfSend":""})");
    // The record types describe the same text.
    EXPECT_EQ(eng::ToJson(TavoSdk::GameEventBundleDto{}), R"({"GameEventList":[],"TimeOfSend":""})");
}

// Without an App there is no state to keep: Initialize returns without effect and the session id
// stays empty.
TEST(TrackerStatics, EverythingIsANoOpWithoutAnApp) {
    EXPECT_FALSE(EventTracker::ConfigApplied());
    EventTracker::LogEvent("x", "y");
    EventTracker::LogRevenueEvent("a", "b", "c");
    EventTracker::Initialize();
    EXPECT_EQ(EventTracker::SessionId(), "");
}

}  // namespace
