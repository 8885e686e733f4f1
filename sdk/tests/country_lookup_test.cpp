// The country lookup against an in-process reverse-geocoding peer.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/tests/TestServer.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tests/SdkFixture.h"

namespace {

using TavoSdk::TavoCore;

// Runs TavoCore's LoadLocation as a routine on the App's frames and checks the country code, the
// stored details and the log lines that a given peer leads to. Lookup bundles the App, the core
// and the end flag, and steps frames until the flag is set or a wall-clock bound runs out. The
// last test leaves the network aside and covers the single TavoCore instance and its config. The
// routine keeps references to the core and the flag, so both must outlive it.
eng::Routine RunLookup(TavoCore& core, bool& ended) {
    co_await core.LoadLocation();
    ended = true;
}

// The order of the members is needed: core is created from sdk in the initializer list, so sdk
// must be declared before it.
struct Lookup {
    sdktest::SdkApp sdk;
    TavoCore& core;
    bool ended = false;

    // Settings travel as text, and std::to_string writes plain decimals without an exponent, so
    // even 1e308 arrives as a long row of digits.
    explicit Lookup(const std::string& host, double totalSeconds = 5)
        : sdk({"hosts.reverseGeocode=" + host,
               "network.totalTimeoutSeconds=" + std::to_string(totalSeconds)}),
          core(sdk.app().CreateObject("TavoCore").AddComponent<TavoCore>()) {}

    // Returns false if the lookup is still running after wallSeconds. That bound belongs to the
    // test and is separate from the network time limit given to the constructor. The flag is never
    // reset, so a Lookup is good for one run.
    bool Run(double wallSeconds = 5) {
        core.StartRoutine(RunLookup(core, ended));
        return sdk.RunUntil([this] { return ended; }, wallSeconds);
    }
    int LocationLines() {
        int n = 0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (auto& line : sdk.t.app().log.Lines())
            if (line.text.rfind("[Location]", 0) == 0) ++n;
        return n;
    }
};

// One reply of the peer and its outcome. The country and stored fields are separate because a
// reply can be kept although its code is unusable and ZZ is reported.
struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    const char* country;  // GetCountryCode afterwards
    bool stored;          // locationDetails set
    std::string logLine;  // the one [Location] line
};

struct CountryReplyTest : ::testing::TestWithParam<ReplyCase> {};

TEST_P(CountryReplyTest, ReplyGivesCodeAndOneLogLine) {
    const ReplyCase& c = GetParam();
    int hits = 0;  // declared first: the server's handler threads count into it
    testpeer::Server server;
    server->Get("/data/reverse-geocode-client", [&](const httplib::Request& req, httplib::Response& res) {
        ++hits;
        // The lookup must send neither query parameters nor a body.
        EXPECT_TRUE(req.params.empty());
        EXPECT_TRUE(req.body.empty());
        res.status = c.status;
        res.set_content(c.body, "application/json");
    });
    // Declared after the server, so the App and its connections go before the server does.
    Lookup lookup(server.Url(""));
    ASSERT_TRUE(lookup.Run());
    // One request per lookup: not even the 500 reply is tried again.
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(lookup.core.GetCountryCode(), c.country);
    EXPECT_EQ(lookup.core.locationDetails.has_value(), c.stored);
    EXPECT_TRUE(lookup.sdk.app().log.Contains(c.logLine)) << c.logLine << "\n" << lookup.sdk.LogText();
}

// A full reply with nested and unknown members, which must not disturb the reading of the name and
// the code. The truncated case keeps 40 characters and so ends inside the name lookupSource, which
// is not valid JSON.
const std::string kFrance =
    R"({"latitude":48.85,"longitude":2.35,"lookupSource":"ipGeolocation","continent":"Europe",)"
    R"("countryName":"France","countryCode":"FR","city":"Paris","localityInfo":{"administrative":)"
    R"([{"order":2,"adminLevel":2,"name":"France","isoCode":"FR","geonameId":3017382}],"informative":[]},)"
    R"("extra":{"ignored":true}})";

// Any JSON object is stored, and members that are missing or of the wrong type read as empty text.
// Other content is a parse error, and status 500 is a request error even with a good body. A code
// that is not two letters gives ZZ. Control characters are logged as question marks, so a line
// break in a name cannot split the log line.
INSTANTIATE_TEST_SUITE_P(
    Replies, CountryReplyTest,
    ::testing::Values(
        ReplyCase{"good", 200, kFrance, "FR", true, "[Location] France : FR"},
        ReplyCase{"emptyCode", 200, R"({"countryName":"","countryCode":""})", "ZZ", true, "[Location]  : "},
        ReplyCase{"noCode", 200, R"({"countryName":"Nowhere"})", "ZZ", true, "[Location] Nowhere : "},
        ReplyCase{"wrongTypes", 200, R"({"countryName":7,"countryCode":["FR"]})", "ZZ", true,
                  "[Location]  : "},
        ReplyCase{"notJson", 200, "<html>busy</html>", "ZZ", false,
                  "[Location] Error trying to parse content to Country details."},
        ReplyCase{"array", 200, "[1,2,3]", "ZZ", false,
                  "[Location] Error trying to parse content to Country details."},
        ReplyCase{"truncated", 200, kFrance.substr(0, 40), "ZZ", false,
                  "[Location] Error trying to parse content to Country details."},
        ReplyCase{"serverError", 500, kFrance, "ZZ", false, "[Location] Error getting position details."},
        ReplyCase{"longCode", 200, R"({"countryName":"X","countryCode":")" + std::string(5000, 'A') + "\"}",
                  "ZZ", true, "[Location] The reply's country code is not a two-letter code; using ZZ."},
        ReplyCase{"controlCode", 200, R"({"countryName":"Evil\nName","countryCode":"F\"\u0000"})", "ZZ", true,
                  "[Location] Evil?Name : F\"?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountryLookup, NoNetworkMakesNoRequestAndLogsNothing) {
    int hits = 0;  // declared first: the server's handler threads count into it
    testpeer::Server server;
    server->Get("/data/reverse-geocode-client", [&](const httplib::Request&, httplib::Response&) { ++hits; });
    Lookup lookup(server.Url(""));
    lookup.sdk.http->SetReachability(eng::Reachability::Offline);
    // StartRoutine is called directly instead of Run, so no frame passes. The flag can be set only
    // if the lookup finishes without ever suspending.
    lookup.core.StartRoutine(RunLookup(lookup.core, lookup.ended));
    EXPECT_TRUE(lookup.ended);  // at once, in the same call
    EXPECT_EQ(hits, 0);
    // Being offline is not reported as an error, unlike the refused connection in the next test.
    EXPECT_EQ(lookup.LocationLines(), 0);
    EXPECT_EQ(lookup.core.GetCountryCode(), "ZZ");
}

TEST(CountryLookup, RefusedConnectionLogsTheRequestError) {
    Lookup lookup("http://127.0.0.1:" + std::to_string(testpeer::RefusedPort()));
    ASSERT_TRUE(lookup.Run());
    EXPECT_TRUE(lookup.sdk.app().log.Contains("[Location] Error getting position details."));
    EXPECT_EQ(lookup.LocationLines(), 1);
    EXPECT_EQ(lookup.core.GetCountryCode(), "ZZ");
}

TEST(CountryLookup, ServerThatNeverAnswersEndsWithinTheTimeLimit) {
    testpeer::SilentPeer silent;
    std::string url = silent.Url("");
    // The limit of 0.5 seconds is far below the 5 second timeout of the fixture's HTTP system, so
    // an end before 2 seconds must come from this setting.
    Lookup lookup(url, 0.5);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(lookup.Run(4));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that the lookup really waited instead of failing at once; it leaves
    // 0.05 seconds for timer tolerance.
    EXPECT_GE(took, 0.45);
    EXPECT_LT(took, 2.0);
    EXPECT_TRUE(lookup.sdk.app().log.Contains("[Location] Error getting position details."));
    // The abandoned transfer must not stay behind in the HTTP system.
    EXPECT_EQ(lookup.sdk.http->PendingCount(), 0u);
    EXPECT_EQ(lookup.core.GetCountryCode(), "ZZ");
}

// The wall-clock deadline once overflowed for huge limits and lay in the past: the lookup gave
// up at once. Limits are clamped into the network range, so a prompt reply still counts.
TEST(CountryLookup, AbsurdTimeLimitsStillWaitForTheReply) {
    testpeer::Server server;
    server->Get("/data/reverse-geocode-client", [](const httplib::Request&, httplib::Response& res) {
        // The delay makes the reply arrive after some frames, so a deadline already in the past
        // would lose it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        res.set_content(kFrance, "application/json");
    });
    // Zero and negative limits must also leave time for the reply; they mean neither an immediate
    // end nor a failure.
    for (double limit : {1e16, 1e308, 0.0, -1.0}) {
        SCOPED_TRACE(limit);
        // Each limit gets a fresh App, as the setting is passed in at construction.
        Lookup lookup(server.Url(""), limit);
        ASSERT_TRUE(lookup.Run());
        EXPECT_EQ(lookup.core.GetCountryCode(), "FR") << lookup.sdk.LogText();
    }
}

TEST(CountryLookup, HugeReplyIsARequestError) {
    testpeer::Server server;
    server->Get("/data/reverse-geocode-client", [](const httplib::Request&, httplib::Response& res) {
        // 17 MiB of spaces come before a valid object. JSON allows leading white space, so the
        // size alone makes this reply fail, and it is reported as a request error, not a parse
        // error.
        res.set_content(std::string(17u << 20, ' ') + R"({"countryCode":"FR"})", "application/json");
    });
    Lookup lookup(server.Url(""));
    ASSERT_TRUE(lookup.Run(10));
    EXPECT_TRUE(lookup.sdk.app().log.Contains("[Location] Error getting position details."));
    EXPECT_FALSE(lookup.core.locationDetails.has_value());
    EXPECT_EQ(lookup.core.GetCountryCode(), "ZZ");
}

TEST(CountryLookup, HostWithoutHttpSchemeIsRefused) {
    // The lookup must end by itself with no transfer left pending, and the country stays unknown.
    Lookup lookup("file:///etc");
    ASSERT_TRUE(lookup.Run());
    EXPECT_EQ(lookup.sdk.http->PendingCount(), 0u);
    EXPECT_EQ(lookup.core.GetCountryCode(), "ZZ");
}

TEST(TavoCoreInstance, SecondCoreRemovesItselfAndConfigIsLoaded) {
    sdktest::SdkApp sdk({}, false);
    EXPECT_EQ(TavoCore::instance(), nullptr);
    auto& first = sdk.app().CreateObject("TavoCore").AddComponent<TavoCore>();
    auto& second = sdk.app().CreateObject("TavoCore (2)").AddComponent<TavoCore>();
    // The Ref turns false once its object is destroyed, so it can be tested after the frame, when
    // the plain reference to the second core is no longer usable.
    eng::Ref<eng::SceneObject> secondObject(second.object());
    sdk.t.Frame();
    EXPECT_FALSE(secondObject);
    // The first core keeps the instance; the newcomer does not take it over.
    EXPECT_EQ(TavoCore::instance(), &first);
    EXPECT_TRUE(first.object().IsDontDestroyOnLoad());
    const TavoSdk::ConfigData& config = first.GetConfigData();
    EXPECT_EQ(config.android_inter_id, "local-android-interstitial");
    EXPECT_EQ(config.attributionEvents.size(), 12u);
    sdk.app().Destroy(&first.object());
    sdk.t.Frame();
    // Destroying the core clears the instance as well, so no stale pointer remains.
    EXPECT_EQ(TavoCore::instance(), nullptr);
}

}  // namespace
