/*
 * Checks what the local analytics, attribution and social services write to disk. Each service is
 * given a shared AnalyticsLog, and a call on it appends one JSON line to a file in a temporary
 * folder, which the tests read back and compare. The log's clock is fixed, so timestamps are
 * predictable. The social service also takes the dispatcher, because its start-up finishes on a
 * later app frame. Other tests cover parallel writers, a path that cannot be opened, invalid UTF-8
 * and the timestamp format.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/AnalyticsLog.h"
#include "services/LocalAnalytics.h"
#include "services/tests/ServiceTestKit.h"

namespace {

using eng::Json;

// A quarter second is exact in binary, so the expected ".250" does not depend on rounding.
constexpr double kNow = 1714564800.25;  // 2024-05-01T12:00:00.250Z

class LocalAnalyticsTest : public ::testing::Test {
protected:
    // Makes a new log object on the same path at each call, with the clock fixed at kNow.
    std::shared_ptr<svc::AnalyticsLog> Log() {
        return std::make_shared<svc::AnalyticsLog>(svc::AnalyticsLog::PathIn(dir.str()), [] { return kNow; });
    }
    std::vector<Json> Lines() { return svctest::ReadJsonLines(svc::AnalyticsLog::PathIn(dir.str())); }

    svctest::ServiceApp env;
    eng::test::TempDir dir;
};

TEST_F(LocalAnalyticsTest, EveryCallAppendsOneLineWithServiceCallArgumentsAndTime) {
    // A line that is already in the file must survive: the log appends and does not truncate. This
    // line has no time, which the loop below allows for.
    dir.Write("analytics.jsonl", "{\"service\":\"earlier run\"}\n");
    auto log = Log();
    // Built with collection off, so the first event is still written but marked "collected":
    // false. Events logged after collection is enabled carry no such mark.
    svc::LocalMobileAnalytics mobile(log, false);
    svc::LocalGameAnalytics game(log);
    svc::LocalAttribution attribution(log);
    svc::LocalSocialSdk social(log, env.dispatcher);

    mobile.LogEvent("before collection");
    mobile.SetCollectionEnabled(true);
    mobile.LogEvent("level_07_started");
    game.Initialize();
    game.AddDesignEvent("store_opened");
    game.AddProgressionEvent(svc::ProgressionStatus::Fail, "level_07");
    svc::AttributionConfig config;
    config.appToken = "app-secret-token";
    config.logLevel = svc::AttributionLogLevel::Verbose;
    attribution.Start(config);
    attribution.TrackEvent({"abc123", std::nullopt, ""});
    attribution.TrackEvent({"rev1", 0.5, "USD"});
    // Empty callbacks are accepted. No frame runs before ActivateApp, so the start is still
    // unfinished and that line says "initialized": false.
    social.Init({}, {});
    social.ActivateApp();

    const std::vector<Json> expected = {
        {{"service", "earlier run"}},
        {{"service", "mobileAnalytics"},
         {"call", "LogEvent"},
         {"args", {{"name", "before collection"}, {"collected", false}}}},
        {{"service", "mobileAnalytics"}, {"call", "SetCollectionEnabled"}, {"args", {{"enabled", true}}}},
        {{"service", "mobileAnalytics"}, {"call", "LogEvent"}, {"args", {{"name", "level_07_started"}}}},
        {{"service", "gameAnalytics"}, {"call", "Initialize"}, {"args", Json::object()}},
        {{"service", "gameAnalytics"}, {"call", "AddDesignEvent"}, {"args", {{"eventId", "store_opened"}}}},
        {{"service", "gameAnalytics"},
         {"call", "AddProgressionEvent"},
         {"args", {{"status", "Fail"}, {"progression", "level_07"}}}},
        {{"service", "attribution"},
         {"call", "Start"},
         {"args",
          {{"appTokenSet", true},
           {"environment", "Production"},
           {"logLevel", "Verbose"},
           {"sendInBackground", false},
           {"eventBuffering", false},
           {"launchDeferredDeeplink", true}}}},
        {{"service", "attribution"}, {"call", "TrackEvent"}, {"args", {{"token", "abc123"}}}},
        {{"service", "attribution"},
         {"call", "TrackEvent"},
         {"args", {{"token", "rev1"}, {"revenue", 0.5}, {"currency", "USD"}}}},
        {{"service", "social"}, {"call", "Init"}, {"args", Json::object()}},
        {{"service", "social"}, {"call", "ActivateApp"}, {"args", {{"initialized", false}}}},
    };
    std::vector<Json> lines = Lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        Json line = lines[i];
        if (i > 0) {
            EXPECT_EQ(line.value("time", ""), "2024-05-01T12:00:00.250Z");
            line.erase("time");
        }
        EXPECT_EQ(line, expected[i]);
    }
    // Searches the raw file for the token, so a leak in a field the comparison does not know would
    // also be found. The Start line records just that a token was set.
    EXPECT_EQ(svctest::ReadFile(svc::AnalyticsLog::PathIn(dir.str())).find("app-secret-token"),
              std::string::npos);
}

// Four threads write 200 lines each, 800 in total, with names padded by 0 to 49 characters so that
// line lengths differ. Interleaved writes would show up as lines that fail to parse or as a wrong
// count.
TEST_F(LocalAnalyticsTest, LinesFromManyThreadsStayWhole) {
    auto log = Log();
    svc::LocalMobileAnalytics mobile(log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&mobile, t] {
            for (int i = 0; i < 200; ++i)
                mobile.LogEvent("thread" + std::to_string(t) + "_" + std::string(i % 50, 'x'));
        });
    for (auto& th : threads) th.join();
    std::vector<Json> lines = Lines();
    EXPECT_EQ(lines.size(), 800u);
}

TEST_F(LocalAnalyticsTest, UnwritableLogWarnsOnceAndDropsLines) {
    // The blocker is an ordinary file, so a path that treats it as a folder cannot be opened,
    // whatever rights the test runs with.
    std::string blocker = dir.Write("not-a-folder", "x");
    svc::AnalyticsLog log(blocker + "/analytics.jsonl");
    log.Append("mobileAnalytics", "LogEvent", {{"name", "a"}});
    log.Append("mobileAnalytics", "LogEvent", {{"name", "b"}});
    EXPECT_EQ(env.app->log.Count("[Analytics] cannot open " + blocker +
                                 "/analytics.jsonl; analytics lines are dropped"),
              1);
}

// The bytes FF and FE cannot occur in UTF-8. Each one is replaced by U+FFFD, written EF BF BD, so
// two bad bytes give two replacement characters and the text around them stays.
TEST_F(LocalAnalyticsTest, InvalidUtf8InNamesIsReplacedNotThrown) {
    auto log = Log();
    svc::LocalGameAnalytics game(log);
    game.AddDesignEvent("bad\xff\xfe name");
    std::vector<Json> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["args"]["eventId"], "bad\xEF\xBF\xBD\xEF\xBF\xBD name");
}

TEST_F(LocalAnalyticsTest, SocialInitCompletesOnALaterFrame) {
    svc::LocalSocialSdk social(Log(), env.dispatcher);
    int inits = 0;
    social.Init([&] { ++inits; }, [](bool) {});
    EXPECT_FALSE(social.IsInitialized());
    EXPECT_EQ(inits, 0);
    env.app.Frame();
    EXPECT_TRUE(social.IsInitialized());
    EXPECT_EQ(inits, 1);
}

// The cases cover rounding and calendar edges. 0.9996 s rounds to 1000 ms and must carry into the
// next second, -0.5 s must step back into the previous day with a positive .500, and 2000 is a
// leap year because it divides by 400.
TEST(FormatUtcIso8601Test, MillisecondsInUtc) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "1970-01-01T00:00:00.000Z"}, Case{kNow, "2024-05-01T12:00:00.250Z"},
                          Case{0.9996, "1970-01-01T00:00:01.000Z"}, Case{-0.5, "1969-12-31T23:59:59.500Z"},
                          Case{951782400, "2000-02-29T00:00:00.000Z"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(svc::FormatUtcIso8601(c.seconds), c.text);
    }
}

}  // namespace
