// The settings layers: the input merged as a settings file over the packaged one and applied as
// one --set argument, then every value in the result read back through each typed getter.

#include <optional>
#include <string>

#include "engine/core/Json.h"
#include "engine/platform/Files.h"
#include "engine/platform/Settings.h"
#include "fuzz/FuzzKit.h"

namespace {

/// Read `node` and everything under it at its dotted key as each type the game asks for.
void ReadAll(const eng::Settings& s, const eng::Json& node, const std::string& key, int depth) {
    if (!key.empty()) {
        (void)s.Get(key);
        (void)s.GetString(key);
        (void)s.GetInt(key, -1);
        (void)s.GetDouble(key, -1.0);
        (void)s.GetBool(key);
    }
    if (!node.is_object() || depth > 16) return;
    for (auto it = node.begin(); it != node.end(); ++it)
        ReadAll(s, it.value(), key.empty() ? it.key() : key + "." + it.key(), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Harness state, made once per fuzzing process: warnings go to this App's quiet log, and the
    // packaged layer is parsed once.
    static const auto app = fuzz::QuietApp(fuzz::SourceDir() + "/content");
    static const std::optional<eng::Json> packaged = [] {
        auto text = eng::ReadWholeFile(fuzz::SourceDir() + "/content/settings.json");
        return text ? eng::ParseJson(*text) : std::nullopt;
    }();
    std::string text(fuzz::AsText(data, size));

    eng::Settings s;
    if (packaged) s.Merge(*packaged);
    s.MergeText(text, "fuzz input");
    s.ApplyOverride(text);
    ReadAll(s, s.Root(), "", 0);
    return 0;
}
