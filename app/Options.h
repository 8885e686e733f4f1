#pragma once
// Command-line options of strapgo.

#include <optional>
#include <string>
#include <vector>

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
    std::string screenshot;
    int scene = 0;
    bool autoplay = false;
    /// With --autoplay: collect every gift box and instant offer by watching the rewarded ad.
    bool botCollect = false;
    int levels = 0;
    unsigned long long seed = 12345;
    bool help = false;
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

/// Whether the main loop waits for the real clock after this frame. A windowed run and a headless
/// run without --fast always do; with --fast a headless run does only while a network request is
/// pending, so fast runs never outrun the network (a reply that takes real seconds must not arrive
/// after the game has already waited those seconds out in frame time).
inline bool PaceToRealClock(const Options& o, bool windowed, bool networkPending) {
    return windowed || !o.fast || networkPending;
}

/// Parse argv; on a bad flag returns nullopt and fills `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();
/// Make sure an explicit --data-dir exists as a writable folder (creating it and its parents).
/// False, with `error` naming the folder and the reason, when it cannot: the game must then stop
/// rather than keep the player's saves somewhere else. True when no --data-dir was given.
bool PrepareDataDir(const Options& o, std::string& error);

}  // namespace app
