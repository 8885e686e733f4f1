#include "engine/platform/Platform.h"

#include <cassert>
#include <cstdlib>

#include "engine/core/App.h"

namespace eng {
namespace {

/// The folders, with the temp files of writes that a killed run left behind cleared away: every
/// file in the persistent folder is written by replacing it through a temp file beside it.
Paths PreparedPaths(const PlatformOptions& o) {
    Paths paths(PathsOptions{.dataDir = o.dataDir, .contentDir = o.contentDir, .org = o.org, .app = o.app});
    RemoveStaleTempFilesIn(paths.PersistentDir());
    return paths;
}

SettingsSources SourcesFrom(const PlatformOptions& o) {
    std::string environment;
    if (o.environmentSettings) {
        environment = *o.environmentSettings;
    } else if (const char* value = std::getenv("STRAPGO_SETTINGS")) {
        environment = value;
    }
    return SettingsSources{
        .settingsFile = o.settingsFile, .environmentFile = environment, .overrides = o.overrides};
}

Settings LoadSettings(const Paths& paths, const PlatformOptions& o) {
    Settings s = Settings::Load(paths, SourcesFrom(o));
    if (o.offline) s.Set("network.reachability", "offline");
    return s;
}

}  // namespace

Platform::Platform(PlatformOptions options)
    : paths(PreparedPaths(options)),
      settings(LoadSettings(paths, options)),
      prefs(paths.PersistentPath("prefs.json")),
      device(paths, settings, DeviceOptions{.locale = options.locale}) {}

Platform& Platform::Of(App& app) {
    Platform* p = app.GetService<Platform>();
    assert(p &&
           "no Platform service: call app.SetService(std::make_shared<eng::Platform>(options)) at start-up");
    return *p;
}

Platform* Platform::TryCurrent() {
    App* app = App::TryCurrent();
    return app ? app->GetService<Platform>() : nullptr;
}

}  // namespace eng
