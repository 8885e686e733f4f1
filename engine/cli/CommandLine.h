#pragma once
// The command line of our programs, over CLI11: `--opt=value` and `--opt value` alike, a flag
// given twice keeps its last value, `-h`/`--help` and `--version` on every program. Numbers are
// strict: a whole-number flag takes decimal digits only (no sign, fraction, exponent or hex) and
// refuses a value out of its range instead of wrapping or truncating it; a decimal flag refuses
// nan and infinities. Every usage error is one line that names the flag.
//
// Supports: flags, options with one value, repeatable options, values from an environment
// variable. Does not support: subcommands, positional arguments, short option clusters.

#include <CLI/CLI.hpp>
#include <concepts>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::cli {

/// The build's version: the project version, then what `git describe` said of the source tree
/// at build time ("0.1.0 (9537750-dirty)"); the project version alone when there was no git.
const char* BuildVersion();

/// A decimal whole number in [lo, hi]: digits only; nullopt for anything else.
std::optional<unsigned long long> ParseWhole(std::string_view text, unsigned long long lo,
                                             unsigned long long hi);
/// The span a decimal flag takes: [lo, hi], or (lo, hi] with `aboveLo`.
struct DecimalRange {
    double lo = 0;
    double hi = std::numeric_limits<double>::max();
    bool aboveLo = false;
};
/// A finite decimal number in `range` ("0.5", "2", "1e-3"); nullopt for anything else.
std::optional<double> ParseDecimal(std::string_view text, DecimalRange range);

/// What a parse asks of the program.
enum class Outcome {
    Run,         ///< go on with the options
    Help,        ///< print Help() on stdout, exit 0
    Version,     ///< print the version line on stdout, exit 0
    UsageError,  ///< print the error line on stderr, exit 2
};

/// One program's command line. Each option is bound to the variable it fills; the binding lives
/// as long as this object, so parse before the variables go.
class CommandLine {
public:
    CommandLine(std::string program, std::string description);

    /// A switch: `--name` sets `target` to true.
    CLI::Option* Flag(const std::string& name, bool& target, const std::string& help);
    /// `--name TEXT` into `target`.
    CLI::Option* Text(const std::string& name, std::string& target, const std::string& help,
                      const std::string& valueName = "TEXT");
    /// A repeatable `--name TEXT`: every value, in command-line order.
    CLI::Option* Texts(const std::string& name, std::vector<std::string>& target, const std::string& help,
                       const std::string& valueName = "TEXT");
    /// `--name WORD`: one of `choices`, handed to `store`.
    CLI::Option* Choice(const std::string& name, std::vector<std::string> choices,
                        std::function<void(const std::string&)> store, const std::string& help,
                        const std::string& valueName = "WORD");
    /// `--name N`: a whole number in [lo, hi].
    template <std::integral T>
    CLI::Option* Whole(const std::string& name, T& target, T lo, T hi, const std::string& help,
                       const std::string& valueName = "N") {
        return WholeInto(
            name, [&target](unsigned long long v) { target = static_cast<T>(v); },
            static_cast<unsigned long long>(lo), static_cast<unsigned long long>(hi), help, valueName);
    }
    template <std::integral T>
    CLI::Option* Whole(const std::string& name, std::optional<T>& target, T lo, T hi, const std::string& help,
                       const std::string& valueName = "N") {
        return WholeInto(
            name, [&target](unsigned long long v) { target = static_cast<T>(v); },
            static_cast<unsigned long long>(lo), static_cast<unsigned long long>(hi), help, valueName);
    }
    /// `--name X`: a finite number in `range`.
    CLI::Option* Decimal(const std::string& name, double& target, DecimalRange range, const std::string& help,
                         const std::string& valueName = "X");
    CLI::Option* Decimal(const std::string& name, std::optional<double>& target, DecimalRange range,
                         const std::string& help, const std::string& valueName = "X");

    /// Text printed after the options in the help (scenes, environment, exit codes).
    void Footer(const std::string& text);

    /// Parse argv (argv[0] is the program). On UsageError, `error` holds one line naming the flag.
    Outcome Parse(int argc, const char* const* argv, std::string& error);
    /// Parse a list of arguments (no program name), as tests give them.
    Outcome Parse(const std::vector<std::string>& args, std::string& error);

    std::string Help() const;
    /// "strapgo 0.1.0 (9537750)".
    std::string VersionLine() const;
    /// Print what `outcome` asks for and return the exit code; nullopt for Run.
    std::optional<int> Report(Outcome outcome, const std::string& error) const;

private:
    CLI::Option* WholeInto(const std::string& name, std::function<void(unsigned long long)> store,
                           unsigned long long lo, unsigned long long hi, const std::string& help,
                           const std::string& valueName);
    CLI::Option* DecimalInto(const std::string& name, std::function<void(double)> store, DecimalRange range,
                             const std::string& help, const std::string& valueName);

    std::string program_;
    CLI::App app_;
    bool help_ = false;
    bool version_ = false;
};

}  // namespace eng::cli
