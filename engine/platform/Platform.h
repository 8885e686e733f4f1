#pragma once
// The platform bundle the App owns as one service: folders, settings, preferences and device.
//   auto& platform = app.SetService(std::make_shared<eng::Platform>(options));
//   eng::Platform::Of(app).prefs.SetInt("kestrel_consent", 1);

#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Device.h"
#include "engine/platform/Files.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PrefStore.h"
#include "engine/platform/Settings.h"

namespace eng {

class App;

/// What the command line says about the platform; the app's flag parser fills it.
struct PlatformOptions {
    std::string dataDir;                 ///< --data-dir DIR; empty: the per-user folder
    std::string contentDir = "content";  ///< --content DIR
    std::string settingsFile;            ///< --settings FILE
    std::vector<std::string> overrides;  ///< --set key=value, in order
    bool offline = false;                ///< --offline: network.reachability = "offline"
    std::string org = "TavoGames";
    std::string app = "StrapAndGo";
    /// Settings file from the environment; nullopt: read STRAPGO_SETTINGS (tests pass a value).
    std::optional<std::string> environmentSettings;
    /// Locale instead of the environment's (tests).
    std::optional<std::string> locale;
};

class Platform {
public:
    /// Resolves the folders, loads the settings layers and the preference store.
    explicit Platform(PlatformOptions options);
    Platform(const Platform&) = delete;  // Device refers to its siblings
    Platform& operator=(const Platform&) = delete;

    /// The Platform service of `app`; asserts in debug builds when none was set.
    static Platform& Of(App& app);
    /// The running App's Platform, or nullptr when there is no App or no Platform service.
    static Platform* TryCurrent();

    Paths paths;
    Settings settings;
    PrefStore prefs;  ///< "<persistent>/prefs.json"
    Device device;
};

}  // namespace eng
