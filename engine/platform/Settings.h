#pragma once
// Layered JSON settings. Layers, later ones winning, objects merged deeply:
//   1. the packaged file "settings.json" in the content folder,
//   2. a file given with --settings FILE,
//   3. the file named by the environment variable STRAPGO_SETTINGS,
//   4. --set dotted.key=value overrides (value parsed as JSON when it parses, else a string).
// A missing or malformed layer is logged and skipped; it never stops start-up (the game's command
// line refuses an unusable --settings file before it gets here). The packaged file names every
// setting: an override of a key it lacks is set with a warning, one whose value has another type
// than the packaged value is refused with a warning.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"

namespace eng {

class Paths;

/// The span a time setting may take, in seconds, both ends included.
struct SecondsRange {
    double min = 0;
    double max = 86400;  ///< one day: far beyond any wait the game has, far below any overflow
};

/// Network time limits ("network.connectTimeoutSeconds", "network.totalTimeoutSeconds"): below
/// half a second nothing but loopback answers in time; ten minutes covers a video on a slow link.
inline constexpr SecondsRange kNetworkTimeoutRange{0.5, 600};

struct SettingsSources {
    std::string settingsFile;            ///< --settings FILE; empty: none
    std::string environmentFile;         ///< value of STRAPGO_SETTINGS; empty: none
    std::vector<std::string> overrides;  ///< --set arguments ("a.b=value"), in command-line order
};

class Settings {
public:
    Settings() = default;
    /// All four layers: the packaged file read through `paths`, then `sources`.
    static Settings Load(const Paths& paths, const SettingsSources& sources);

    /// Merge one JSON object layer given as text; `from` names it in log lines. A missing text
    /// (nullopt), bad JSON (with the parser's line and column) or a non-object is logged as a
    /// warning and changes nothing. Needs no App (fuzzing, tools).
    bool MergeText(const std::optional<std::string>& text, std::string_view from);
    /// Merge the file at `path` as one layer.
    bool MergeFile(const std::string& path, std::string_view from);
    /// Merge an object deeply: objects combine key by key, anything else replaces.
    void Merge(const Json& layer);
    /// Apply "dotted.key=value"; false (and a warning) when it has no "=" or a bad key. With
    /// `known` (the packaged settings), a key it does not hold is set with a warning, and a value
    /// of another type than the known one is not set (a warning names the key): a string setting
    /// takes any number or bool as its text, a number setting a number, a bool setting a bool.
    bool ApplyOverride(std::string_view assignment, const Json* known = nullptr);

    /// The value at "a.b.c", or nullptr when any part is missing. Do not keep it across a Set.
    const Json* Get(std::string_view dottedKey) const;
    /// Strings as they are; numbers and bools as their JSON text ("--set app.version=2").
    std::string GetString(std::string_view dottedKey, std::string fallback = {}) const;
    /// Integers, or floats with an integral value, that fit an int.
    int GetInt(std::string_view dottedKey, int fallback = 0) const;
    /// Any number as it is; a time in seconds is read with GetSeconds instead.
    double GetDouble(std::string_view dottedKey, double fallback = 0.0) const;
    bool GetBool(std::string_view dottedKey, bool fallback = false) const;
    /// A span of time in seconds: every time setting is read here, so that no caller turns an
    /// absurd value (1e308, -1) into an overflow or a zero wait. A number outside `range` is
    /// clamped to the nearer end with a warning; a missing key gives `fallback` (clamped, silently);
    /// anything else gives `fallback` with a warning.
    double GetSeconds(std::string_view dottedKey, double fallback, SecondsRange range = {}) const;

    /// Replace the value at "a.b.c", creating objects on the way (a non-object in the way is
    /// replaced). False (and a warning) for an empty key or an empty part ("a..b").
    bool Set(std::string_view dottedKey, Json value);

    const Json& Root() const { return root_; }

private:
    static std::optional<std::vector<std::string>> SplitKey(std::string_view dottedKey);
    void WarnType(std::string_view dottedKey, const char* wanted) const;

    Json root_ = Json::object();
};

/// Deep merge of `layer` into `into` (both objects: key by key; otherwise `layer` replaces).
void DeepMerge(Json& into, const Json& layer);

}  // namespace eng
