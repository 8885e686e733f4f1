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
    double dt = 1.0 / 60.0;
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
    int levels = 0;
    unsigned long long seed = 12345;
    bool help = false;
};

/// Parse argv; on a bad flag returns nullopt and fills `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();

}  // namespace app
