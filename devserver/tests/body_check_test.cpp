/*
 * Checks the two gates an event passes on its way in, the request's content type and the exact
 * shape of its JSON body, and the parser that turns revenue text into a number. The body tests
 * start from one good event and change a single detail at a time, so each refusal has one cause
 * and one expected reason. CheckBody answers with a flag, a reason and the values in member order,
 * which is why the tests read values by index. The revenue parser answers with an empty optional
 * when it refuses.
 */
#include "devserver/BodyCheck.h"

#include <gtest/gtest.h>

#include "devserver/Store.h"

namespace {

using devsrv::CheckBody;

// Nine members in the order that EventMembers demands, counted from 0: GameEventName is 3,
// TrackerUserIDFA is 5 and Location is 8. The refusal cases find their target by searching this
// text, so changing a name or value here can break them.
const std::string kGood =
    R"({"AppVersion":"1.0.0","BundleId":"com.tavogames.strapandgo","EventTime":"2026-12-24 04:05:06",)"
    R"("GameEventName":"level_01_started","GameEventValue":"","TrackerUserIDFA":"abc","TrackerUserIDFV":"AndroidNoIDFV",)"
    R"("TrackerUserPlatform":"Android","Location":"FR"})";

// An empty string is a good value: GameEventValue is "" in the sample and the body still passes.
TEST(BodyCheck, AcceptsTheDocumentedMembersInOrderAndKeepsTheirValues) {
    auto c = CheckBody(kGood, devsrv::EventMembers());
    ASSERT_TRUE(c.ok) << c.reason;
    ASSERT_EQ(c.values.size(), 9u);
    EXPECT_EQ(c.values[3], "level_01_started");
    EXPECT_EQ(c.values[8], "FR");
    // Escapes are decoded; white space between tokens is allowed.
    std::string spaced = kGood;
    spaced.replace(spaced.find("\"abc\""), 5, " \"a\\\"b\\u00e9\" ");
    auto d = CheckBody(spaced, devsrv::EventMembers());
    ASSERT_TRUE(d.ok) << d.reason;
    EXPECT_EQ(d.values[5], "a\"b\xc3\xa9");
}

TEST(BodyCheck, RefusesEveryBodyThatIsNotExactlyTheDocumentedObject) {
    // Works on a copy, so kGood stays intact for the next row, and changes the first match only.
    // The text must be present: otherwise find gives npos and replace throws.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Reasons are compared whole, so rewording one in CheckBody means editing this table. Order is
    // checked by position: in the "unknown first member" row AppVersion is present, but second,
    // and the body is refused at the first place. A repeated name fails the same way, since the
    // second place expects BundleId. The escaped NUL is valid JSON and gets its own reason, while
    // the raw byte FF can't occur in UTF-8 and fails as JSON.
    struct Case {
        const char* name;
        std::string body;
        const char* reason;
    } cases[] = {
        {"empty", "", "not valid JSON"},
        {"not json", "hello", "not valid JSON"},
        {"truncated", kGood.substr(0, kGood.size() - 3), "not valid JSON"},
        {"array", "[" + kGood + "]", "not a JSON object"},
        {"string", "\"x\"", "not a JSON object"},
        {"number value", replace(kGood, "\"abc\"", "12"), "member TrackerUserIDFA is not a string"},
        {"null value", replace(kGood, "\"abc\"", "null"), "member TrackerUserIDFA is not a string"},
        {"object value", replace(kGood, "\"abc\"", "{\"a\":\"b\"}"),
         "member TrackerUserIDFA is not a string"},
        {"array value", replace(kGood, "\"abc\"", "[\"a\"]"), "member TrackerUserIDFA is not a string"},
        {"missing last", replace(kGood, ",\"Location\":\"FR\"", ""), "member Location is missing"},
        {"extra member", replace(kGood, "\"FR\"}", "\"FR\",\"Extra\":\"x\"}"), "unexpected member \"Extra\""},
        {"unknown first member",
         replace(replace(kGood, "\"AppVersion\"", "\"TMP\""), "\"BundleId\"", "\"AppVersion\""),
         "expected member AppVersion, got \"TMP\""},
        {"repeated member", replace(kGood, "\"BundleId\"", "\"AppVersion\""),
         "expected member BundleId, got \"AppVersion\""},
        {"wrong case", replace(kGood, "\"Location\"", "\"location\""),
         "expected member Location, got \"location\""},
        {"NUL in a string", replace(kGood, "\"abc\"", "\"a\\u0000b\""),
         "member TrackerUserIDFA holds a NUL character"},
        {"trailing data", kGood + "{}", "not valid JSON"},
        {"invalid UTF-8", replace(kGood, "abc", "a\xff"), "not valid JSON"},
    };
    for (const Case& c : cases) {
        auto r = CheckBody(c.body, devsrv::EventMembers());
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        // No partial result: even when the fault is in Location, the last member, the eight good
        // values before it are not handed out.
        EXPECT_TRUE(r.values.empty()) << c.name;
    }
}

// Letter case, outer spaces and anything after a semicolon don't matter, but the type must match
// as a whole: "application/jsonp" begins with the right text and is still refused.
TEST(BodyCheck, ContentTypeIsApplicationJsonWithOptionalParameters) {
    EXPECT_TRUE(devsrv::IsJsonContentType("application/json"));
    EXPECT_TRUE(devsrv::IsJsonContentType("Application/JSON; charset=utf-8"));
    EXPECT_TRUE(devsrv::IsJsonContentType(" application/json "));
    EXPECT_FALSE(devsrv::IsJsonContentType(""));
    EXPECT_FALSE(devsrv::IsJsonContentType("text/plain"));
    EXPECT_FALSE(devsrv::IsJsonContentType("application/jsonp"));
    EXPECT_FALSE(devsrv::IsJsonContentType("application/x-www-form-urlencoded"));
}

}  // namespace

// Commas are accepted only as proper thousands groups: one to three digits first, then exactly
// three in each group, so "1,234.5…" gives 1234.5 while "1,23" and "1234,567" give nothing. A
// point needs digits on both sides. Exponents are refused as a notation, whatever their size: 1e-5
// would fit a double easily.
TEST(RevenueAmount, OnlyFiniteNonNegativeDecimalsArePrices) {
    struct Case {
        const char* text;
        std::optional<double> amount;
    } cases[] = {
        {"0.0012", 0.0012},
        {"0.001200000000000", 0.0012},
        {"1,234.500000000000000", 1234.5},
        {"1,234,567.250000000000000", 1234567.25},
        {"123,456.000000000000000", 123456},
        {"0", 0},
        {"12", 12},
        {"1e309", std::nullopt},
        {"1e-5", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"-3.000000000000000", std::nullopt},
        {"+3", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1,23", std::nullopt},
        {"1234,567", std::nullopt},
        {",123", std::nullopt},
        {"1,,234", std::nullopt},
        {"1.2.3", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
    };
    // Comparing optionals covers both outcomes at once: two empty ones are equal, and two filled
    // ones must hold exactly the same double.
    for (const Case& c : cases) EXPECT_EQ(devsrv::ParseRevenue(c.text), c.amount) << "\"" << c.text << "\"";
    // Digits enough to overflow a double, with or without groups.
    std::string huge(400, '9');
    // 400 nines are close to 1e400, past the largest double of about 1.8e308. The text is a
    // well-formed decimal, so here it is the size that must lead to refusal, not infinity.
    EXPECT_EQ(devsrv::ParseRevenue(huge), std::nullopt);
    EXPECT_EQ(devsrv::ParseRevenue(std::string(600, '1')), std::nullopt);
}
