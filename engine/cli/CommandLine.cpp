/*
 * Wraps CLI11 so that a bad argument ends as one readable line instead of an exception. Options
 * are registered first, each tied to a caller's variable or a store callback; Parse then fills
 * them and gives an Outcome, which Report turns into output and an exit code. Numbers and choices
 * reach this code as plain text and are checked here before they are stored. Variables are bound
 * by reference, so they must still exist when Parse runs.
 */
#include "engine/cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace eng::cli {
namespace {

// A value as an error line may show it: quoted, cut short, control characters (a terminal's
// escape sequences among them) replaced.
std::string Quoted(std::string_view text) {
    // Counted in bytes: a text of 41 shows its first 40 and then the dots, while one of exactly 40
    // is shown whole.
    constexpr size_t kMost = 40;
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < kMost; ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test;
        // as unsigned they are kept, so UTF-8 text is not turned into question marks.
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (text.size() > kMost) out += "...";
    return out + "\"";
}

std::string Number(double v) {
    char text[32];
    // %g drops trailing zeros and keeps six significant digits: 0.5 prints as 0.5, and 1000000 as
    // 1e+06.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

// Both bounds are included. With 1 to 10, "7" and "007" give 7, while "0", "11", "+7" and " 7"
// give nothing.
std::optional<unsigned long long> ParseWhole(std::string_view text, unsigned long long lo,
                                             unsigned long long hi) {
    // from_chars alone would take a leading '-' for signed types and stop quietly at a '.', 'e'
    // or 'x'; only a run of digits that is the whole text counts.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A run of digits can still be too large: 18446744073709551616 is one past the 64-bit maximum,
    // and from_chars reports it through `ec` instead of wrapping round.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < lo || value > hi) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(std::string_view text, DecimalRange range) {
    // Plain decimal notation only: from_chars would also read "nan", "inf" and "infinity".
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The character check lets through texts such as "1-2" or "1e", where from_chars stops after
    // the 1; comparing `end` with the text's end refuses them. A leading '+' is refused too, as
    // from_chars does not read it.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    // `aboveLo` shuts out the lower bound itself: with lo at 0, "0" is refused and "0.001" passes.
    // The upper bound is always included.
    const bool low = range.aboveLo ? value <= range.lo : value < range.lo;
    if (low || value > range.hi) return std::nullopt;
    return value;
}

CommandLine::CommandLine(std::string program, std::string description)
    : program_(std::move(program)), app_(std::move(description), program_) {
    // A flag given twice keeps its last value, as shells and scripts that append flags expect.
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app_.get_formatter()->column_width(26);
    // Without arguments this removes CLI11's built-in help flag, which would leave parse() by an
    // exception. The flag added next only sets `help_`, and Parse decides what follows.
    app_.set_help_flag();
    app_.add_flag("-h,--help", help_, "print this help and exit");
    app_.add_flag("--version", version_, "print the version and exit");
}

CLI::Option* CommandLine::Flag(const std::string& name, bool& target, const std::string& help) {
    return app_.add_flag(name, target, help);
}

CLI::Option* CommandLine::Text(const std::string& name, std::string& target, const std::string& help,
                               const std::string& valueName) {
    return app_.add_option(name, target, help)->type_name(valueName);
}

CLI::Option* CommandLine::Texts(const std::string& name, std::vector<std::string>& target,
                                const std::string& help, const std::string& valueName) {
    // TakeAll replaces the take-last default set in the constructor, so "--x a --x b" keeps both.
    // Without extra arguments each flag takes a single value, so in "--x a b" the b is not
    // swallowed.
    return app_.add_option(name, target, help)
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
}

CLI::Option* CommandLine::Choice(const std::string& name, std::vector<std::string> choices,
                                 std::function<void(const std::string&)> store, const std::string& help,
                                 const std::string& valueName) {
    return app_
        .add_option_function<std::string>(
            name,
            [name, choices = std::move(choices), store = std::move(store)](const std::string& text) {
                // The match is exact, case included, and `store` runs only after it. The lambda
                // owns copies of the name, the choices and the callback, because it runs during
                // Parse, long after this call's arguments are gone.
                if (std::find(choices.begin(), choices.end(), text) == choices.end()) {
                    std::string list;
                    for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + c;
                    throw CLI::ValidationError(name + " takes one of " + list + ", not " + Quoted(text));
                }
                store(text);
            },
            help)
        ->type_name(valueName);
}

CLI::Option* CommandLine::WholeInto(const std::string& name, std::function<void(unsigned long long)> store,
                                    unsigned long long lo, unsigned long long hi, const std::string& help,
                                    const std::string& valueName) {
    // Registered as a string option so that CLI11 does no number conversion of its own: ParseWhole
    // alone decides what counts, and the message can name the range.
    return app_
        .add_option_function<std::string>(
            name,
            [name, store = std::move(store), lo, hi](const std::string& text) {
                const auto value = ParseWhole(text, lo, hi);
                if (!value)
                    throw CLI::ValidationError(name + " takes a whole number from " + std::to_string(lo) +
                                               " to " + std::to_string(hi) + ", not " + Quoted(text));
                store(*value);
            },
            help)
        ->type_name(valueName);
}

CLI::Option* CommandLine::DecimalInto(const std::string& name, std::function<void(double)> store,
                                      DecimalRange range, const std::string& help,
                                      const std::string& valueName) {
    return app_
        .add_option_function<std::string>(
            name,
            [name, store = std::move(store), range](const std::string& text) {
                const auto value = ParseDecimal(text, range);
                if (!value) {
                    // A range open at the top says so, rather than naming the largest double.
                    const bool bounded = range.hi < std::numeric_limits<double>::max();
                    // For 0 to 1 the message reads "from 0 to 1", or "above 0, at most 1" when the
                    // lower bound is shut out. Without an upper bound it is "of at least 0" or
                    // "above 0".
                    std::string span = range.aboveLo
                                           ? "above " + Number(range.lo)
                                           : (bounded ? "from " : "of at least ") + Number(range.lo);
                    if (bounded) span += (range.aboveLo ? ", at most " : " to ") + Number(range.hi);
                    throw CLI::ValidationError(name + " takes a number " + span + ", not " + Quoted(text));
                }
                store(*value);
            },
            help)
        ->type_name(valueName);
}

CLI::Option* CommandLine::Decimal(const std::string& name, double& target, DecimalRange range,
                                  const std::string& help, const std::string& valueName) {
    return DecimalInto(
        name, [&target](double v) { target = v; }, range, help, valueName);
}

CLI::Option* CommandLine::Decimal(const std::string& name, std::optional<double>& target, DecimalRange range,
                                  const std::string& help, const std::string& valueName) {
    // The optional is assigned only when the flag is given, so a caller can tell an absent flag
    // from one given as 0.
    return DecimalInto(
        name, [&target](double v) { target = v; }, range, help, valueName);
}

void CommandLine::Footer(const std::string& text) {
    app_.footer(text);
}

Outcome CommandLine::Parse(int argc, const char* const* argv, std::string& error) {
    try {
        // The store callbacks run inside this call, so some targets may already hold new values
        // when a later option fails.
        app_.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // One line, whatever the arguments held.
        error = e.what();
        // Line breaks and tabs become spaces, and the loop after this one trims those left at the
        // end. Bytes from 0x80 up are kept.
        for (char& c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
        while (!error.empty() && error.back() == ' ') error.pop_back();
        return Outcome::UsageError;
    }
    // Reached only when everything parsed, so --help beside a bad argument is still a usage error.
    // With both flags given, help wins over version.
    if (help_) return Outcome::Help;
    if (version_) return Outcome::Version;
    return Outcome::Run;
}

Outcome CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    // The program's name fills argv[0], which the parser does not treat as an argument. The
    // pointers borrow from `args` and `program_`, both of which outlive the call.
    std::vector<const char*> argv = {program_.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return Parse(static_cast<int>(argv.size()), argv.data(), error);
}

std::string CommandLine::Help() const {
    return app_.help();
}

std::string CommandLine::VersionLine() const {
    return program_ + " " + BuildVersion();
}

// No value means carry on with the program; otherwise the value is the exit code: 0 after help or
// version on stdout, 2 after a usage error on stderr. `error` is read only in that last case.
std::optional<int> CommandLine::Report(Outcome outcome, const std::string& error) const {
    switch (outcome) {
        case Outcome::Run:
            return std::nullopt;
        case Outcome::Help:
            std::fputs(Help().c_str(), stdout);
            return 0;
        case Outcome::Version:
            std::printf("%s\n", VersionLine().c_str());
            return 0;
        case Outcome::UsageError:
            break;
    }
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program_.c_str(), error.c_str(), program_.c_str());
    return 2;
}

}  // namespace eng::cli
