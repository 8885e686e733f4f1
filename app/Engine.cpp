#include "app/Engine.h"

#include "app/Registration.h"
#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/net/Http.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "services/Dispatcher.h"

namespace app {

Engine InstallEngine(eng::App& app, const EngineSetup& setup) {
    Engine e;
    RegisterAllComponents(app.registry);
    app.Service<eng::Screen>();
    if (setup.window) {
        eng::WindowOptions wo;
        wo.width = setup.width;
        wo.height = setup.height;
        wo.hidden = setup.hiddenWindow;
        wo.targetFps = 0;  // the main loop paces frames
        auto& window = app.AddSystem(std::make_unique<eng::Window>(app, wo));
        if (window.ok()) {
            e.window = &window;
        } else {
            app.log.Warning("strapgo: no window could be opened; running the headless game");
        }
    }
    e.input = &app.AddSystem(std::make_unique<eng::Input>(app));
    if (setup.network) {
        eng::HttpOptions ho;
        if (auto* p = app.GetService<eng::Platform>()) {
            const auto& s = p->settings;
            ho.connectTimeoutSeconds = s.GetDouble("network.connectTimeoutSeconds", ho.connectTimeoutSeconds);
            ho.timeoutSeconds = s.GetDouble("network.totalTimeoutSeconds", ho.timeoutSeconds);
            auto r = eng::ParseReachability(s.GetString("network.reachability", "auto"));
            if (!r) app.log.Warning("settings: network.reachability must be auto, online or offline");
            ho.reachability = r.value_or(eng::Reachability::Auto);
        }
        e.http = &app.AddSystem(std::make_unique<eng::Http>(ho));
    }
    app.AddSystem(std::make_unique<svc::Dispatcher>());
    app.AddSystem(std::make_unique<eng::Physics>(app));
    if (e.window) {
        e.renderer = &app.AddSystem(std::make_unique<eng::Renderer>(app));
        eng::Renderer* r = e.renderer;
        eng::UiHub::Of(app).SetRendererHooks({[r](eng::UiSource* s) { r->AddUiSource(s); },
                                              [r](eng::UiSource* s) { r->RemoveUiSource(s); },
                                              [r](eng::WorldQuadSource* s) { r->AddWorldQuadSource(s); },
                                              [r](eng::WorldQuadSource* s) { r->RemoveWorldQuadSource(s); }});
    }
    eng::InstallUi(app);
    return e;
}

}  // namespace app
