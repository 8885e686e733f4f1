// strapgo: the game. Windowed by default; --headless runs on a fixed frame time without a window.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/Engine.h"
#include "app/Options.h"
#include "app/QuitSignals.h"
#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/net/Http.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "game/bot/LevelBot.h"

namespace {

// SDL's own messages (its errors and warnings; its debug lines at --log-level debug) become lines of
// the game's log under the module "SDL", for as long as that log lives, instead of bare stderr.
class SdlLogToGameLog {
public:
    SdlLogToGameLog(eng::Log& log, eng::LogLevel least) {
        SDL_LogGetOutputFunction(&previous_, &previousData_);
        SDL_LogSetOutputFunction(&Write, &log);
        if (least == eng::LogLevel::Debug) SDL_LogSetAllPriority(SDL_LOG_PRIORITY_DEBUG);
    }
    ~SdlLogToGameLog() { SDL_LogSetOutputFunction(previous_, previousData_); }
    SdlLogToGameLog(const SdlLogToGameLog&) = delete;
    SdlLogToGameLog& operator=(const SdlLogToGameLog&) = delete;

private:
    static void Write(void* log, int /*category*/, SDL_LogPriority priority, const char* message) {
        const eng::LogLevel level = priority >= SDL_LOG_PRIORITY_ERROR  ? eng::LogLevel::Error
                                    : priority == SDL_LOG_PRIORITY_WARN ? eng::LogLevel::Warning
                                    : priority == SDL_LOG_PRIORITY_INFO ? eng::LogLevel::Message
                                                                        : eng::LogLevel::Debug;
        static_cast<eng::Log*>(log)->WriteFrom(level, "SDL", message ? message : "");
    }

    SDL_LogOutputFunction previous_ = nullptr;
    void* previousData_ = nullptr;  // SDL's, handed back as it was
};

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// `noDisplay`: a windowed run was asked for with no display to open; `o` is then headless.
int Run(const app::Options& o, bool noDisplay) {
    // First, so a signal during start-up is kept and quits the run as soon as its loop begins.
    const app::QuitSignals signals;
    eng::AppOptions ao;
    ao.contentDir = o.contentDir;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    ao.seed = app::RunSeed(o, static_cast<unsigned long long>(
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    ao.headless = o.headless;
    eng::App game(ao);
    game.log.SetLevel(o.logLevel);
    const SdlLogToGameLog sdlLog(game.log, o.logLevel);
    if (!o.logFile.empty() && !game.log.OpenFile(o.logFile))
        game.log.Warning("Log file \"" + o.logFile + "\" could not be opened");
    if (noDisplay)
        game.log.Message(
            "strapgo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless");
    eng::PlatformOptions po;
    po.dataDir = o.dataDir;
    po.contentDir = o.contentDir;
    po.settingsFile = o.settingsFile;
    po.overrides = app::SettingOverrides(o, o.headless);
    po.offline = o.offline;
    auto& platform = game.SetService(std::make_shared<eng::Platform>(po));
    game.log.Message("strapgo: saves and preferences in " + platform.paths.PersistentDir());
    // Said so a run seeded from the clock can be repeated with --seed.
    game.log.Message("strapgo: random seed " + std::to_string(ao.seed));
    app::EngineSetup setup;
    setup.window = !o.headless;
    app::Engine engine = app::InstallEngine(game, setup);
    eng::Renderer* renderer = engine.renderer;
    const bool windowed = renderer != nullptr;
    // A fixed frame time (headless, or windowed with --dt) moves the wall clock with the frames
    // too, so ad pacing and everything else timed replays the same way each run.
    const bool fixed = app::FixedFrameTime(o, windowed);
    if (fixed) game.clock.MakeVirtual();
    eng::Input& input = *engine.input;

    if (!o.scriptFile.empty()) {
        auto text = ReadFile(o.scriptFile);
        if (!text || !input.LoadScript(*text)) {
            game.log.Error("Script \"" + o.scriptFile + "\" could not be loaded");
            return 2;
        }
    }
    if (o.autoplay) {
        // The bot plays like a player from the boot scene on and prints one line per level.
        auto& bot = game.AddSystem(
            std::make_unique<bot::LevelBot>(game, bot::LoadBotConfig(game), bot::LoadSolutions(game)));
        bot.levelsToPlay = o.levels;
        bot.collect = o.botCollect;
        bot.onResult = [&game, &bot](const bot::BotResult& r) {
            const std::string outcome = r.gaveUp ? "gave up (" + r.why + ")" : r.won ? "won" : "lost";
            std::string got;
            for (const std::string& g : r.got) got += (got.empty() ? "  got " : ", ") + g;
            std::printf("level %d  %s  %s  %s%s\n", r.index, r.file.c_str(), r.title.c_str(), outcome.c_str(),
                        got.c_str());
            std::fflush(stdout);
            if (bot.done()) game.Quit();
        };
    }
    if (!game.LoadSceneNow(o.scene)) return 2;

    // Headless: a fixed frame time, paced to the real clock unless --fast. Windowed: the real time
    // between frames limited to the target rate, or with --dt exactly that per frame, paced to it.
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    auto last = next;
    long frames = 0;
    bool paced = true;
    game.log.Message(windowed ? "strapgo: running in a window" : "strapgo: running headless");
    for (;;) {
        // A quit signal takes the path a closed window does.
        if (const int signal = signals.Received(); signal && !game.quitRequested()) {
            game.log.Message(std::string("strapgo: ") + app::QuitSignals::Name(signal) +
                             " received; quitting");
            game.Quit();
        }
        if (game.quitRequested()) break;
        if (o.frames && frames >= *o.frames) break;
        if (o.seconds && game.time.unscaledTime + 1e-9 >= *o.seconds) break;
        auto start = clock::now();
        double dt = app::FrameDelta(o, windowed, std::chrono::duration<double>(start - last).count(), frames);
        last = start;
        game.RunFrame(dt);
        ++frames;
        const bool pending = engine.http && engine.http->PendingCount() > 0;
        if (!app::PaceToRealClock(o, windowed, pending)) {
            paced = false;
            continue;
        }
        double period = fixed ? dt : 1.0 / std::max(1, game.time.targetFrameRate);
        auto now = clock::now();
        if (!paced) next = start;  // a paced stretch of a --fast run starts from this frame
        paced = true;
        next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(period));
        if (next > now)
            signals.SleepUntil(next);
        else if (now - next > std::chrono::milliseconds(250))
            next = now;  // fell behind: do not race to catch up
    }
    if (!o.screenshot.empty()) {
        if (!renderer)
            game.log.Warning("--screenshot needs the window; none was saved");
        else if (!renderer->Screenshot(o.screenshot))
            return 1;
    }
    if (!o.dumpState.empty()) {
        std::ofstream out(o.dumpState, std::ios::binary);
        out << game.DumpState().dump(2, ' ', false, eng::Json::error_handler_t::replace) << "\n";
        if (!out) {
            game.log.Error("State dump \"" + o.dumpState + "\" could not be written");
            return 1;
        }
    }
    // A bot that gave up on a level did not play what was asked of it.
    const auto* levelBot = game.GetSystem<bot::LevelBot>();
    if (levelBot && !levelBot->results().empty()) {
        std::printf("\n%s", bot::SummaryTable(levelBot->results()).c_str());
        std::fflush(stdout);
    }
    return input.scriptFailed() || (levelBot && levelBot->stuck()) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const app::ParsedOptions parsed = app::ParseOptions(argc, argv);
    if (auto code = app::ReportParse(parsed)) return *code;
    app::Options options = parsed.options;
    std::string error;
    if (!app::PrepareDataDir(options, error) ||
        !app::CheckSettingsFiles(options, std::getenv("STRAPGO_SETTINGS"), error)) {
        std::fprintf(stderr, "strapgo: %s\n", error.c_str());
        return 2;
    }
    // SDL would otherwise fall back to its offscreen driver and draw into a window no one sees.
    const bool noDisplay = !options.headless && app::NoDisplay(std::getenv);
    if (noDisplay) options.headless = true;
    return Run(options, noDisplay);
}
