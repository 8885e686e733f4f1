/*
 * Turns the command line into an Options value and answers the start-up questions that depend on
 * it. DescribeOptions is the one table of flags; parsing, reporting and help each build a
 * CommandLine and fill it from there, so they cannot drift apart. main parses, reports, then runs
 * the data folder and settings checks, which return false with a one-line reason, before any App
 * exists. The remaining functions work out settings overrides, display presence, frame time and
 * seed from their arguments alone.
 */
#include "app/Options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/core/Json.h"
#include "engine/platform/Files.h"

namespace app {

namespace {

// Adjacent literals join into one text, so each line needs its own \n. The exit codes restate what
// main and Run return; change them together.
constexpr const char* kFooter =
    "Scenes (--scene N):\n"
    "  0  boot: loading screen, consent, then the game (default)\n"
    "  1  game: the level map or the current level\n"
    "  2  ad test screen\n"
    "  3  the engine's sample scene\n"
    "  4  joystick demo\n"
    "\n"
    "Environment:\n"
    "  STRAPGO_SETTINGS=FILE   settings layered over --settings (must be a readable JSON object)\n"
    "  DISPLAY, WAYLAND_DISPLAY\n"
    "                          with neither (and no SDL_VIDEODRIVER) the game says so, runs headless\n"
    "  SDL_VIDEODRIVER, SDL_AUDIODRIVER\n"
    "                          SDL's own choice of window and sound system\n"
    "  XDG_DATA_HOME           holds the default persistent folder, TavoGames/StrapAndGo\n"
    "  LC_ALL, LC_MESSAGES, LANG\n"
    "                          the device language the game reports\n"
    "  NO_COLOR, TERM=dumb     no colours in the log, even on a terminal\n"
    "  DEVSERVER_PORT          make run: the dev server's port (0: any free one)\n"
    "\n"
    "Exit codes:\n"
    "  0  the run ended as asked: frames or seconds done, window closed, a quit step, the bot's\n"
    "     levels played, a quit signal (SIGTERM, SIGINT, SIGHUP)\n"
    "  1  a script step failed, the bot gave up on a level, the screenshot or state dump could not\n"
    "     be written\n"
    "  2  a bad command line, an unusable --data-dir, an unreadable or invalid settings file, a\n"
    "     script or start scene that does not load\n";

}  // namespace

// The CommandLine writes through to the fields of o, and the --log-level callback keeps a
// reference to it, so o must outlive the parse.
void DescribeOptions(eng::cli::CommandLine& line, Options& o) {
    using eng::cli::DecimalRange;
    constexpr auto kMaxLong = std::numeric_limits<long>::max();
    constexpr auto kMaxInt = std::numeric_limits<int>::max();
    line.Flag("--headless", o.headless, "no window; fixed frame time, paced to the real clock");
    line.Flag("--fast", o.fast, "headless without pacing (tests, bots against fakes)");
    // Zero is allowed: main tests the count before running a frame, so --frames 0 loads the scene
    // and runs none.
    line.Whole("--frames", o.frames, 0L, kMaxLong, "stop after N frames");
    line.Decimal("--seconds", o.seconds, DecimalRange{},
                 "stop after S seconds of real time (frame time when fixed)", "S");
    // aboveLo shuts out 0 itself, since a frame of no length would never advance the game; 1 is
    // still accepted.
    line.Decimal("--dt", o.dt, DecimalRange{.lo = 0, .hi = 1, .aboveLo = true},
                 "frame time: headless default 1/60; windowed: fixed per frame (recordings, screenshots)",
                 "SECONDS");
    line.Whole("--scene", o.scene, 0, kMaxInt, "start at scene N (listed below; default 0)");
    line.Text("--data-dir", o.dataDir, "persistent folder: saves, preferences, logs", "DIR");
    line.Text("--content", o.contentDir, "packaged content folder (default content)", "DIR");
    line.Text("--settings", o.settingsFile, "settings layered over content/settings.json", "FILE");
    line.Texts("--set", o.sets, "override one setting by dotted key, repeatable", "KEY=VALUE");
    line.Flag("--offline", o.offline, "report no network");
    line.Flag("--gles", o.gles, "draw through OpenGL ES 3.0, as a phone does (setting display.gles)");
    line.Text("--script", o.scriptFile, "replay an input script (docs/automation.md)", "FILE");
    line.Text("--dump-state", o.dumpState, "write the scene tree with every component's fields at exit",
              "FILE");
    line.Text("--screenshot", o.screenshot, "save the last frame as PNG (windowed)", "FILE");
    line.Text("--log", o.logFile, "also write the log to FILE (no colours)", "FILE");
    line.Choice(
        "--log-level", {"error", "warning", "info", "debug"},
        [&o](const std::string& word) { o.logLevel = eng::ParseLogLevel(word).value_or(o.logLevel); },
        "the least severe lines shown: error, warning, info (default) or debug", "LEVEL");
    line.Flag("--autoplay", o.autoplay, "a bot plays level after level from the boot scene");
    line.Whole("--levels", o.levels, 0, kMaxInt, "with --autoplay: stop after N levels (0: no limit)");
    line.Flag("--bot-collect", o.botCollect,
              "with --autoplay: collect every gift by watching the rewarded ad");
    // The whole unsigned range, so whatever RunSeed returns can be given back.
    line.Whole("--seed", o.seed, 0ULL, std::numeric_limits<unsigned long long>::max(),
               "random seed (default: from the clock, logged so a run can be repeated)");
    line.Footer(kFooter);
}

ParsedOptions ParseOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    eng::cli::CommandLine line("strapgo", "Strap & Go: drag the belts onto their buckles, press Go.");
    // Bound to the options inside parsed, so Parse fills the result directly; on a usage error,
    // outcome and error say so.
    DescribeOptions(line, parsed.options);
    parsed.outcome = line.Parse(argc, argv, parsed.error);
    return parsed;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    // Stands in for the program name at argv[0]. The other pointers borrow from args, which
    // outlives the call: two arguments give an argc of 3.
    std::vector<const char*> argv = {"strapgo"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

std::optional<int> ReportParse(const ParsedOptions& parsed) {
    // Only there to give the flags something to bind to. Report needs the same flag table as the
    // parse, while parsed stays const.
    Options scratch;
    eng::cli::CommandLine line("strapgo", "Strap & Go: drag the belts onto their buckles, press Go.");
    DescribeOptions(line, scratch);
    return line.Report(parsed.outcome, parsed.error);
}

std::string HelpText() {
    Options scratch;
    eng::cli::CommandLine line("strapgo", "Strap & Go: drag the belts onto their buckles, press Go.");
    DescribeOptions(line, scratch);
    return line.Help();
}

std::vector<std::string> SettingOverrides(const Options& o, bool headless) {
    std::vector<std::string> out;
    // A headless run has no desktop to show a browser on: links are logged, not opened (a bot
    // tapping an ad's install button would otherwise start a browser per tap).
    if (headless) out.emplace_back("platform.openUrl=log");
    if (o.gles) out.emplace_back("display.gles=true");
    // Last, so the user's own values follow the built-in ones: headless with --gles and --set
    // display.gles=false yields platform.openUrl=log, display.gles=true, display.gles=false in
    // that order.
    out.insert(out.end(), o.sets.begin(), o.sets.end());
    return out;
}

bool CheckSettingsFiles(const Options& o, const char* environmentFile, std::string& error) {
    // An empty why means success. The branches run from unreadable to unparsable to wrong type, so
    // the message names the first thing that failed, and error is written only on failure.
    auto check = [&error](const std::string& path, const std::string& what) {
        std::error_code ec;
        const auto text = eng::ReadWholeFile(path, ec);
        std::string why, parse;
        if (!text) {
            // The reader may fail without setting an error code, hence the general wording.
            why = ec ? ec.message() : "it cannot be read";
        } else if (const auto json = eng::ParseJson(*text, parse); !json) {
            why = "it is not valid JSON (" + parse + ")";
        } else if (!json->is_object()) {
            why = "it is not a JSON object";
        }
        if (why.empty()) return true;
        error = what + " " + path + " cannot be used: " + why;
        return false;
    };
    if (!o.settingsFile.empty() && !check(o.settingsFile, "--settings")) return false;
    // A variable that is unset or empty counts as not given. The --settings file is checked first,
    // so when both are bad only that one is reported.
    if (environmentFile && *environmentFile && !check(environmentFile, "STRAPGO_SETTINGS")) return false;
    return true;
}

bool NoDisplay(const std::function<const char*(const char*)>& get) {
    auto set = [&get](const char* name) {
        const char* v = get(name);
        // An empty value counts as unset: DISPLAY="" alone still means no display.
        return v && *v;
    };
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER");
}

double FrameDelta(const Options& o, bool windowed, double realSinceLast, long frame) {
    // Ignores the real time entirely: a headless run gets 1/60 or its --dt on each frame, however
    // long the last one took.
    if (FixedFrameTime(o, windowed)) return o.dt.value_or(kHeadlessDt);
    // The first frame has no previous one to measure from.
    if (frame == 0) return kHeadlessDt;
    // A stall of 0.25 s advances the game by only 0.1 s, and a negative reading becomes 0.
    return std::clamp(realSinceLast, 0.0, kMaxRealDt);
}

bool PrepareDataDir(const Options& o, std::string& error) {
    if (o.dataDir.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    std::string why;
    // The folder's actual state decides, not the result of the creation, so one that already
    // exists passes. Making files in it takes both write and search permission, hence W_OK with
    // X_OK.
    if (fs::is_directory(o.dataDir, ec))
        why = ::access(o.dataDir.c_str(), W_OK | X_OK) == 0 ? std::string()
                                                            : std::generic_category().message(errno);
    else
        why = ec ? ec.message() : std::string("it exists and is not a folder");
    if (why.empty()) return true;
    error = "--data-dir " + o.dataDir + " cannot be created or written: " + why;
    return false;
}

unsigned long long RunSeed(const Options& o, unsigned long long clockNanos) {
    // Tests whether a seed was given, not its value, so --seed 0 is honoured.
    if (o.seed) return *o.seed;
    // splitmix64: neighbouring clock readings give unrelated seeds.
    unsigned long long z = clockNanos + 0x9E3779B97F4A7C15ull;
    // Unsigned products wrap modulo 2^64, which the mixing relies on; signed types would make the
    // overflow undefined.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace app
