#pragma once
// Assets loaded by path from the packaged content folder, cached per type and path.
// Asset<T> is a field type: authoring data gives a path; the loader for T turns it into a shared
// T. A module defines the loader for its types by specialising AssetLoader<T>:
//   template <> struct eng::AssetLoader<Texture> {
//       static std::shared_ptr<Texture> Load(App& app, const std::string& path); };
// Types with a Describe (data assets) load as JSON from "resources/<path>.json" by default.

#include <any>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Fields.h"

namespace eng {

class App;

template <class T>
struct AssetLoader;

/// Data assets: "Tavo/RemoteData" reads content/resources/Tavo/RemoteData.json.
std::shared_ptr<Json> LoadDataAssetJson(App& app, const std::string& path);

template <class T>
requires Describable<T>
struct AssetLoader<T> {
    static std::shared_ptr<T> Load(App& app, const std::string& path) {
        auto j = LoadDataAssetJson(app, path);
        if (!j) return nullptr;
        auto obj = std::make_shared<T>();
        LoadContext ctx;
        ctx.app = &app;
        ctx.where = path;
        ReadFields(*j, *obj, ctx);
        return obj;
    }
};

class AssetCache {
public:
    explicit AssetCache(App& app) : app_(app) {}
    /// Load (once) and return the asset at `path`; nullptr (logged by the loader) when it fails.
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        auto key = std::make_pair(std::type_index(typeid(T)), path);
        auto it = cache_.find(key);
        if (it != cache_.end()) return std::any_cast<std::shared_ptr<T>>(it->second);
        std::shared_ptr<T> a = AssetLoader<T>::Load(app_, path);
        if (a) cache_[key] = a;
        return a;
    }
    /// Load fresh, bypassing and refreshing the cache.
    template <class T>
    std::shared_ptr<T> Reload(const std::string& path) {
        cache_.erase(std::make_pair(std::type_index(typeid(T)), path));
        return Load<T>(path);
    }
    void Clear() { cache_.clear(); }

private:
    App& app_;
    std::map<std::pair<std::type_index, std::string>, std::any> cache_;
};

/// A field holding an asset by path.
template <class T>
class Asset {
public:
    Asset() = default;
    Asset(std::string path, std::shared_ptr<T> value) : path_(std::move(path)), value_(std::move(value)) {}
    T* get() const { return value_.get(); }
    T* operator->() const { return value_.get(); }
    explicit operator bool() const { return value_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::shared_ptr<T>& shared() const { return value_; }

private:
    std::string path_;
    std::shared_ptr<T> value_;
};

namespace detail {
App* AppOf(LoadContext& ctx);
}

template <class T>
struct FieldCodec<Asset<T>> {
    static void Read(const Json& j, Asset<T>& v, LoadContext& ctx);
    static Json Write(const Asset<T>& v) {
        if (v.path().empty()) return nullptr;
        return v.path();
    }
};

}  // namespace eng
