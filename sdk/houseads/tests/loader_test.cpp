// The house-ad loader against an in-process house-ad server: the request it sends, the reply rule
// and its log lines, the back-off it reports, and the pure helpers (tracker templates, frame times).

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "sdk/houseads/Core.h"
#include "sdk/houseads/Element.h"
#include "sdk/houseads/tests/HouseAdsFixture.h"

namespace {

using houseadstest::HouseAdsApp;
using TavoAds::AdData;
using TavoAds::Core;

// What the two loader callbacks left behind: ad from success, next from failure. Both raise calls,
// so a load that reports twice, or both ways, can show as more than 1.
struct LoadOutcome {
    std::optional<AdData> ad;
    std::optional<float> next;
    int calls = 0;
};

// Runs Core::LoadAd as a routine on a component inside a fresh house-ads App and records its
// outcome. h is declared before runner because runner's initialiser creates its object in h's App.
struct Loader {
    HouseAdsApp h;
    houseadstest::Runner& runner = h.app().CreateObject("Runner").AddComponent<houseadstest::Runner>();
    LoadOutcome out;
    explicit Loader(std::string locale = "en_US.UTF-8") : h(std::move(locale)) {}
    void Start(float delay, std::function<void(AdData)> onAd = nullptr) {
        // A caller's own onAd replaces the recorder, so success then leaves calls at 0 and Run can
        // end early only through the failure callback.
        if (!onAd)
            onAd = [this](AdData ad) {
                out.ad = std::move(ad);
                ++out.calls;
            };
        runner.StartRoutine(Core::LoadAd(delay, std::move(onAd), [this](float next) {
            out.next = next;
            ++out.calls;
        }));
    }
    bool Run(double wall = 5) {
        // The routine needs frames to advance. Returns at the first callback, or false once wall
        // seconds of real time have passed without one.
        return h.RunUntil([&] { return out.calls > 0; }, wall);
    }
};

struct ReplyCase {
    const char* name;
    std::string body;
    int status;
    bool ad;               // success callback with a record
    std::string gameName;  // its gameName
    std::string logLine;   // the loader's one line ("" for none)
};

struct ReplyTest : ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, ClassifiedInOrderWithOneLogLine) {
    const ReplyCase& c = GetParam();
    Loader l;
    l.h.Serve(c.body, c.status);
    l.Start(0);
    ASSERT_TRUE(l.Run()) << l.h.LogText();
    EXPECT_EQ(l.out.calls, 1);
    EXPECT_EQ(l.out.ad.has_value(), c.ad) << l.h.LogText();
    if (c.ad) {
        EXPECT_EQ(l.out.ad->gameName, c.gameName);
        EXPECT_FALSE(l.out.next);
    } else {
        EXPECT_EQ(l.out.next, 3.0f);
    }
    int tagged = 0;
    // rfind at position 0 is a prefix test. Counting the tagged lines catches an extra message
    // that the Logged check below would let through.
    for (auto& line : l.h.t->log.Lines())
        if (line.text.rfind("[TavoAds] ", 0) == 0) ++tagged;
    EXPECT_EQ(tagged, c.logLine.empty() ? 0 : 1) << l.h.LogText();
    if (!c.logLine.empty()) {
        EXPECT_TRUE(l.h.Logged(c.logLine)) << c.logLine << "\n" << l.h.LogText();
    }
}

const char* kNoAds = "[TavoAds] No ads available.";
const char* kParse = "[TavoAds] Error trying to parse ad's json.";

// The body null counts as no ad only in lower case; Null and NULL end as parse errors. Terror Run
// contains the letters error, which is enough to refuse a well-formed ad. Unknown members are
// ignored and a gameName of the wrong type stays empty, so both cases still produce a record.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(ReplyCase{"ad", R"({"gameName":"Parking Jam","icon":"http://x/i.png","extra":[1,2]})",
                                200, true, "Parking Jam", ""},
                      ReplyCase{"nullBody", "null", 200, false, "", kNoAds},
                      ReplyCase{"emptyBody", "", 200, false, "", kNoAds},
                      ReplyCase{"wordErrorInsideAValidAd", R"({"gameName":"Terror Run"})", 200, false, "",
                                "[TavoAds] GetAd: Error: "},
                      ReplyCase{"serverErrorPage", "internal error", 500, false, "",
                                "[TavoAds] GetAd: Error: HTTP 500"},
                      ReplyCase{"capitalNull", "Null", 200, false, "", kParse},
                      ReplyCase{"upperNull", "NULL", 200, false, "", kParse},
                      ReplyCase{"noKnownMember", R"({"somethingElse":true})", 200, true, "", ""},
                      ReplyCase{"notAnObject", "[1,2,3]", 200, false, "", kParse},
                      ReplyCase{"truncated", R"({"gameName":"Park)", 200, false, "", kParse},
                      ReplyCase{"wrongTypes", R"({"gameName":7,"icon":null})", 200, true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HouseAdLoader, SendsABareFormWithBundleIdThenLanguage) {
    Loader l;
    l.h.Serve(l.h.AdJson());
    l.Start(0);
    ASSERT_TRUE(l.Run());
    ASSERT_TRUE(l.out.ad);
    EXPECT_EQ(l.out.ad->campaignName, "winter");
    EXPECT_EQ(l.out.ad->endCardName, "cardA");
    // The server's handler threads write these records under the same mutex.
    std::lock_guard lock(l.h.served.mutex);
    ASSERT_EQ(l.h.served.forms.size(), 1u);
    EXPECT_EQ(l.h.served.forms[0], "BundleId=com.tavogames.strapandgo&Language=English");
    std::vector<std::string> names = l.h.served.headerNames[0];
    std::sort(names.begin(), names.end());
    // An exact match: a header the client added by itself, such as User-Agent or Accept, would
    // fail here.
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "Content-Type", "Host"}));
}

TEST(HouseAdLoader, UnlistedLanguageIsSentAsUnknown) {
    Loader l("xx_YY.UTF-8");
    l.h.Serve("null");
    l.Start(0);
    ASSERT_TRUE(l.Run());
    std::lock_guard lock(l.h.served.mutex);
    EXPECT_EQ(l.h.served.forms.at(0), "BundleId=com.tavogames.strapandgo&Language=Unknown");
}

TEST(HouseAdLoader, DelayZeroSendsOnTheNextFrame) {
    Loader l;
    l.h.Serve("null");
    l.Start(0);
    EXPECT_EQ(l.h.served.adHits, 0);
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.out.next, 3.0f);
}

TEST(HouseAdLoader, DelayIsRealTimeAndTheFailureReportsDelayPlusThree) {
    Loader later;
    later.h.Serve("null");
    later.h.app().time.timeScale = 0;  // a frozen game clock does not hold the wait
    later.Start(2.5f);
    // RunFor counts unscaled time, which still moves at timeScale 0. At 2.4 of 2.5 seconds nothing
    // may have been sent; the failure then reports 2.5 + 3 = 5.5.
    later.h.RunFor(2.4);
    EXPECT_EQ(later.h.served.adHits, 0);
    ASSERT_TRUE(later.Run());
    EXPECT_EQ(later.out.next, 5.5f);
}

TEST(HouseAdLoader, OfflineMakesNoRequest) {
    Loader l;
    l.h.http->SetReachability(eng::Reachability::Offline);
    l.Start(0);
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.out.next, 3.0f);
    EXPECT_EQ(l.h.served.adHits, 0);
    EXPECT_TRUE(l.h.Logged("[TavoAds] No internet connection to load ad."));
}

TEST(HouseAdLoader, RefusedConnectionWithNoBodyIsNoAd) {
    Loader l;
    // Points the loader at a port that refuses connections. With no body to read, the expected log
    // line is the one for an empty reply.
    l.h.platform->settings.Set("hosts.houseAds",
                               "http://127.0.0.1:" + std::to_string(testpeer::RefusedPort()));
    l.Start(0);
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.out.next, 3.0f);
    EXPECT_TRUE(l.h.Logged(kNoAds)) << l.h.LogText();
}

TEST(HouseAdLoader, ThrowingSuccessCallbackBecomesTheFailPath) {
    Loader l;
    l.h.Serve(l.h.AdJson());
    // The ad parses, but an exception leaving the callback is caught and reported like bad JSON,
    // with the parse log line and 0 + 3 seconds. This onAd does not touch calls, so Run ends on
    // the failure callback.
    l.Start(0, [](AdData) { throw std::runtime_error("boom"); });
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.out.next, 3.0f);
    EXPECT_TRUE(l.h.Logged(kParse));
}

TEST(TrackerTemplate, FillsPlaceholdersAndTrimsPlainSpaces) {
    AdData ad;
    ad.videoName = "intro";
    ad.endCardName = "cardA";
    struct Case {
        const char* templ;
        bool rewarded;
        std::optional<std::string> want;
    };
    // {0} is the bundle id, {1} is rewarded or interstitial, {2} is the video and card names
    // joined by +. Doubled braces give one literal brace. An unknown index, a name, a format
    // suffix or an unpaired brace makes the whole result nullopt, while an empty template is valid
    // and gives an empty string.
    const Case cases[] = {
        {"https://t.example/c?a={0}&t={1}&c={2}", false,
         "https://t.example/c?a=com.x&t=interstitial&c=intro+cardA"},
        {"  https://t.example/{2}/{0}  ", true, "https://t.example/intro+cardA/com.x"},
        {"\thttps://t.example/{1} ", true, "\thttps://t.example/rewarded"},  // only code 32 is trimmed
        {"https://t.example/a b", false, "https://t.example/a b"},
        {"https://t.example/{{literal}}", false, "https://t.example/{literal}"},
        {"", false, ""},
        {"https://t.example/{3}", false, std::nullopt},
        {"https://t.example/{x", false, std::nullopt},
        {"https://t.example/{0", false, std::nullopt},
        {"https://t.example/}", false, std::nullopt},
        {"https://t.example/{}", false, std::nullopt},
        {"https://t.example/{0:x}", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Core::FillTracker(c.templ, "com.x", c.rewarded, ad), c.want) << c.templ;
}

// A name with a space once left the filled link invalid: neither the click nor the impression went
// out. Every name filled in is percent-encoded; the "+" joining the creative names is not.
TEST(TrackerTemplate, NamesArePercentEncodedAndTheJoiningPlusStays) {
    struct Case {
        const char* bundleId;
        const char* video;
        const char* card;
        const char* want;
    };
    // A plus inside a name becomes %2B, so it cannot be confused with the joining one: a+b and
    // c&d=e#f give a%2Bb+c%26d%3De%23f. Non-ASCII text is encoded byte by byte, so the two UTF-8
    // bytes C3 A9 become %C3%A9. An empty name still keeps the plus.
    const Case cases[] = {
        {"com.x", "intro", "cardA", "https://t.example/c?a=com.x&c=intro+cardA"},
        {"com.x", "intro clip", "cardA", "https://t.example/c?a=com.x&c=intro%20clip+cardA"},
        {"com.x", "a+b", "c&d=e#f", "https://t.example/c?a=com.x&c=a%2Bb+c%26d%3De%23f"},
        {"com.x", "50% off/now", "~card_1.v-2",
         "https://t.example/c?a=com.x&c=50%25%20off%2Fnow+~card_1.v-2"},
        {"com.x", "caf\xC3\xA9", "", "https://t.example/c?a=com.x&c=caf%C3%A9+"},
        {"com.my app", "", "", "https://t.example/c?a=com.my%20app&c=+"},
    };
    for (const Case& c : cases) {
        AdData ad;
        ad.videoName = c.video;
        ad.endCardName = c.card;
        EXPECT_EQ(Core::FillTracker("https://t.example/c?a={0}&c={2}", c.bundleId, false, ad), c.want)
            << c.video << " / " << c.card;
    }
    // The explicit length 3 keeps the leading zero byte, at which a plain C string would end.
    EXPECT_EQ(Core::PercentEncodeName(std::string("\0\x7F\xFF", 3)), "%00%7F%FF");
}

TEST(HouseAdHelpers, FrameDisplayTimesAndCountdownLabels) {
    // The argument is in hundredths of a second, as GIF stores it: 250 gives 2.5 s. Values 0 and 1
    // are replaced by 0.1 s, while 2 is kept as 0.02 s.
    EXPECT_FLOAT_EQ(Core::FrameDisplayTime(0), 0.1f);
    EXPECT_FLOAT_EQ(Core::FrameDisplayTime(1), 0.1f);
    EXPECT_FLOAT_EQ(Core::FrameDisplayTime(2), 0.02f);
    EXPECT_FLOAT_EQ(Core::FrameDisplayTime(10), 0.1f);
    EXPECT_FLOAT_EQ(Core::FrameDisplayTime(250), 2.5f);
    using TavoSdk::Ads::Timer;
    // Labels round up, so 4.2 shows 5 and 1 stays until the time has fully run out. Rounding -0.5
    // up gives a negative zero, which must print as 0 and not -0.
    const std::pair<float, const char*> labels[] = {{4.2f, "5"}, {5, "5"},     {1, "1"},     {0.01f, "1"},
                                                    {0, "0"},    {-0.5f, "0"}, {-0.99f, "0"}};
    for (auto [seconds, want] : labels) EXPECT_EQ(Timer::Label(seconds), want) << seconds;
}

}  // namespace
