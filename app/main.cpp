// strapgo: the game. Windowed by default; --headless runs on a fixed frame time without a window.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "app/Options.h"
#include "app/Registration.h"
#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Run(const app::Options& o) {
    eng::AppOptions ao;
    ao.contentDir = o.contentDir;
    ao.seed = o.seed;
    ao.headless = true;  // the window arrives with the renderer
    eng::App game(ao);
    if (!o.logFile.empty() && !game.log.OpenFile(o.logFile))
        game.log.Warning("Log file \"" + o.logFile + "\" could not be opened");
    eng::PlatformOptions po;
    po.dataDir = o.dataDir;
    po.contentDir = o.contentDir;
    po.settingsFile = o.settingsFile;
    po.overrides = o.sets;
    po.offline = o.offline;
    auto& platform = game.SetService(std::make_shared<eng::Platform>(po));
    game.log.Message("strapgo: saves and preferences in " + platform.paths.PersistentDir());
    app::RegisterAllComponents(game.registry);
    game.clock.MakeVirtual();  // headless: the wall clock advances with the frames
    game.Service<eng::Screen>();
    auto& input = game.AddSystem(std::make_unique<eng::Input>(game));
    if (!o.headless) game.log.Message("strapgo: no window yet in this build; running the headless game");

    if (!o.scriptFile.empty()) {
        auto text = ReadFile(o.scriptFile);
        if (!text || !input.LoadScript(*text)) {
            game.log.Error("Script \"" + o.scriptFile + "\" could not be loaded");
            return 2;
        }
    }
    if (!game.LoadSceneNow(o.scene)) return 2;

    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    const auto frameTime = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(o.dt));
    long frames = 0;
    while (!game.quitRequested()) {
        if (o.frames && frames >= *o.frames) break;
        if (o.seconds && game.time.unscaledTime + 1e-9 >= *o.seconds) break;
        game.RunFrame(o.dt);
        ++frames;
        if (!o.fast) {
            next += frameTime;
            auto now = clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else if (now - next > std::chrono::milliseconds(250))
                next = now;  // fell behind: do not race
        }
    }
    if (!o.dumpState.empty()) {
        std::ofstream out(o.dumpState, std::ios::binary);
        out << game.DumpState().dump(2, ' ', false, eng::Json::error_handler_t::replace) << "\n";
        if (!out) {
            game.log.Error("State dump \"" + o.dumpState + "\" could not be written");
            return 1;
        }
    }
    return input.scriptFailed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "strapgo: %s\n%s", error.c_str(), app::UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(app::UsageText(), stdout);
        return 0;
    }
    return Run(*options);
}
