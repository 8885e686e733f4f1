/*
 * Holds typed preferences in an in-memory map and writes them to one JSON file on request.
 * Construction runs Load, which reads the file, has ReadValues sort its entries into usable and
 * skipped, and then keeps the result, replaces a damaged file after copying it, or calls Hold. The
 * getters and setters touch just the map, so a change reaches the disk through Save. The flag
 * held_ links the two halves: Hold sets it while loading, and Save then refuses for the life of
 * the object.
 */
#include "engine/platform/PrefStore.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"

namespace eng {

PrefStore::PrefStore(std::string filePath) : path_(std::move(filePath)) {
    RemoveStaleTempFiles(path_);
    Load();
}

void PrefStore::Load() {
    std::error_code error;
    std::optional<std::string> text = ReadWholeFile(path_, error);
    if (!text) {
        if (error == std::errc::no_such_file_or_directory) return;  // first run
        // Not damaged, only out of reach (a folder, permissions, an I/O error): keep it as it is.
        std::error_code ec;
        // The overload taking an error_code does not throw, so a failed folder check falls through
        // to the general message with the original read error.
        std::string why = std::filesystem::is_directory(path_, ec)
                              ? "is a folder, not a file"
                              : "cannot be read (" + error.message() + ")";
        Hold(why);
        return;
    }
    std::vector<std::string> skipped;
    std::string problem = ReadValues(*text, values_, skipped);
    if (problem.empty() && skipped.empty()) return;
    // The copy must exist before Save below runs, because Save overwrites the one file that holds
    // the original bytes.
    std::optional<std::string> copy = KeepDamagedCopy(path_, *text);
    if (!copy) {
        Hold("is damaged and no copy of it could be kept");  // the readable entries stay in memory
        return;
    }
    // A non-empty problem means ReadValues returned before storing anything, so the map is empty
    // here. Otherwise just the skipped keys are missing.
    if (!problem.empty()) {
        LogWarning("Prefs: " + path_ + " " + problem + "; kept as " + *copy + ", starting empty");
    } else {
        std::string keys;
        for (const std::string& key : skipped)
            keys += (keys.empty() ? "\"" : ", \"") + LogSafe(key, 64) + "\"";
        LogWarning("Prefs: ignoring " + keys + " in " + path_ + " (not an int, float or string); kept as " +
                   *copy + ", the other entries are used");
    }
    Save();  // the copy holds the old content: replace the damaged file now, once
}

void PrefStore::Hold(const std::string& why) {
    held_ = true;
    LogError("Prefs: " + path_ + " " + why +
             ". It is left as it is: preferences live in memory this run, nothing is saved over it, "
             "and the next launch reads it again");
}

// The returned text starts with "is" because Load places it straight after the path in its log
// line.
std::string PrefStore::ReadValues(std::string_view text, std::map<std::string, Value, std::less<>>& values,
                                  std::vector<std::string>& skipped) {
    std::string error;
    std::optional<Json> json = ParseJson(text, error);
    if (!json) return "is not valid JSON (" + error + ")";
    if (!json->is_object()) return "is not a JSON object";
    for (const auto& [key, value] : json->items()) {
        // An unsigned value is compared as uint64_t first, since one above the int64_t range would
        // turn negative if read as signed. 3000000000 exceeds 2147483647, so it ends up in skipped
        // and is not turned into a float.
        if (value.is_number_integer()) {
            // Covers signed and unsigned JSON integers; only the int range is storable.
            bool fits = value.is_number_unsigned()
                            ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                            : value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                  value.get<int64_t>() <= std::numeric_limits<int>::max();
            if (fits) {
                values[key] = static_cast<int>(value.get<int64_t>());
                continue;
            }
        } else if (value.is_number_float()) {
            double d = value.get<double>();
            // The range is checked before the cast, which is undefined for a double no float can
            // hold. 1e39 is finite as a double but too large, so its key is skipped.
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) {
                values[key] = static_cast<float>(d);
                continue;
            }
        } else if (value.is_string()) {
            values[key] = value.get<std::string>();
            continue;
        }
        // Reached by bools, nulls, arrays and nested objects, and by numbers that failed the range
        // checks above.
        skipped.push_back(key);
    }
    return {};
}

// Gives nullptr both for an absent key and for a value of another type; ints and floats are not
// converted, so GetFloat on a key set with SetInt returns the fallback. The pointer goes into the
// map and must not outlive a change to that entry.
template <class T>
const T* PrefStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

int PrefStore::GetInt(std::string_view key, int fallback) const {
    const int* v = Find<int>(key);
    return v ? *v : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
    const float* v = Find<float>(key);
    return v ? *v : fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string fallback) const {
    const std::string* v = Find<std::string>(key);
    return v ? *v : fallback;
}

// Replaces the type along with the value: a key that held a string holds an int afterwards.
void PrefStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
}

void PrefStore::SetFloat(std::string_view key, float value) {
    // Returning here leaves the earlier value of the key, if there is one, in place.
    if (!std::isfinite(value)) {
        LogWarning("Prefs: refused a non-finite float for \"" + LogSafe(key) + "\"");
        return;
    }
    values_.insert_or_assign(std::string(key), value);
}

void PrefStore::SetString(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

bool PrefStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void PrefStore::DeleteAll() {
    values_.clear();
}

bool PrefStore::Save() {
    if (held_) {
        if (!heldSaveReported_) LogWarning("Prefs: not saved over " + path_ + ", which could not be read");
        heldSaveReported_ = true;
        return false;
    }
    // The document is rebuilt from the map alone, so deleted or skipped keys disappear from the
    // file.
    Json json = Json::object();
    for (const auto& [key, value] : values_) {
        // A named reference, not the binding itself, goes into the lambda: clang before 16
        // rejects capturing structured bindings.
        Json& slot = json[key];
        std::visit(
            [&slot](const auto& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>)
                    slot = static_cast<double>(v);  // a float written as a double reads back exactly
                else
                    slot = v;
            },
            value);
    }
    // Replace invalid UTF-8 rather than throw: a stray byte must not cost the whole save.
    std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // A bare file name such as "prefs.json" has an empty parent path, and then there is no folder
    // to create.
    std::string folder = std::filesystem::path(path_).parent_path().string();
    if (!folder.empty() && !EnsureDirectory(folder)) return false;
    return WriteFileAtomic(path_, text);
}

}  // namespace eng
