#include "engine/platform/PrefStore.h"

#include <cmath>
#include <cstdio>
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
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;  // first run

    std::optional<std::string> text = ReadWholeFile(path_);
    std::optional<Json> json = text ? ParseJson(*text) : std::nullopt;
    if (!json || !json->is_object()) {
        std::string aside = path_ + ".corrupt";
        std::string why = !text ? "unreadable" : (!json ? "not valid JSON" : "not a JSON object");
        if (std::rename(path_.c_str(), aside.c_str()) == 0)
            LogWarning("Prefs: " + path_ + " is " + why + "; moved to " + aside + ", starting empty");
        else
            LogWarning("Prefs: " + path_ + " is " + why + " and could not be moved aside; starting empty");
        return;
    }

    for (const auto& [key, value] : json->items()) {
        if (value.is_number_integer()) {
            // Covers signed and unsigned JSON integers; only the int range is storable.
            bool fits = value.is_number_unsigned()
                            ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                            : value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                  value.get<int64_t>() <= std::numeric_limits<int>::max();
            if (fits) {
                values_[key] = static_cast<int>(value.get<int64_t>());
                continue;
            }
        } else if (value.is_number_float()) {
            double d = value.get<double>();
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) {
                values_[key] = static_cast<float>(d);
                continue;
            }
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
            continue;
        }
        LogWarning("Prefs: ignoring \"" + LogSafe(key) + "\" in " + path_ + " (not an int, float or string)");
    }
}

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

void PrefStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
}

void PrefStore::SetFloat(std::string_view key, float value) {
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
    std::string folder = std::filesystem::path(path_).parent_path().string();
    if (!folder.empty() && !EnsureDirectory(folder)) return false;
    return WriteFileAtomic(path_, text);
}

}  // namespace eng
