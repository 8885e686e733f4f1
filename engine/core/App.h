#pragma once
// App: the running game. Owns the scene tree, time, clocks, log, random, registry, assets,
// routines, tweens and the pluggable systems (physics, input, render, net...). Everything the
// game documents call "static" lives here, so each test starts from a fresh App.
//
// One frame (RunFrame):
//   systems' BeginFrame (platform events, input) -> focus/pause hooks -> fixed steps (systems'
//   FixedStep then components' FixedUpdate, 0.02 s of game time each) -> Start/Update ->
//   routines -> tweens and delayed calls -> LateUpdate -> systems' Render -> end-of-frame
//   routines -> deferred destroys and scene loads.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/tween/Tweens.h"

namespace eng {

/// A frame-loop participant provided by a module (physics, input, renderer, network...).
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float dt) { (void)dt; }
    /// After LateUpdate: draw.
    virtual void Render() {}
    /// After deferred destroys and scene loads.
    virtual void EndFrame() {}
    /// The app's pause and focus changes, before the components hear of them.
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
};

/// A parsed template file (prefab).
struct Template {
    std::string path;
    Json json;
};
template <>
struct AssetLoader<Template> {
    static std::shared_ptr<Template> Load(App& app, const std::string& path);
};

struct AppOptions {
    std::string contentDir = "content";  ///< packaged data folder
    uint64_t seed = 12345;
    bool headless = true;
};

class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// The running App. Only one exists at a time.
    static App& Current();
    static App* TryCurrent();

    Log log;
    Time time;
    Clock clock;
    Random random;
    ComponentRegistry registry;
    AssetCache assets{*this};
    RoutineScheduler routines{time};
    Tweens tweens{*this};

    const AppOptions& options() const { return options_; }
    /// Absolute or relative path of a packaged content file ("scenes/index.json").
    std::string ContentPath(std::string_view relative) const;
    /// Whole packaged file, or nullopt when it cannot be read. The one place packaged content is
    /// read (so an app package reader can replace it).
    std::optional<std::string> ReadContent(std::string_view relative) const;

    // ---- objects ----
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// Build `tmpl` under `parent` (nullptr: a root); Awake/OnEnable run once all of it exists.
    SceneObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);
    SceneObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr);
    /// Build from a template node (same shape as a template file).
    SceneObject* InstantiateJson(const Json& node, Transform* parent, const std::string& where);
    /// Destroy at the end of this frame (children too).
    void Destroy(SceneObject* obj);
    void Destroy(Component* comp);
    void DontDestroyOnLoad(SceneObject& obj);
    const std::vector<Transform*>& roots() const { return roots_; }
    /// Object by "Root/Child" path among the roots (first match); nullptr when absent.
    SceneObject* Find(std::string_view path) const;

    template <class T>
    T* FindFirstObjectOfType(bool includeInactive = false) const {
        for (const CastItem& i : CastCache<T>())
            if (Usable(*i.component, includeInactive)) return static_cast<T*>(i.cast);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const CastItem& i : CastCache<T>())
            if (Usable(*i.component, includeInactive)) out.push_back(static_cast<T*>(i.cast));
        return out;
    }
    size_t ObjectCount() const { return objects_.size(); }
    /// Changes whenever a component is added or removed anywhere (for caches over components).
    uint64_t componentsVersion() const { return componentsVersion_; }

    // ---- scenes ----
    /// Replace the scene at the end of this frame (objects kept by DontDestroyOnLoad stay).
    void LoadScene(int index);
    /// Load at once (start-up and tests; never from inside a frame).
    bool LoadSceneNow(int index);
    /// Replace the scene with one given as parsed JSON ({"objects": [...]}) as if it were scene
    /// `index`; `where` names it in log lines. Never from inside a frame. The loader without files
    /// (tests, fuzzing); InstantiateJson is its template counterpart.
    bool LoadSceneJson(const Json& scene, int index, const std::string& where);
    int activeSceneIndex() const { return sceneIndex_; }
    int SceneCount() const;

    // ---- layers ----
    /// Layer index by name; -1 when unknown.
    int NameToLayer(std::string_view name) const;
    std::string LayerToName(int layer) const;
    /// Layer mask from names ("Buckle", "UI").
    uint32_t GetMask(std::initializer_list<std::string_view> names) const;

    // ---- frame ----
    /// Run one frame of `realDelta` seconds.
    void RunFrame(double realDelta);
    /// Queue focus or pause changes; delivered in this frame's hook phase.
    void SendFocus(bool focused);
    void SendPause(bool paused);
    bool InFrame() const { return inFrame_; }
    /// Ask the main loop to end after this frame.
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- systems and services ----
    template <class T>
    T& AddSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systemsByType_[std::type_index(typeid(T))] = system.get();
        systems_.push_back(std::move(system));
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        auto it = systemsByType_.find(std::type_index(typeid(T)));
        return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
    }
    /// Any object the App should own and expose by type (settings, prefs, sdk state...).
    template <class T>
    T& SetService(std::shared_ptr<T> service) {
        T& ref = *service;
        services_[std::type_index(typeid(T))] = std::move(service);
        return ref;
    }
    template <class T>
    T* GetService() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    /// The service of type T as a shared handle, for whatever must hold on to it; null when absent.
    template <class T>
    std::shared_ptr<T> SharedService() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    /// Forget the service of type T (tests: an App without some outside service).
    template <class T>
    void RemoveService() {
        services_.erase(std::type_index(typeid(T)));
    }
    /// Existing service, or a default-built one owned by the App.
    template <class T>
    T& Service() {
        if (T* s = GetService<T>()) return *s;
        return SetService(std::make_shared<T>());
    }

    // ---- state dump ----
    /// { "scene", "frame", "time", "objects": [ ... ] } with every described field.
    Json DumpState() const;
    Json DumpObject(const SceneObject& obj) const;

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    void Register(Component& c);
    void Unregister(Component& c);

    /// Whether `obj` or one of its parents is queued for destruction: such objects run no
    /// lifecycle step (Awake, OnEnable, Start, updates, hooks) before they go.
    bool Doomed(const SceneObject& obj) const {
        // Nothing queued (the usual frame): no walk up the tree. Inline: every update pass asks.
        return destroyQueue_.empty() ? obj.destroyRequested_ : InDoomedSubtree(obj);
    }
    bool Doomed(const Component& c) const { return c.destroyQueued_ || Doomed(*c.owner_); }
    bool InDoomedSubtree(const SceneObject& obj) const;
    static bool Usable(const Component& c, bool includeInactive) {
        return !c.destroyed_ && (includeInactive || c.owner_->activeInHierarchy());
    }
    // Live components that cast to T, in creation order, rebuilt only when components come or go
    // (the renderer asks for cameras, lights and meshes every frame).
    struct CastItem {
        Component* component;
        void* cast;  // the same object as a T*
    };
    template <class T>
    const std::vector<CastItem>& CastCache() const {
        auto& entry = castCache_[std::type_index(typeid(T))];
        if (entry.version != componentsVersion_ || !entry.built) {
            entry.items.clear();
            for (Component* c : live_)
                if (c)
                    if (T* t = dynamic_cast<T*>(c)) entry.items.push_back({c, t});
            entry.version = componentsVersion_;
            entry.built = true;
        }
        return entry.items;
    }
    struct CastCacheEntry {
        uint64_t version = 0;
        bool built = false;
        std::vector<CastItem> items;
    };
    mutable std::unordered_map<std::type_index, CastCacheEntry> castCache_;
    uint64_t componentsVersion_ = 0;
    void RunAwakeTree(SceneObject& root);
    void DestroyNow(SceneObject& obj);
    void FlushDestroys();
    void AddRoot(Transform& t);
    void RemoveRoot(Transform& t);
    // Authoring nodes (templates, scene objects). Every member is read type-checked: a bad one is
    // logged once and skipped, never thrown.
    SceneObject* BuildNode(const Json& node, Transform* parent, std::vector<SceneObject*> scopes,
                           std::vector<PendingRef>& pending, const std::string& where, int depth);
    void ReadObjectHeader(SceneObject& obj, const Json& node, const std::string& here);
    void AttachComponents(SceneObject& obj, const Json& node, LoadContext& ctx, const std::string& here);
    void ResolvePending(std::vector<PendingRef>& pending);
    void DeliverHooks();
    void LoadLayers();

    AppOptions options_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Transform*> roots_;
    std::vector<Component*> live_;  // creation order; nullptr where destroyed
    // Per pass (fixed update, update, late update): live_'s order, without the components whose
    // hook for that pass turned out to be the empty one; nullptr where dropped or destroyed.
    struct PassList {
        std::vector<Component*> items;
        size_t nulls = 0;
    };
    PassList passes_[3];
    void RunPass(int pass);
    template <void (Component::*hook)()>
    void RunPassOf(PassList& list, uint8_t bit);
    void CompactPass(PassList& list, int pass);
    std::vector<Component*> pendingStart_;
    // Weak: a queued target can be freed before the flush (its subtree went first, or a scene load).
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<std::pair<bool, bool>> hookQueue_;  // (isFocus, value)
    std::vector<std::string> layerNames_;
    std::vector<std::unique_ptr<System>> systems_;
    std::unordered_map<std::type_index, System*> systemsByType_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::optional<int> pendingScene_;
    int sceneIndex_ = -1;
    int awakeSuspended_ = 0;                  // >0 while a template is being built
    std::vector<std::string> templateStack_;  // template files being built, outermost first
    double fixedAccumulator_ = 0;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    size_t liveNulls_ = 0;
};

template <class T>
void FieldCodec<Asset<T>>::Read(const Json& j, Asset<T>& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) {
        ctx.Warn("expected an asset path");
        return;
    }
    std::string path = j.get<std::string>();
    App* app = detail::AppOf(ctx);
    if (!app || path.empty()) {
        v = Asset<T>(path, nullptr);
        return;
    }
    auto a = app->assets.Load<T>(path);
    if (!a) ctx.Warn("asset \"" + path + "\" could not be loaded");
    v = Asset<T>(path, std::move(a));
}

}  // namespace eng
