#pragma once
// A small preference store: ints, floats and strings by key, kept as JSON in one file.
// Loaded at construction; changes live in memory until Save(), as on a phone, so values set but
// not saved are lost if the app dies. A damaged file is copied to "<file>.corrupt" (".corrupt.2",
// ... when earlier copies exist) and replaced: by an empty store when it does not parse, by the
// readable entries when only some are of a type the store cannot hold. A file that exists but
// cannot be read is left untouched: the store starts empty and Save() refuses to write over it
// for the rest of the run. Main thread only.

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

class PrefStore {
public:
    /// Load from `filePath` (usually "<persistent>/prefs.json"); a missing file is an empty store.
    explicit PrefStore(std::string filePath);

    /// The value stored under `key`, or `fallback` when absent or stored as another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string fallback = {}) const;

    void SetInt(std::string_view key, int value);
    /// Non-finite values cannot be stored in JSON: they are refused with a warning.
    void SetFloat(std::string_view key, float value);
    /// Strings are UTF-8; invalid bytes are replaced by U+FFFD when saved.
    void SetString(std::string_view key, std::string value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Write every value to the file atomically. False (and an error line) when it cannot, or
    /// when the file could not be read at construction (it is never written over then).
    bool Save();

    const std::string& filePath() const { return path_; }

    using Value = std::variant<int, float, std::string>;
    /// Parse a store file's `text` into `values`; keys whose value the store cannot hold are
    /// listed in `skipped`. Empty, or why the whole text is unusable ("is not valid JSON (...)").
    /// Needs no file (fuzzing, tools).
    static std::string ReadValues(std::string_view text, std::map<std::string, Value, std::less<>>& values,
                                  std::vector<std::string>& skipped);

private:
    void Load();
    void Hold(const std::string& why);
    template <class T>
    const T* Find(std::string_view key) const;

    std::string path_;
    std::map<std::string, Value, std::less<>> values_;
    bool held_ = false;  // the file exists but could not be read: never written over
    bool heldSaveReported_ = false;
};

}  // namespace eng
