// Authoring data as the game reads it: the input is a template node (as in templates/*.json) or,
// when it is an object with an "objects" list, a whole scene file. Each input gets a fresh App
// with every component type and system of the game, builds, and runs a few frames so Awake,
// Start and the first updates see what was read.

#include <filesystem>
#include <optional>

#include "app/Engine.h"
#include "engine/core/Json.h"
#include "engine/platform/Platform.h"
#include "fuzz/FuzzKit.h"

namespace {

namespace fs = std::filesystem;

/// A content folder that is the repository's, except that its scene list names one file the
/// harness rewrites per input.
struct FuzzContent {
    fs::path dir = fuzz::Scratch() / "content";
    fs::path data = fuzz::Scratch() / "data";
    fs::path sceneFile = dir / "scenes/fuzz.json";
    FuzzContent() {
        fs::path real = fs::path(fuzz::SourceDir()) / "content";
        fs::create_directories(dir / "scenes");
        fs::create_directories(data);
        for (const auto& entry : fs::directory_iterator(real))
            if (entry.path().filename() != "scenes")
                fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
        fuzz::WriteFile(dir / "scenes/index.json", R"({ "scenes": ["scenes/fuzz.json"] })");
    }
};

const FuzzContent& Content() {
    static const FuzzContent content;  // harness state, made once per fuzzing process
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzContent& content = Content();
    std::optional<eng::Json> json = eng::ParseJson(fuzz::AsText(data, size));
    if (!json) return 0;  // the JSON parser is not what this target is after
    bool scene = json->is_object() && json->contains("objects");
    if (scene) fuzz::WriteFile(content.sceneFile, fuzz::AsText(data, size));
    fuzz::Empty(content.data);

    auto app = fuzz::QuietApp(content.dir.string());
    eng::PlatformOptions po;
    po.dataDir = content.data.string();
    po.contentDir = content.dir.string();
    po.environmentSettings = "";
    po.offline = true;
    app->SetService(std::make_shared<eng::Platform>(po));
    app::EngineSetup setup;
    setup.network = false;
    app::InstallEngine(*app, setup);

    if (scene)
        app->LoadSceneNow(0);
    else
        app->InstantiateJson(*json, nullptr, "fuzz input");
    for (int i = 0; i < 3; ++i) app->RunFrame(1.0 / 60.0);
    return 0;
}
