/*
 * Turns the command line into an Options value and answers the questions the main loop and
 * start-up ask of it. Parsing is one pass from left to right that stops at the first bad flag.
 * Failures come back as a return value plus an error text, with nothing printed here, so main
 * picks the stream and the exit code. FrameDelta is then asked once per frame, while
 * PrepareDataDir runs once, before the App is built, so that an unusable folder ends the run
 * early.
 */
#include "app/Options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace app {

// Adjacent literals join into one string with static lifetime, so callers print it and never free
// it. A new flag needs both a line here and a branch in ParseOptions.
const char* UsageText() {
    return "usage: strapgo [options]\n"
           "  --headless            no window; fixed frame time, paced to the real clock\n"
           "  --fast                headless without pacing (tests, bots against fakes)\n"
           "  --frames N            stop after N frames\n"
           "  --seconds S           stop after S seconds of real time (of frame time when fixed)\n"
           "  --dt SECONDS          frame time: headless default 1/60; windowed: fixed per\n"
           "                        frame, deterministic (recordings, screenshots)\n"
           "  --scene N             start at scene N (0 boot, 1 game, 2 ad test screen)\n"
           "  --data-dir DIR        persistent data folder (saves, prefs, logs)\n"
           "  --content DIR         packaged content folder (default content)\n"
           "  --settings FILE       settings file layered over content/settings.json\n"
           "  --set KEY=VALUE       override one setting (dotted key), repeatable\n"
           "  --offline             report no network\n"
           "  --gles                draw through OpenGL ES 3.0 (setting display.gles)\n"
           "  --script FILE         replay an input script (docs/automation.md)\n"
           "  --dump-state FILE     write the scene tree as JSON at exit\n"
           "  --screenshot FILE     save the last frame as PNG (windowed)\n"
           "  --log FILE            also write the log to FILE\n"
           "  --autoplay            a bot plays level after level\n"
           "  --levels N            with --autoplay: stop after N levels\n"
           "  --bot-collect         with --autoplay: collect every gift by watching the rewarded ad\n"
           "  --seed N              random seed (default: from the clock)\n";
}

// Picks the step in order of priority: fixed time, then the first frame, then measured time. A
// headless run with --dt 0.02 gets 0.02 every frame; a windowed run without --dt gets 0.016 for a
// 0.016 s gap but 0.1 for a 0.25 s stall.
double FrameDelta(const Options& o, bool windowed, double realSinceLast, long frame) {
    if (FixedFrameTime(o, windowed)) return o.dt.value_or(kHeadlessDt);
    // The first frame has no predecessor to measure from; the main loop would pass a gap close to
    // zero.
    if (frame == 0) return kHeadlessDt;
    return std::clamp(realSinceLast, 0.0, kMaxRealDt);
}

// Touches nothing on disk when the option was not given. Otherwise the folder is judged by its
// state after the attempt to create it.
bool PrepareDataDir(const Options& o, std::string& error) {
    if (o.dataDir.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    // The return value is ignored on purpose: it is false for a folder that already exists, which
    // is a good outcome here.
    fs::create_directories(o.dataDir, ec);
    std::string why;
    // Adding files to a folder takes both write and search permission, so both are asked for.
    // errno is read straight after access fails, before another call can change it.
    if (fs::is_directory(o.dataDir, ec))
        why = ::access(o.dataDir.c_str(), W_OK | X_OK) == 0 ? std::string()
                                                            : std::generic_category().message(errno);
    else
        why = ec ? ec.message() : std::string("it exists and is not a folder");
    // An empty reason is the success signal, so each failing path above has to leave some text in
    // it.
    if (why.empty()) return true;
    error = "--data-dir " + o.dataDir + " cannot be created or written: " + why;
    return false;
}

unsigned long long RunSeed(const Options& o, unsigned long long clockNanos) {
    if (o.seed) return *o.seed;
    // splitmix64: neighbouring clock readings give unrelated seeds.
    unsigned long long z = clockNanos + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Expects error to be empty on entry, since the --dt branch fills it only when it is. A repeated
// flag overwrites its earlier value, except --set, whose entries add up in order. --help does not
// end the parse, so a bad flag after it still fails.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves i past the argument it returns, so the loop does not read that argument as a flag.
        // It is taken as it stands: "--log --fast" logs to a file named "--fast".
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* name, double& out) {
            const char* v = value(name);
            if (!v) return false;
            char* end = nullptr;
            out = std::strtod(v, &end);
            // strtod stops at the first character it cannot use, so anything left over refuses the
            // value: "12x" leaves "x" and fails.
            if (!end || *end) {
                error = std::string(name) + ": not a number: " + v;
                return false;
            }
            return true;
        };
        double d = 0;
        const char* v = nullptr;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--fast")
            o.fast = true;
        else if (a == "--offline")
            o.offline = true;
        else if (a == "--gles")
            o.sets.emplace_back("display.gles=true");  // the same switch as the setting
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--bot-collect")
            o.botCollect = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--frames") {
            if (!number("--frames", d) || d < 0) return std::nullopt;
            // The cast drops the fraction, so 10.9 means 10 frames. Zero is kept as a real limit,
            // distinct from no limit, and ends the main loop before its first frame.
            o.frames = static_cast<long>(d);
        } else if (a == "--seconds") {
            if (!number("--seconds", d) || d < 0) return std::nullopt;
            o.seconds = d;
        } else if (a == "--dt") {
            // The negated range also refuses NaN. Zero is out because time would stand still; 1 is
            // the largest step allowed.
            if (!number("--dt", d) || !(d > 0 && d <= 1)) {
                // Keeps the more exact message when number has already explained the failure.
                if (error.empty()) error = "--dt must be in (0, 1]";
                return std::nullopt;
            }
            o.dt = d;
        } else if (a == "--scene") {
            if (!number("--scene", d) || d < 0) return std::nullopt;
            o.scene = static_cast<int>(d);
        } else if (a == "--levels") {
            if (!number("--levels", d) || d < 0) return std::nullopt;
            o.levels = static_cast<int>(d);
        } else if (a == "--seed") {
            if (!number("--seed", d) || d < 0) return std::nullopt;
            o.seed = static_cast<unsigned long long>(d);
        } else if (a == "--data-dir") {
            // The assignment inside the condition is intended: value returns null when the command
            // line ends after the flag, and has then set the error.
            if (!(v = value("--data-dir"))) return std::nullopt;
            o.dataDir = v;
        } else if (a == "--content") {
            if (!(v = value("--content"))) return std::nullopt;
            o.contentDir = v;
        } else if (a == "--settings") {
            if (!(v = value("--settings"))) return std::nullopt;
            o.settingsFile = v;
        } else if (a == "--set") {
            if (!(v = value("--set"))) return std::nullopt;
            // Requires just the '=' and passes the text on whole, so "a.b=" is accepted here.
            if (std::string_view(v).find('=') == std::string_view::npos) {
                error = std::string("--set expects KEY=VALUE, got ") + v;
                return std::nullopt;
            }
            o.sets.emplace_back(v);
        } else if (a == "--script") {
            if (!(v = value("--script"))) return std::nullopt;
            o.scriptFile = v;
        } else if (a == "--dump-state") {
            if (!(v = value("--dump-state"))) return std::nullopt;
            o.dumpState = v;
        } else if (a == "--screenshot") {
            if (!(v = value("--screenshot"))) return std::nullopt;
            o.screenshot = v;
        } else if (a == "--log") {
            if (!(v = value("--log"))) return std::nullopt;
            o.logFile = v;
        } else {
            error = "unknown option " + std::string(a);
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace app
