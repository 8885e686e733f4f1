/*
 * Turns the command line into a ServerConfig and the few settings beside it. DescribeArgs is the
 * one table that binds flags to the fields of an Args; ParseArgs fills those fields over the
 * caller's defaults, then has CheckWhole judge what one flag's range or word list cannot.
 * ReportParse builds the same table again just to print. The bindings refer to the Args they were
 * given, so that object has to stay alive and in place while the parser runs.
 */
#include "devserver/Args.h"

namespace devsrv {
namespace {

constexpr const char* kProgram = "strapgo-devserver";
constexpr const char* kDescription =
    "The studio's hosts on 127.0.0.1 for the game: house ads, event and revenue "
    "collection, reverse geocoding, remote config, and a live dashboard.";
constexpr const char* kFooter =
    "Environment:\n"
    "  DEVSERVER_PORT=N   the port when --port is not given (make run sets it; 0: any free one)\n"
    "\n"
    "Exit codes:\n"
    "  0  stopped by SIGINT or SIGTERM\n"
    "  2  a bad command line, a store that cannot be opened, a catalogue that cannot be used or a\n"
    "     port that cannot be listened on\n";

// What a flag's single value cannot say on its own: the shapes of codes and of the public URL.
std::string CheckWhole(Args& a) {
    ServerConfig& c = a.config;
    if (c.country.size() != 2) return "--country takes a two-letter code";
    if (c.currency.size() != 3 ||
        c.currency.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
        return "--currency takes a three-letter code such as USD";
    if (!c.publicUrl.empty()) {
        // It goes into every ad record: a plain http(s) base, nothing a link could be bent with.
        std::string& v = c.publicUrl;
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        const bool scheme = v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
        if (!scheme || v.size() > 200 || v.find_first_of(" \"'<>\\?#{}") != std::string::npos)
            return "--public-url takes an http:// or https:// base such as http://10.0.2.2:8765";
        while (!v.empty() && v.back() == '/') v.pop_back();
    }
    return {};
}

}  // namespace

Args DefaultArgs(const std::string& devserverDir, const std::string& mediaDir) {
    Args a;
    a.config.campaignsPath = devserverDir + "/campaigns.json";
    a.config.mediaDir = mediaDir;
    a.config.remoteConfigPath = devserverDir + "/remote-config.json";
    // Relative, so the folder is made under the directory the server is started from.
    a.config.stateDir = "devserver-state";
    return a;
}

void DescribeArgs(eng::cli::CommandLine& line, Args& a) {
    using eng::cli::DecimalRange;
    ServerConfig& c = a.config;
    line.Whole("--port", c.port, 0, 65535,
               "port on 127.0.0.1 (default 8765, the one the shipped settings name; 0: any)")
        ->envname("DEVSERVER_PORT");
    line.Text("--store", a.store, "SQLite file (default devserver.sqlite) or postgresql://user@host:port/db",
              "SPEC");
    line.Text("--country", c.country, "country of the reverse-geocoding reply (default FR)", "CC");
    line.Text("--campaigns", c.campaignsPath, "house-ad catalogue (default devserver/campaigns.json)",
              "FILE");
    line.Text("--media", c.mediaDir, "generated campaign media (default: the build's devserver/media)",
              "DIR");
    line.Text("--remote-config", c.remoteConfigPath,
              "the shipped remote-config document (default devserver/remote-config.json)", "FILE");
    line.Text(
        "--state", c.stateDir,
        "where the dashboard's changes last: the served copy of the remote document, the fill rate, the "
        "control token (default devserver-state)",
        "DIR");
    line.Text("--public-url", c.publicUrl,
              "base of the house-ad links, as the game reaches this server (default http://127.0.0.1:PORT)",
              "URL");
    line.Text("--currency", c.currency, "currency of the revenue figures on the dashboard (default USD)",
              "CODE");
    line.Decimal("--request-seconds", c.limits.requestSeconds, DecimalRange{.lo = 0.1, .hi = 300},
                 "a request must arrive whole within S seconds (default 5)", "S");
    line.Decimal("--remote-delay", c.remoteConfigDelaySeconds, DecimalRange{.lo = 0, .hi = 60},
                 "wait S seconds before answering /remote-config", "S");
    // The callback holds a reference to the config, so the CommandLine must not outlive `a`. The
    // words here have to match ParseAdMode's table: value_or would silently keep the old mode for
    // a word that only this list knows.
    line.Choice(
        "--ad-mode", {"ad", "null", "empty", "error", "slow", "malformed"},
        [&c](const std::string& word) { c.adMode = ParseAdMode(word).value_or(c.adMode); },
        "GetAd answers: ad (default), null, empty, error, slow, malformed", "MODE");
    line.Decimal("--slow-seconds", c.slowSeconds, DecimalRange{.lo = 0, .hi = 120},
                 "how long the slow mode waits (default 8)", "S");
    // The floor of 4 is repeated in DevServer::Start for configs that do not come from a command
    // line.
    line.Whole("--threads", c.threads, 4, 1024,
               "request workers (default 96; each open connection holds one)");
    line.Flag("--print-port", a.printPort, "print the port on stdout once listening");
    line.Footer(kFooter);
}

ParsedArgs ParseArgs(int argc, const char* const* argv, Args defaults) {
    // The defaults move into the result before the flags are bound, so parsed values land in the
    // object that is returned.
    ParsedArgs parsed{.args = std::move(defaults)};
    eng::cli::CommandLine line(kProgram, kDescription);
    DescribeArgs(line, parsed.args);
    parsed.outcome = line.Parse(argc, argv, parsed.error);
    // Help, version and usage errors skip the second check, which would otherwise overwrite the
    // parser's own message.
    if (parsed.outcome == eng::cli::Outcome::Run) {
        parsed.error = CheckWhole(parsed.args);
        if (!parsed.error.empty()) parsed.outcome = eng::cli::Outcome::UsageError;
    }
    return parsed;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, Args defaults) {
    // The first entry stands for the program name, so {"--port", "0"} is parsed with argc 3. The
    // pointers borrow from `args`, which outlives the call.
    std::vector<const char*> argv = {kProgram};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseArgs(static_cast<int>(argv.size()), argv.data(), std::move(defaults));
}

std::optional<int> ReportParse(const ParsedArgs& parsed) {
    // Nothing is parsed here: the flags are bound to a throwaway because only their names and help
    // texts are needed.
    Args scratch;
    eng::cli::CommandLine line(kProgram, kDescription);
    DescribeArgs(line, scratch);
    return line.Report(parsed.outcome, parsed.error);
}

}  // namespace devsrv
