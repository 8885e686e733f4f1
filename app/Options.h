#pragma once
// Command-line options of strapgo.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/cli/CommandLine.h"
#include "engine/core/Log.h"

namespace app {

struct Options {
    bool headless = false;
    bool fast = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    /// --dt: headless runs step it (default kHeadlessDt); windowed runs step exactly it when given
    /// (recordings, screenshots) and the real time between frames otherwise.
    std::optional<double> dt;
    std::string dataDir;
    std::string contentDir = "content";
    std::string settingsFile;
    std::vector<std::string> sets;  // dotted.key=value
    bool offline = false;
    std::string scriptFile;
    std::string dumpState;
    std::string logFile;
    /// --log-level: the least severe line written to stderr and the --log file.
    eng::LogLevel logLevel = eng::LogLevel::Message;
    /// --gles: the same switch as the setting display.gles (an explicit --set wins).
    bool gles = false;
    std::string screenshot;
    int scene = 0;
    bool autoplay = false;
    /// With --autoplay: collect every gift box and instant offer by watching the rewarded ad.
    bool botCollect = false;
    int levels = 0;
    /// --seed: the random seed; without it each run seeds from the clock (RunSeed).
    std::optional<unsigned long long> seed;
};

inline constexpr double kHeadlessDt = 1.0 / 60.0;
/// Longest real frame a windowed run without --dt accepts, so a stall does not teleport the game.
inline constexpr double kMaxRealDt = 0.1;

/// The time frame number `frame` (0 first) advances by. `realSinceLast` is the real time since
/// the previous frame; only a windowed run without --dt uses it (1/60 on its first frame).
double FrameDelta(const Options& o, bool windowed, double realSinceLast, long frame);
/// True when every frame advances by the same time, so the run is deterministic.
inline bool FixedFrameTime(const Options& o, bool windowed) {
    return !windowed || o.dt.has_value();
}

/// The seed a run uses: --seed when given, so a run can be repeated; otherwise one mixed from
/// `clockNanos` (the wall clock at start), so installs do not all draw the same levels.
unsigned long long RunSeed(const Options& o, unsigned long long clockNanos);

/// Whether the main loop waits for the real clock after this frame. A windowed run and a headless
/// run without --fast always do; with --fast a headless run does only while a network request is
/// pending, so fast runs never outrun the network (a reply that takes real seconds must not arrive
/// after the game has already waited those seconds out in frame time).
inline bool PaceToRealClock(const Options& o, bool windowed, bool networkPending) {
    return windowed || !o.fast || networkPending;
}

/// Every flag of strapgo, bound to `o`, in the order the help lists them: a new flag goes here.
void DescribeOptions(eng::cli::CommandLine& line, Options& o);

struct ParsedOptions {
    eng::cli::Outcome outcome = eng::cli::Outcome::Run;
    Options options;
    std::string error;  ///< with UsageError: one line naming the flag
};
ParsedOptions ParseOptions(int argc, const char* const* argv);
/// The arguments after the program name, as tests give them.
ParsedOptions ParseOptions(const std::vector<std::string>& args);
/// Print the help, the version or the usage error a parse asks for; its exit code, or nullopt to run.
std::optional<int> ReportParse(const ParsedOptions& parsed);
std::string HelpText();

/// The settings overrides a run applies, in order: the headless run's own, --gles, then --set.
std::vector<std::string> SettingOverrides(const Options& o, bool headless);
/// Make sure a settings file (--settings, or STRAPGO_SETTINGS when `environmentFile` is given) can
/// be read as a JSON object. False, with `error` naming it and why, when it cannot: a run with
/// settings other than those asked for (hosts, stand-ins) would quietly be another run.
bool CheckSettingsFiles(const Options& o, const char* environmentFile, std::string& error);

/// True when a windowed run has no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set
/// (`get` reads the environment), unless SDL_VIDEODRIVER names a driver that needs neither.
bool NoDisplay(const std::function<const char*(const char*)>& get);
/// Make sure an explicit --data-dir exists as a writable folder (creating it and its parents).
/// False, with `error` naming the folder and the reason, when it cannot: the game must then stop
/// rather than keep the player's saves somewhere else. True when no --data-dir was given.
bool PrepareDataDir(const Options& o, std::string& error);

}  // namespace app
