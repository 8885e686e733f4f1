// The preference store: the input is prefs.json as found at start-up. What the store reads from
// it must survive a save and a fresh load unchanged.

#include <cstdio>
#include <cstdlib>

#include "engine/core/Json.h"
#include "engine/platform/PrefStore.h"
#include "fuzz/FuzzKit.h"

namespace {

[[noreturn]] void Fail(const std::string& key) {
    std::fprintf(stderr, "prefs fuzz: \"%s\" changed through a save and a load\n", key.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Warnings go to this App's log, which keeps quiet.
    static const auto app = fuzz::QuietApp(fuzz::SourceDir() + "/content");  // harness state
    static const std::filesystem::path dir = fuzz::Scratch() / "prefs";
    std::string_view text = fuzz::AsText(data, size);
    fuzz::Empty(dir);
    fuzz::WriteFile(dir / "prefs.json", text);
    std::string path = (dir / "prefs.json").string();

    eng::PrefStore first(path);
    if (!first.Save()) return 0;
    eng::PrefStore second(path);

    std::optional<eng::Json> json = eng::ParseJson(text);
    if (!json || !json->is_object()) return 0;
    for (auto it = json->begin(); it != json->end(); ++it) {
        const std::string& key = it.key();
        if (first.HasKey(key) != second.HasKey(key) || first.GetInt(key) != second.GetInt(key) ||
            first.GetFloat(key) != second.GetFloat(key) || first.GetString(key) != second.GetString(key))
            Fail(key);
    }
    return 0;
}
