/*
 * Builds one JSON tree in root_ from text layers and dotted-key assignments, then answers typed
 * reads from it. File layers go through MergeText, which checks them before DeepMerge folds them
 * in; overrides go through ApplyOverride, which ends in Set. The typed getters share Get to walk
 * the tree, and each falls back to the caller's default when the key is missing or the value does
 * not fit. Later merges and sets win, so the order of calls decides the result.
 */
#include "engine/platform/Settings.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/Paths.h"

namespace eng {

// Keys that the layer does not mention survive: {"a":{"x":1}} merged with {"a":{"y":2}} gives
// {"a":{"x":1,"y":2}}. Lists are not combined, and a null in the layer overwrites the old value
// rather than removing the key.
void DeepMerge(Json& into, const Json& layer) {
    if (!into.is_object() || !layer.is_object()) {
        into = layer;
        return;
    }
    for (const auto& [key, value] : layer.items()) {
        auto it = into.find(key);
        // Recursion needs an object on both sides; a new key or a mismatch of kinds takes the
        // layer's value whole.
        if (it != into.end() && it->is_object() && value.is_object())
            DeepMerge(*it, value);
        else
            into[key] = value;
    }
}

Settings Settings::Load(const Paths& paths, const SettingsSources& sources) {
    Settings s;
    // The result also decides whether overrides are checked. The copy in `known` must be taken
    // before the next layers merge, or keys that only those files add would pass as packaged ones.
    const bool packaged = s.MergeText(paths.ReadPackaged("settings.json"),
                                      "packaged settings " + paths.PackagedPath("settings.json"));
    // Without the packaged file there is nothing to check a key against; it was warned about.
    const Json known = packaged ? s.root_ : Json();
    if (!sources.settingsFile.empty()) s.MergeFile(sources.settingsFile, "--settings file");
    if (!sources.environmentFile.empty()) s.MergeFile(sources.environmentFile, "STRAPGO_SETTINGS file");
    // Applied in order, so the last of two assignments to the same key wins.
    for (const std::string& assignment : sources.overrides)
        s.ApplyOverride(assignment, packaged ? &known : nullptr);
    return s;
}

bool Settings::MergeText(const std::optional<std::string>& text, std::string_view from) {
    if (!text) {
        LogWarning("Settings: cannot read " + std::string(from) + "; skipped");
        return false;
    }
    std::string error;
    std::optional<Json> json = ParseJson(*text, error);
    if (!json) {
        LogWarning("Settings: " + std::string(from) + " is not valid JSON (" + error + "); skipped");
        return false;
    }
    // Merge drops a non-object without a word, so the warning has to come from here.
    if (!json->is_object()) {
        LogWarning("Settings: " + std::string(from) + " is not a JSON object; skipped");
        return false;
    }
    Merge(*json);
    return true;
}

bool Settings::MergeFile(const std::string& path, std::string_view from) {
    return MergeText(ReadWholeFile(path), std::string(from) + " " + path);
}

void Settings::Merge(const Json& layer) {
    // The guard keeps root_ an object: DeepMerge alone would let a list or number replace the
    // whole tree.
    if (layer.is_object()) DeepMerge(root_, layer);
}

namespace {

// What a setting of the packaged value's type takes, or nullptr when `value` fits it.
const char* TypeWanted(const Json& packaged, const Json& value) {
    // Null counts as primitive in the JSON library, hence the separate test for it.
    if (packaged.is_string()) return value.is_primitive() && !value.is_null() ? nullptr : "a string";
    if (packaged.is_number()) return value.is_number() ? nullptr : "a number";
    if (packaged.is_boolean()) return value.is_boolean() ? nullptr : "true or false";
    if (packaged.is_object()) return value.is_object() ? nullptr : "a JSON object";
    if (packaged.is_array()) return value.is_array() ? nullptr : "a JSON list";
    // A packaged null says nothing about the type, so any value fits.
    return nullptr;
}

}  // namespace

bool Settings::ApplyOverride(std::string_view assignment, const Json* known) {
    // Only the first "=" splits, so "a.b=x=y" sets a.b to "x=y".
    size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) {
        LogWarning("Settings: --set \"" + LogSafe(assignment) + "\" has no \"=\"; ignored");
        return false;
    }
    std::string_view key = assignment.substr(0, eq);
    std::string_view text = assignment.substr(eq + 1);
    std::optional<Json> parsed = ParseJson(text);
    // "8" becomes a number and "true" a bool, while a bare word such as "fast" does not parse and
    // is kept as a string.
    Json value = parsed ? std::move(*parsed) : Json(std::string(text));
    // A malformed key skips the check and is refused with a warning by Set below.
    if (auto parts = SplitKey(key); known && parts) {
        const Json* packaged = known;
        for (const std::string& part : *parts) {
            auto it = packaged->is_object() ? packaged->find(part) : packaged->end();
            packaged = packaged->is_object() && it != packaged->end() ? &*it : nullptr;
            if (!packaged) break;
        }
        if (!packaged) {
            LogWarning("Settings: --set " + LogSafe(key) + ": no such setting in settings.json; set anyway");
        } else if (const char* wanted = TypeWanted(*packaged, value)) {
            LogWarning("Settings: --set " + LogSafe(key) + " takes " + wanted + ", not " + LogSafe(text) +
                       "; ignored");
            return false;
        }
    }
    return Set(key, std::move(value));
}

// "a.b" gives "a" and "b". An empty key, "a..b" and "a." each produce an empty part and so
// nullopt, which means a successful result holds at least one part.
std::optional<std::vector<std::string>> Settings::SplitKey(std::string_view dottedKey) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = dottedKey.find('.', start);
        std::string_view part = dottedKey.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty()) return std::nullopt;
        parts.emplace_back(part);
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Returns a pointer into root_ itself, not a copy.
const Json* Settings::Get(std::string_view dottedKey) const {
    auto parts = SplitKey(dottedKey);
    if (!parts) return nullptr;
    const Json* node = &root_;
    for (const std::string& part : *parts) {
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

bool Settings::Set(std::string_view dottedKey, Json value) {
    auto parts = SplitKey(dottedKey);
    if (!parts) {
        LogWarning("Settings: bad key \"" + LogSafe(dottedKey) + "\"; not set");
        return false;
    }
    Json* node = &root_;
    for (const std::string& part : *parts) {
        // Also covers keys created by the previous round, which start as null. Setting a.b to 1
        // over {"a":5} gives {"a":{"b":1}}, and the 5 is lost.
        if (!node->is_object()) *node = Json::object();
        node = &(*node)[part];
    }
    *node = std::move(value);
    return true;
}

void Settings::WarnType(std::string_view dottedKey, const char* wanted) const {
    LogWarning("Settings: \"" + LogSafe(dottedKey) + "\" is not " + wanted + "; using the default");
}

std::string Settings::GetString(std::string_view dottedKey, std::string fallback) const {
    const Json* v = Get(dottedKey);
    if (!v) return fallback;
    if (v->is_string()) return v->get<std::string>();
    // The number 2 reads as "2" and true as "true"; null, lists and objects get the warning and
    // the fallback.
    if (v->is_number() || v->is_boolean()) return v->dump();
    WarnType(dottedKey, "a string");
    return fallback;
}

namespace {
// An int from a JSON integer in range, or from a float with an integral value in range.
int IntFrom(const Json& v, bool& ok) {
    ok = false;
    // Unsigned must be tested first, because is_number_integer is true for it as well. Read as
    // int64_t, 18446744073709551615 would wrap to -1 and pass the range check.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return 0;
        ok = true;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return 0;
        ok = true;
        return static_cast<int>(i);
    }
    if (!v.is_number_float()) return 0;
    double d = v.get<double>();
    // The range is checked before the cast, since converting an out-of-range double to int is
    // undefined. 3.0 passes as 3, while 2.5 differs from its floor and is refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return 0;
    ok = true;
    return static_cast<int>(d);
}
}  // namespace

int Settings::GetInt(std::string_view dottedKey, int fallback) const {
    const Json* v = Get(dottedKey);
    if (!v) return fallback;
    bool ok = false;
    // The returned 0 is ambiguous on its own; only ok tells a stored 0 from a refusal.
    int value = IntFrom(*v, ok);
    if (ok) return value;
    WarnType(dottedKey, "an int");
    return fallback;
}

double Settings::GetDouble(std::string_view dottedKey, double fallback) const {
    const Json* v = Get(dottedKey);
    if (!v) return fallback;
    if (v->is_number()) return v->get<double>();
    WarnType(dottedKey, "a number");
    return fallback;
}

double Settings::GetSeconds(std::string_view dottedKey, double fallback, SecondsRange range) const {
    // std::clamp is undefined when min exceeds max.
    assert(range.min <= range.max);
    auto within = [&range](double v) { return std::clamp(v, range.min, range.max); };
    const Json* v = Get(dottedKey);
    if (!v) return within(fallback);
    if (!v->is_number()) {
        WarnType(dottedKey, "a number of seconds");
        return within(fallback);
    }
    double seconds = v->get<double>();
    // NaN compares false with both ends, so clamp would hand it back unchanged; the fallback
    // replaces it. With a range of 0.5 to 600, -1 becomes 0.5 and 1e308 becomes 600.
    double fixed = std::isnan(seconds) ? within(fallback) : within(seconds);
    // An in-range value returns here without a log line. NaN equals nothing, so it goes on to the
    // warning.
    if (fixed == seconds) return seconds;
    char line[200];
    // The text opens with the quote that closes the key in the log line. The key is joined on
    // afterwards, so its length cannot use up the fixed buffer.
    std::snprintf(line, sizeof line, "\" is %g s, outside %g..%g s; using %g s", seconds, range.min,
                  range.max, fixed);
    LogWarning("Settings: \"" + LogSafe(dottedKey) + line);
    return fixed;
}

bool Settings::GetBool(std::string_view dottedKey, bool fallback) const {
    const Json* v = Get(dottedKey);
    if (!v) return fallback;
    // Only JSON true and false count: 0, 1 and the string "true" warn and give the fallback.
    if (v->is_boolean()) return v->get<bool>();
    WarnType(dottedKey, "a bool");
    return fallback;
}

}  // namespace eng
