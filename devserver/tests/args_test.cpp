// The dev server's command line: what each flag takes into the server's configuration and what
// it refuses, as one line naming the flag.
#include "devserver/Args.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

namespace {

using eng::cli::Outcome;

// Parsed with DEVSERVER_PORT set to `portEnv`, or unset (whatever the shell running the tests has).
devsrv::ParsedArgs Parse(const std::vector<std::string>& args, const char* portEnv = nullptr) {
    // The environment is settled before DefaultArgs and ParseArgs run, so the port is found
    // whichever of them reads it. The last argument of setenv, 1, overwrites a value inherited
    // from the shell.
    if (portEnv)
        ::setenv("DEVSERVER_PORT", portEnv, 1);
    else
        ::unsetenv("DEVSERVER_PORT");
    devsrv::ParsedArgs parsed = devsrv::ParseArgs(args, devsrv::DefaultArgs("/shipped", "/media"));
    ::unsetenv("DEVSERVER_PORT");
    return parsed;
}

// Each row checks only the fields its flags touch, through a predicate of its own; the empty row
// pins the defaults. Both spellings, "--port 0" and "--port=65535", must work.
TEST(DevserverArgs, FlagsFillTheConfiguration) {
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const devsrv::Args&)> holds;
        const char* what;
    } cases[] = {
        {{},
         [](auto& a) {
             // The two document paths are built from the "/shipped" folder that Parse passes in,
             // while the store and the state folder are relative names that don't depend on it.
             return a.config.port == 8765 && a.store == "devserver.sqlite" &&
                    a.config.campaignsPath == "/shipped/campaigns.json" && a.config.mediaDir == "/media" &&
                    a.config.remoteConfigPath == "/shipped/remote-config.json" &&
                    a.config.stateDir == "devserver-state" && !a.printPort;
         },
         "defaults"},
        {{"--port", "0"}, [](auto& a) { return a.config.port == 0; }, "any port"},
        {{"--port=65535", "--threads", "4"},
         [](auto& a) { return a.config.port == 65535 && a.config.threads == 4; },
         "edges"},
        {{"--store", "postgresql://me@127.0.0.1:5432/db", "--print-port"},
         [](auto& a) { return a.store == "postgresql://me@127.0.0.1:5432/db" && a.printPort; },
         "store"},
        {{"--country=DE", "--currency", "EUR"},
         [](auto& a) { return a.config.country == "DE" && a.config.currency == "EUR"; },
         "codes"},
        {{"--public-url", "http://10.0.2.2:8765//"},
         [](auto& a) { return a.config.publicUrl == "http://10.0.2.2:8765"; },
         "public URL, slashes trimmed"},
        {{"--ad-mode", "slow", "--slow-seconds=2.5", "--remote-delay", "0", "--request-seconds", "0.1"},
         [](auto& a) {
             // Exact comparison of doubles works here: 2.5 has an exact binary form, and the text
             // "0.1" must give the same nearest double as the literal 0.1.
             return a.config.adMode == devsrv::AdMode::Slow && a.config.slowSeconds == 2.5 &&
                    a.config.remoteConfigDelaySeconds == 0 && a.config.limits.requestSeconds == 0.1;
         },
         "modes and seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const devsrv::ParsedArgs parsed = Parse(c.args);
        // A refusal ends the whole test at this row, because the predicate would otherwise judge
        // arguments that were never fully read.
        ASSERT_EQ(parsed.outcome, Outcome::Run) << parsed.error;
        EXPECT_TRUE(c.holds(parsed.args));
    }
}

// Several rows sit just past a limit whose good side is tested above: 65535 is a port and 65536 is
// not, 4 threads pass and 3 do not. Zero depends on the flag: --remote-delay takes it,
// --request-seconds refuses it. Spellings such as "0x50", "nan" and "inf" are refused although
// common number parsers read them. The last two rows cover a flag without its value and an unknown
// flag.
TEST(DevserverArgs, RefusedValuesNameTheFlag) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--port", "65536"}, "--port"},
        {{"--port", "-1"}, "--port"},
        {{"--port", "80.5"}, "--port"},
        {{"--port", "0x50"}, "--port"},
        {{"--threads", "3"}, "--threads"},
        {{"--threads", "1025"}, "--threads"},
        {{"--request-seconds", "0"}, "--request-seconds"},
        {{"--request-seconds", "nan"}, "--request-seconds"},
        {{"--remote-delay", "61"}, "--remote-delay"},
        {{"--slow-seconds", "inf"}, "--slow-seconds"},
        {{"--ad-mode", "Ad"}, "--ad-mode"},
        {{"--country", "FRA"}, "--country"},
        {{"--currency", "usd"}, "--currency"},
        {{"--public-url", "ftp://x"}, "--public-url"},
        {{"--public-url", "http://x/\"onload="}, "--public-url"},
        {{"--store"}, "--store"},
        {{"--verbose"}, "--verbose"},
    };
    for (const auto& c : cases) {
        // The rows have no label, so the printed argument list tells which one failed.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const devsrv::ParsedArgs parsed = Parse(c.args);
        EXPECT_EQ(parsed.outcome, Outcome::UsageError);
        // Only the flag's name is looked for, so the rest of the message can be reworded without
        // breaking this test.
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

// make run hands the port over in DEVSERVER_PORT; --port still wins, and a bad value is refused.
TEST(DevserverArgs, PortFromTheEnvironment) {
    // The port is expected for refused rows as well: after "99999" or "auto" the configuration
    // must still hold the default 8765, not a cut-down or zero value. In the third row 9000 from
    // the flag beats 8770 from the environment.
    struct Case {
        const char* value;
        std::vector<std::string> args;
        Outcome outcome;
        int port;
    } cases[] = {
        {"8770", {}, Outcome::Run, 8770},
        {"0", {}, Outcome::Run, 0},
        {"8770", {"--port", "9000"}, Outcome::Run, 9000},
        {"99999", {}, Outcome::UsageError, 8765},
        {"auto", {}, Outcome::UsageError, 8765},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Parse unsets the variable again before it returns, so one row's value can't leak into
        // the next.
        const devsrv::ParsedArgs parsed = Parse(c.args, c.value);
        EXPECT_EQ(parsed.outcome, c.outcome) << parsed.error;
        EXPECT_EQ(parsed.args.config.port, c.port);
    }
}

}  // namespace
