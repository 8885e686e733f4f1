#pragma once
// A small preference store: ints, floats and strings by key, kept as JSON in one file.
// Loaded at construction; changes live in memory until Save(), as on a phone, so values set but
// not saved are lost if the app dies. A damaged file is set aside as "<file>.corrupt" and the
// store starts empty. Main thread only.

#include <map>
#include <string>
#include <string_view>
#include <variant>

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

    /// Write every value to the file atomically. False (and an error line) when it cannot.
    bool Save();

    const std::string& filePath() const { return path_; }

private:
    using Value = std::variant<int, float, std::string>;
    void Load();
    template <class T>
    const T* Find(std::string_view key) const;

    std::string path_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace eng
