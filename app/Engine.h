#pragma once
// Puts the engine together for one App: registers every component type and adds the systems in
// frame order (window, its event pump, input, network, main-thread dispatch, physics, renderer).
// The game binary and the scenario tests share it, so tests run the same engine the player does.

#include <string>

namespace eng {
class App;
class Window;
class Renderer;
class Input;
class Http;
class Audio;
}  // namespace eng

namespace app {

struct EngineSetup {
    bool window = false;  ///< open a window and a GL renderer (falls back to headless)
    bool hiddenWindow = false;
    int width = 540, height = 960;
    bool network = true;  ///< add the HTTP client (settings give limits and reachability)
    bool audio = true;    ///< add the mixer; without a window it plays on SDL's dummy driver
};

struct Engine {
    eng::Window* window = nullptr;
    eng::Renderer* renderer = nullptr;
    eng::Input* input = nullptr;
    eng::Http* http = nullptr;
    eng::Audio* audio = nullptr;
};

/// Call once, after the Platform service is set (settings are read from it when present).
Engine InstallEngine(eng::App& app, const EngineSetup& setup);

}  // namespace app
