// Authoring data as the game reads it: the input is a template node (as in templates/*.json) or,
// when it is an object with an "objects" list, a whole scene. One App per fuzzing process holds
// every component type and system of the game (a fresh one per input spent most of the time
// building engines); each input builds, runs a few frames so Awake, Start and the first updates
// see what was read, and then everything it made is destroyed, kept-on-load objects included.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/Engine.h"
#include "engine/core/Json.h"
#include "engine/platform/Platform.h"
#include "fuzz/FuzzKit.h"

namespace {

namespace fs = std::filesystem;

/// The repository's content, with a data folder of the harness's own.
struct Harness {
    fs::path data = fuzz::Scratch() / "data";
    std::unique_ptr<eng::App> app;
    Harness() {
        std::string content = (fs::path(fuzz::SourceDir()) / "content").string();
        fs::create_directories(data);
        app = fuzz::QuietAppWithPlatform(content, data.string());
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(*app, setup);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;  // harness state, made once per fuzzing process
    eng::App& app = *harness.app;
    std::optional<eng::Json> json = eng::ParseJson(fuzz::AsText(data, size));
    if (!json) return 0;  // the JSON parser is not what this target is after
    if (json->is_object() && json->contains("objects"))
        app.LoadSceneJson(*json, 0, "fuzz input");
    else
        app.InstantiateJson(*json, nullptr, "fuzz input");
    for (int i = 0; i < 3; ++i) app.RunFrame(1.0 / 60.0);
    std::vector<eng::Transform*> roots = app.roots();
    for (eng::Transform* root : roots) app.Destroy(&root->object());
    app.RunFrame(1.0 / 60.0);
    if (app.ObjectCount() != 0) {
        std::fprintf(stderr, "template fuzz: objects outlived their destruction\n");
        std::abort();
    }
    return 0;
}
