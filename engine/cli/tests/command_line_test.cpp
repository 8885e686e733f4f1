// The shared command-line layer: which texts a number flag takes, how flags are spelled, repeated
// and read from the environment, and that every error is one line naming the flag.

#include "engine/cli/CommandLine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <limits>

namespace eng::cli {
namespace {

// Both bounds are inclusive, so "10" passes for 0 to 10 while "11" does not. Leading zeros are
// allowed: "007" gives 7.
TEST(ParseWhole, DigitsOnlyAndInRange) {
    // With the largest value as the upper bound, the range check alone cannot refuse anything, so
    // the text one past it fails only if the parser notices the overflow itself.
    // 15015339740657993924 is above the signed 64-bit limit and has no exact double, so a detour
    // through either type would show up here.
    constexpr auto kMax = std::numeric_limits<unsigned long long>::max();
    struct Case {
        const char* text;
        unsigned long long lo, hi;
        std::optional<unsigned long long> expected;
    } cases[] = {
        {"0", 0, 10, 0},
        {"10", 0, 10, 10},
        {"007", 0, 10, 7},
        {"18446744073709551615", 0, kMax, kMax},
        {"15015339740657993924", 0, kMax, 15015339740657993924ull},
        {"18446744073709551616", 0, kMax, std::nullopt},  // one past: not wrapped
        {"11", 0, 10, std::nullopt},
        {"3", 4, 10, std::nullopt},
        {"", 0, 10, std::nullopt},
        {"-1", 0, kMax, std::nullopt},
        {"+1", 0, 10, std::nullopt},
        {"2.9", 0, 10, std::nullopt},
        {"1e3", 0, kMax, std::nullopt},
        {"0x10", 0, kMax, std::nullopt},
        {"nan", 0, kMax, std::nullopt},
        {" 5", 0, 10, std::nullopt},
        {"5 ", 0, 10, std::nullopt},
        {"٣", 0, 10, std::nullopt},  // a digit of another script
    };
    // The text is printed in quotes, so a failing case that is empty or padded with a space can
    // still be recognised.
    for (const Case& c : cases) EXPECT_EQ(ParseWhole(c.text, c.lo, c.hi), c.expected) << '"' << c.text << '"';
}

// Empty braces stand for the default range, 0 up to the largest double. That is why "-0.5" is
// refused there and accepted once lo is -1, and why "0" passes until aboveLo makes the lower end
// exclusive.
TEST(ParseDecimal, FiniteDecimalsInRange) {
    struct Case {
        const char* text;
        DecimalRange range;
        std::optional<double> expected;
    } cases[] = {
        {"0.5", {}, 0.5},
        {"2", {}, 2.0},
        {"1e-3", {}, 0.001},
        {"0", {}, 0.0},
        {"0", {.lo = 0, .hi = 1, .aboveLo = true}, std::nullopt},
        {"1", {.lo = 0, .hi = 1, .aboveLo = true}, 1.0},
        {"1.0000001", {.lo = 0, .hi = 1}, std::nullopt},
        {"-0.5", {}, std::nullopt},
        {"-0.5", {.lo = -1, .hi = 1}, -0.5},
        {"nan", {}, std::nullopt},
        {"inf", {}, std::nullopt},
        {"1e400", {}, std::nullopt},
        {"0x1p3", {}, std::nullopt},
        {"", {}, std::nullopt},
        {"1.5s", {}, std::nullopt},
        {"1,5", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, c.range), c.expected) << '"' << c.text << '"';
}

// A small program's command line, as a table of argument lists.
struct Bound {
    bool flag = false;
    std::string text;
    std::vector<std::string> many;
    // Zero lies outside the 1 to 100 that Describe allows, so a count still at 0 after a parse
    // shows that nothing was stored.
    int count = 0;
    // Here 0 is a legal value, so an absent flag needs the empty optional to be told apart from
    // it.
    std::optional<double> seconds;
    std::string mode;
    double open = 0;
};

// The options keep references into b, so b must outlive line. The tests declare the Bound first,
// which makes it the last of the two to be destroyed.
void Describe(CommandLine& line, Bound& b) {
    line.Flag("--flag", b.flag, "a switch");
    line.Text("--text", b.text, "a text");
    line.Texts("--many", b.many, "repeatable");
    // The environment variable is attached through the returned CLI11 option. Every test that uses
    // Describe therefore reads it, so it must not stay set between tests.
    line.Whole("--count", b.count, 1, 100, "a count")->envname("CLI_TEST_COUNT");
    line.Decimal("--seconds", b.seconds, DecimalRange{.lo = 0, .hi = 60}, "seconds", "S");
    // The default range has no real upper limit, and the error text changes with it: "a number of
    // at least 0" instead of "from 0 to 60".
    line.Decimal("--open", b.open, DecimalRange{}, "no upper bound");
    line.Choice(
        "--mode", {"fast", "slow"}, [&b](const std::string& m) { b.mode = m; }, "a mode");
}

TEST(CommandLine, SpellingsRepeatsAndOutcomes) {
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        // Checked only when set; the cases that do not end in Run pass nullptr, since the bound
        // values are not what they test.
        std::function<bool(const Bound&)> holds;
    } cases[] = {
        {{"--count", "5"}, Outcome::Run, [](const Bound& b) { return b.count == 5; }},
        {{"--count=5"}, Outcome::Run, [](const Bound& b) { return b.count == 5; }},
        {{"--count", "5", "--count", "7"}, Outcome::Run, [](const Bound& b) { return b.count == 7; }},
        {{"--text", "a b", "--text=c=d"}, Outcome::Run, [](const Bound& b) { return b.text == "c=d"; }},
        {{"--many", "x=1,2", "--flag", "--many=y"},
         Outcome::Run,
         [](const Bound& b) {
             // The comma must not split a value: "x=1,2" stays one entry. The switch between the
             // two uses of --many must not end the collecting either.
             return b.many == std::vector<std::string>{"x=1,2", "y"} && b.flag;
         }},
        {{"--seconds", "0.25", "--mode", "slow"},
         Outcome::Run,
         [](const Bound& b) { return b.seconds == 0.25 && b.mode == "slow"; }},
        {{}, Outcome::Run, [](const Bound& b) { return b.count == 0 && !b.seconds && b.mode.empty(); }},
        {{"--help"}, Outcome::Help, nullptr},
        {{"-h", "--count", "5"}, Outcome::Help, nullptr},
        {{"--version"}, Outcome::Version, nullptr},
        {{"--many", "x", "y"}, Outcome::UsageError, nullptr},  // one value per --many
        {{"--count", "0"}, Outcome::UsageError, nullptr},
        {{"--mode", "FAST"}, Outcome::UsageError, nullptr},
        {{"--flag=maybe"}, Outcome::UsageError, nullptr},
        {{"positional"}, Outcome::UsageError, nullptr},
        {{"-x"}, Outcome::UsageError, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Each case gets a fresh Bound and CommandLine, so no value or repeat count carries over
        // from the case before.
        Bound b;
        CommandLine line("tool", "A tool.");
        Describe(line, b);
        std::string error;
        EXPECT_EQ(line.Parse(c.args, error), c.outcome) << error;
        if (c.holds) {
            EXPECT_TRUE(c.holds(b));
        }
        // The error text is filled exactly when the outcome is UsageError; Help and Version must
        // leave it empty too.
        EXPECT_EQ(error.empty(), c.outcome != Outcome::UsageError) << error;
    }
}

// Values are echoed back in a tamed form: control characters turn into question marks, so the
// escape and bell bytes both show as "?", and a hundred nines are cut short and end in three dots.
TEST(CommandLine, ErrorsAreOneLineNamingTheFlagAndTheValue) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--count", "2.5"}, "--count takes a whole number from 1 to 100, not \"2.5\""},
        {{"--count=101"}, "--count takes a whole number from 1 to 100, not \"101\""},
        {{"--seconds", "nan"}, "--seconds takes a number from 0 to 60, not \"nan\""},
        {{"--mode", "x"}, "--mode takes one of fast, slow, not \"x\""},
        {{"--open", "-1"}, "--open takes a number of at least 0, not \"-1\""},
        // What the terminal would take for escape codes is not echoed back.
        {{"--count", "\x1b]0;title\x07"}, "--count takes a whole number from 1 to 100, not \"?]0;title?\""},
        {{"--count", std::string(100, '9')}, "not \"9999999999999999999999999999999999999999...\""},
    };
    for (const Case& c : cases) {
        Bound b;
        CommandLine line("tool", "A tool.");
        Describe(line, b);
        std::string error;
        EXPECT_EQ(line.Parse(c.args, error), Outcome::UsageError);
        // A substring search, because the last case gives only the tail of its message.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // These arguments fail before any value check: a value is missing or the flag is unknown.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--count"}, {"--nope"}, {"--text"}, {"--nope\nforged line"}}) {
        Bound b;
        CommandLine line("tool", "A tool.");
        Describe(line, b);
        std::string error;
        EXPECT_EQ(line.Parse(args, error), Outcome::UsageError);
        // Six characters are enough to recognise the flag and stop before the line break in the
        // last case: "--count" is looked up as "--coun", and "--nope" whole.
        EXPECT_NE(error.find(args[0].substr(0, 6)), std::string::npos) << error;
        // A line break inside an argument must not reach the message, or the text after it would
        // look like a line of its own.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A value from the environment is checked like one from the command line, which still wins.
TEST(CommandLine, EnvironmentValuesAreCheckedTheSameWay) {
    // An empty variable counts as not set: the parse succeeds and count stays 0. A refused value
    // also leaves the target untouched.
    struct Case {
        const char* value;
        std::vector<std::string> args;
        Outcome outcome;
        int count;
    } cases[] = {
        {"42", {}, Outcome::Run, 42},
        {"42", {"--count", "3"}, Outcome::Run, 3},
        {"4.2", {}, Outcome::UsageError, 0},
        {"", {}, Outcome::Run, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ::setenv("CLI_TEST_COUNT", c.value, 1);
        Bound b;
        CommandLine line("tool", "A tool.");
        Describe(line, b);
        std::string error;
        // EXPECT rather than ASSERT lets a failing case go on to the unsetenv below, so the
        // variable does not leak into other tests.
        EXPECT_EQ(line.Parse(c.args, error), c.outcome) << error;
        EXPECT_EQ(b.count, c.count);
        ::unsetenv("CLI_TEST_COUNT");
    }
}

TEST(CommandLine, HelpListsEveryFlagWithItsValueAndTheFooter) {
    Bound b;
    CommandLine line("tool", "A tool.");
    Describe(line, b);
    line.Footer("Exit codes:\n  0  done\n");
    // Help is built from the descriptions alone; no parse has to come first.
    const std::string help = line.Help();
    for (const char* part : {"--flag", "--text TEXT", "--many TEXT", "--count N", "--seconds S",
                             "--mode WORD", "--help", "--version", "Exit codes:\n  0  done"})
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
    // The version line is the program name given to the constructor, one space, then the build's
    // version.
    EXPECT_EQ(line.VersionLine(), std::string("tool ") + BuildVersion());
}

}  // namespace
}  // namespace eng::cli
