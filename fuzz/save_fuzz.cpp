// The saved player record. Two stages per input: the record mapping alone (what is read must
// write out and read back the same), then a launch of the game's DataManager over the input as
// its save file, after which the save on disk must still read: bad input costs a log line and a
// fallback, never a save the next launch cannot open.

#include <cstdio>
#include <cstdlib>

#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "fuzz/FuzzKit.h"
#include "game/core/DataManager.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "save fuzz: %s\n", what);
    std::abort();
}

void RoundTrip(std::string_view text) {
    PlayerData first;
    if (!eng::FromJson(text, first)) return;
    std::string written = eng::ToJson(first);
    PlayerData second;
    if (!eng::FromJson(written, second)) Fail("a written record does not read back");
    if (eng::ToJson(second) != written) Fail("a record changed on its way through the file");
}

// One App and platform per fuzzing process (harness state): a fresh one per input spent most of
// the time building engines, not reading saves. Each input gets its own DataManager object, which
// takes the single-instance slot while it lives and frees it when destroyed.
struct Launcher {
    std::filesystem::path data = fuzz::Scratch() / "data";
    std::string content = fuzz::SourceDir() + "/content";
    std::unique_ptr<eng::App> app;
    Launcher() {
        fuzz::Empty(data);
        app = fuzz::QuietAppWithPlatform(content, data.string());
    }
};

void Launch(std::string_view text) {
    static Launcher launcher;
    eng::App& app = *launcher.app;
    const fs::path save = launcher.data / "playerData.json";
    fuzz::Empty(launcher.data);
    fuzz::WriteFile(save, text);
    auto& dm = app.CreateObject("DataManager").AddComponent<DataManager>();
    dm.Init();
    // Long frames: start-up waits a few tenths of a second, and every frame costs runs.
    for (int i = 0; i < 60 && !dm.isDataReady; ++i) app.RunFrame(0.1);
    if (!dm.isDataReady) Fail("the data manager never became ready");
    auto saved = eng::ReadWholeFile(save.string());
    PlayerData check;
    if (!saved || !eng::FromJson(*saved, check)) Fail("the save left on disk does not read");
    app.Destroy(&dm.object());
    app.RunFrame(0.1);
    if (DataManager::Instance()) Fail("the data manager outlived its object");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::AsText(data, size);
    RoundTrip(text);
    Launch(text);
    return 0;
}
