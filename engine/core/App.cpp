/*
 * Runs the engine's main object: it owns the scene objects, systems and services, drives each
 * frame and tears everything down in order. Components enter the live, per-pass and start lists on
 * registration; removal only blanks their slots, so loops in progress keep their indexes, and the
 * end of a frame closes the gaps. Destroy and scene requests made during a frame are queued and
 * carried out after its passes, because acting at once could free the code that asked. Within a
 * frame, fixed steps come first, then Start, Update, routines, tweens, LateUpdate and rendering.
 */
#include "engine/core/App.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <sstream>

#include "engine/core/Event.h"

namespace eng {

namespace {
App* g_current = nullptr;  // the one running App; set and cleared by its constructor/destructor
constexpr int kMaxFixedStepsPerFrame = 17;  // ~0.33 s of game time; more is dropped, not queued
}  // namespace

// The options go into the member first, since the parameter is empty after the move and LoadLayers
// finds the content directory through options_.
App::App(AppOptions options) : options_(std::move(options)) {
    random.Seed(options_.seed);
    assert(!g_current && "only one App may run at a time");
    g_current = this;
    registry.Add<Transform>("Transform");
    LoadLayers();
}

// The teardown itself sends neither OnDisable nor OnDestroy; those come from DestroyNow and
// FlushDestroys.
App::~App() {
    // Tear down in reverse: routines and tweens may refer to components.
    tweens.KillAll();
    for (auto& o : objects_)
        for (auto& c : o->components_) routines.StopAll(c.get());
    // All components are flagged before the first object is freed, so one that is still reachable
    // during the teardown already reads as destroyed.
    for (auto& o : objects_) {
        for (auto& c : o->components_) c->destroyed_ = true;
    }
    // These lists hold plain pointers into the objects, so they are emptied before objects_ frees
    // what they point to.
    roots_.clear();
    live_.clear();
    for (PassList& list : passes_) list.items.clear();
    objects_.clear();
    // Services (outside-service stand-ins, sdk state) may hold on to systems such as the network
    // client or the dispatcher: they go before the systems do.
    services_.clear();
    // Last added goes first; a system leaves the table before it dies, so one system tearing down
    // never reaches a destroyed one through GetSystem.
    while (!systems_.empty()) {
        System* s = systems_.back().get();
        // Matching by pointer removes the system under whichever types it was entered.
        std::erase_if(systemsByType_, [s](const auto& kv) { return kv.second == s; });
        systems_.pop_back();
    }
    if (g_current == this) g_current = nullptr;
}

// Needs a running App, and only the assert checks that; code that may run without one asks
// TryCurrent and tests for null.
App& App::Current() {
    assert(g_current && "no App is running");
    return *g_current;
}

App* App::TryCurrent() {
    return g_current;
}

std::string App::ContentPath(std::string_view relative) const {
    return options_.contentDir + "/" + std::string(relative);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives nullopt,
// while an empty file gives an empty string.
std::optional<std::string> App::ReadContent(std::string_view relative) const {
    std::ifstream in(ContentPath(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---------------------------------------------------------------- objects

SceneObject& App::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *obj;
    // Taken before the push, the size is the slot the object is about to get. DestroyNow uses this
    // index to remove the object without a search.
    o.storeIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    o.AddComponent<Transform>();
    if (parent) {
        parent->LinkChild(&o.transform(), -1);
        // A child made under an inactive parent has to start out inactive in the hierarchy as
        // well.
        o.SetActiveInHierarchy(parent->object().activeInHierarchy());
    } else {
        roots_.push_back(&o.transform());
    }
    return o;
}

void App::AddRoot(Transform& t) {
    roots_.push_back(&t);
}

void App::RemoveRoot(Transform& t) {
    auto it = std::find(roots_.begin(), roots_.end(), &t);
    // Erasing keeps the order of the other roots, which is the order Find and DumpState walk them
    // in.
    if (it != roots_.end()) roots_.erase(it);
}

// The component remembers its slot in each list, so Unregister can blank it without searching. It
// joins all three passes at first; RunPassOf drops it from those whose hook turns out to be empty.
void App::Register(Component& c) {
    ++componentsVersion_;
    c.liveIndex_ = live_.size();
    live_.push_back(&c);
    for (int p = 0; p < 3; ++p) {
        c.passIndex_[p] = passes_[p].items.size();
        passes_[p].items.push_back(&c);
    }
    pendingStart_.push_back(&c);
}

// Slots are set to null instead of erased, because a pass may be walking the list and other
// components have stored their indexes. RunFrame closes the gaps once enough have gathered.
void App::Unregister(Component& c) {
    ++componentsVersion_;
    if (c.liveIndex_ < live_.size() && live_[c.liveIndex_] == &c) {
        live_[c.liveIndex_] = nullptr;
        ++liveNulls_;
    }
    for (int p = 0; p < 3; ++p) {
        PassList& list = passes_[p];
        // The stored index can be out of date: a component dropped from a pass keeps its old
        // number, and after compaction that slot may belong to another. Only a slot that still
        // holds this component is blanked.
        if (c.passIndex_[p] < list.items.size() && list.items[c.passIndex_[p]] == &c) {
            list.items[c.passIndex_[p]] = nullptr;
            ++list.nulls;
        }
    }
    auto it = std::find(pendingStart_.begin(), pendingStart_.end(), &c);
    if (it != pendingStart_.end()) *it = nullptr;
}

// Only marks and queues the object; FlushDestroys does the work. The mark makes a second request
// for the same object do nothing.
void App::Destroy(SceneObject* obj) {
    if (!obj || !obj->IsAlive() || obj->destroyRequested_) return;
    obj->destroyRequested_ = true;
    destroyQueue_.emplace_back(obj);
}

// Only the object named in a Destroy call carries the mark at first, so its descendants learn of
// it by walking up through their parents.
bool App::InDoomedSubtree(const SceneObject& obj) const {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (t->object().destroyRequested_) return true;
    return false;
}

void App::Destroy(Component* comp) {
    if (!comp || !comp->IsAlive() || comp->destroyed_) return;
    // Each object gets its Transform on creation, and code here calls transform() without a check,
    // so it may only go together with the object.
    if (dynamic_cast<Transform*>(comp)) {
        LogError("Destroy: a Transform cannot be removed; destroy its object instead");
        return;
    }
    comp->destroyQueued_ = true;
    componentDestroyQueue_.emplace_back(comp);
}

void App::DontDestroyOnLoad(SceneObject& obj) {
    // The mark goes on the topmost object, so asking for a child covers the whole tree it belongs
    // to.
    SceneObject& root = obj.transform().root()->object();
    root.dontDestroyOnLoad_ = true;
}

// Splits off the first name for the roots and leaves the rest to Transform::Find:
// "/World/Door/Knob" looks for a root "World" and then "Door/Knob" below it. If that root lacks
// the rest, the next root of the same name is tried.
SceneObject* App::Find(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (Transform* r : roots_) {
        SceneObject& o = r->object();
        if (o.name != first || o.destroyRequested_) continue;
        if (Transform* t = r->Find(rest)) return &t->object();
    }
    return nullptr;
}

// Parents come before their children in the result; DestroyNow depends on this when it frees in
// reverse.
static void CollectSubtree(Transform& t, std::vector<SceneObject*>& out) {
    out.push_back(&t.object());
    for (Transform* c : t.children()) CollectSubtree(*c, out);
}

// Works in phases over the whole subtree: first OnDisable everywhere, then OnDestroy, then
// unlinking and freeing. A component can thus still find its neighbours in memory while its hooks
// run.
void App::DestroyNow(SceneObject& obj) {
    if (!obj.IsAlive()) return;
    std::vector<SceneObject*> subtree;
    CollectSubtree(obj.transform(), subtree);
    // The hooks may destroy objects of this same subtree, so it is held through Refs and each one
    // is tested again before use.
    std::vector<Ref<SceneObject>> refs(subtree.begin(), subtree.end());
    for (auto& r : refs) {
        SceneObject* o = r.get();
        if (!o) continue;
        o->destroyRequested_ = true;
        // Counts by index and reads the size anew each time, because a hook may add components and
        // move the vector's storage.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            routines.StopAll(c);
            if (c->enableSent_ && !c->destroyed_) {
                // Cleared before the call, so a nested destroy from inside the hook does not send
                // OnDisable twice.
                c->enableSent_ = false;
                c->OnDisable();
            }
        }
    }
    for (auto& r : refs) {
        SceneObject* o = r.get();
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyed_) continue;
            // Set before OnDestroy, so a nested DestroyNow skips this component.
            c->destroyed_ = true;
            // Stops routines a second time, since an OnDisable in the first phase may have started
            // new ones.
            routines.StopAll(c);
            // A component that was never awoken gets no OnDestroy, which keeps the two calls
            // paired.
            if (c->awoken_) c->OnDestroy();
            Unregister(*c);
            c->Detach();
        }
    }
    // Unlink the subtree root, then free everything bottom-up.
    Transform& t = obj.transform();
    // Only the top link is cut; the links inside the subtree disappear with its objects.
    if (t.parent())
        t.parent()->UnlinkChild(&t);
    else
        RemoveRoot(t);
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        SceneObject* o = it->get();
        if (!o) continue;
        for (auto& c : o->components_) routines.StopAll(c.get());
        o->Detach();
        size_t idx = o->storeIndex_;
        if (idx < objects_.size() && objects_[idx].get() == o) {
            // Fills the gap with the last object instead of shifting the rest: removing slot 1 of
            // 5 moves the object from slot 4 into slot 1. The moved object's index is corrected
            // before the pop, as the slot no longer exists afterwards if the removed object was
            // itself the last.
            std::swap(objects_[idx], objects_.back());
            objects_[idx]->storeIndex_ = idx;
            objects_.pop_back();
        }
    }
}

// Repeats until both queues are empty, because OnDisable and OnDestroy may request further
// destruction. In each round single components go before whole objects.
void App::FlushDestroys() {
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The batch is moved out first, so requests made by hooks land in a fresh queue and do not
        // disturb this loop.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c || c->destroyed_) continue;
            // The owner is fetched now because it is still needed after the component has been
            // detached.
            SceneObject& o = *c->owner_;
            routines.StopAll(c);
            if (c->enableSent_) {
                c->enableSent_ = false;
                c->OnDisable();
            }
            c->destroyed_ = true;
            if (c->awoken_) c->OnDestroy();
            routines.StopAll(c);
            Unregister(*c);
            c->Detach();
            auto& list = o.components_;
            // The position is searched for only after the hooks have run, since they may have
            // changed the owner's list.
            auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : objs)
            if (r) DestroyNow(*r);
    }
}

// Wakes an object before its children. Activation can destroy the object itself, so a Ref is
// checked before its children are read.
void App::RunAwakeTree(SceneObject& root) {
    if (!root.IsAlive() || Doomed(root)) return;
    Ref<SceneObject> keep(root);
    if (root.activeInHierarchy_) root.ActivateComponents();
    if (!keep) return;
    auto children = root.transform().children();
    // The children are copied into Refs, so hooks may add, move or destroy siblings during the
    // walk; a child added meanwhile is not visited by this loop.
    std::vector<Ref<SceneObject>> refs;
    for (Transform* c : children) refs.emplace_back(c->object());
    for (auto& r : refs)
        if (r) RunAwakeTree(*r);
}

// ---------------------------------------------------------------- scenes

// LoadSceneJson, which builds a scene's objects, lives with template building in
// Instantiate.cpp.

namespace {
/// The file of scene `index`, or nullopt with `why` saying what is wrong (a whole log line).
std::optional<std::string> SceneFile(const App& app, int index, std::string& why) {
    const std::string indexFile = "scenes/index.json";
    const std::string cannot = "Scene " + std::to_string(index) + " cannot be loaded: ";
    auto text = app.ReadContent(indexFile);
    if (!text) {
        why = cannot + "the scene index " + app.ContentPath(indexFile) + " is missing or cannot be read";
        return std::nullopt;
    }
    std::string error;
    auto j = ParseJson(*text, error);
    if (!j) {
        why = cannot + "the scene index " + indexFile + " is not valid JSON (" + error + ")";
        return std::nullopt;
    }
    if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array()) {
        why = cannot + "the scene index " + indexFile + " has no \"scenes\" list";
        return std::nullopt;
    }
    const Json& list = (*j)["scenes"];
    // Negative numbers are refused here, before the index is cast to an unsigned type below.
    if (index < 0 || index >= static_cast<int>(list.size())) {
        why = "Scene " + std::to_string(index) + " is not listed in " + indexFile;
        return std::nullopt;
    }
    if (!list[static_cast<size_t>(index)].is_string()) {
        why = cannot + "its entry in " + indexFile + " is not a file name";
        return std::nullopt;
    }
    return list[static_cast<size_t>(index)].get<std::string>();
}
}  // namespace

// A missing or malformed index counts as zero scenes without a log line; SceneFile is the one that
// explains what is wrong.
int App::SceneCount() const {
    auto text = ReadContent("scenes/index.json");
    if (!text) return 0;
    auto j = ParseJson(*text);
    if (!j || !j->contains("scenes") || !(*j)["scenes"].is_array()) return 0;
    return static_cast<int>((*j)["scenes"].size());
}

// Only notes the number, so the last request before the end of the frame wins. A bad index is
// reported when RunFrame passes it to LoadSceneNow.
void App::LoadScene(int index) {
    pendingScene_ = index;
}

bool App::LoadSceneNow(int index) {
    if (inFrame_) {
        // Tearing the scene down here would free the component or routine that called us.
        log.Error("LoadSceneNow called during a frame; the scene loads at the end of it (use LoadScene)");
        LoadScene(index);
        std::string why;
        // During a frame the result says only that the index names a file; whether that file loads
        // is not known yet. The reason is dropped here because the delayed load logs it.
        return SceneFile(*this, index, why).has_value();
    }
    std::string why;
    auto file = SceneFile(*this, index, why);
    if (!file) {
        log.Error(why);
        return false;
    }
    auto text = ReadContent(*file);
    // A file that is missing, is not JSON or is not an object at the top ends in the same message
    // below.
    auto j = text ? ParseJson(*text) : std::nullopt;
    if (!j || !j->is_object()) {
        log.Error("Scene file \"" + *file + "\" could not be read");
        return false;
    }
    return LoadSceneJson(*j, index, *file);
}

// ---------------------------------------------------------------- layers

void App::LoadLayers() {
    layerNames_ = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    // There are 32 slots because GetMask gives each layer one bit of a 32-bit mask. The built-in
    // names go in first, so they remain if the file is missing and can be replaced by it.
    layerNames_.resize(32);
    auto text = ReadContent("layers.json");
    if (!text) return;
    auto j = ParseJson(*text);
    if (!j || !j->contains("layers") || !(*j)["layers"].is_object()) {
        log.Warning("layers.json: expected { \"layers\": { \"8\": \"Name\", ... } }");
        return;
    }
    for (auto it = (*j)["layers"].begin(); it != (*j)["layers"].end(); ++it) {
        int idx = std::atoi(it.key().c_str());
        // Entries outside 0 to 31, or whose value is not a string, are passed over without a
        // warning.
        if (idx >= 0 && idx < 32 && it.value().is_string())
            layerNames_[static_cast<size_t>(idx)] = it.value();
    }
}

// If two layers share a name, the lower number wins. Unnamed slots are skipped, so an empty name
// gives -1 and not the first free layer.
int App::NameToLayer(std::string_view name) const {
    for (size_t i = 0; i < layerNames_.size(); ++i)
        if (!layerNames_[i].empty() && layerNames_[i] == name) return static_cast<int>(i);
    return -1;
}

// An empty result means either an unnamed layer or a number out of range.
std::string App::LayerToName(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layerNames_.size())) return "";
    return layerNames_[static_cast<size_t>(layer)];
}

// Sets one bit per known name and ignores unknown ones: with the built-in names, "Default" (0) and
// "UI" (5) give 1 + 32 = 33.
uint32_t App::GetMask(std::initializer_list<std::string_view> names) const {
    uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

// ---------------------------------------------------------------- frame

void App::SendFocus(bool focused) {
    // The first value tells DeliverHooks which hook to call, true for focus and false for pause.
    // One shared queue keeps mixed events in the order they were sent.
    hookQueue_.push_back({true, focused});
}
void App::SendPause(bool paused) {
    hookQueue_.push_back({false, paused});
}

void App::DeliverHooks() {
    // Moving the queue out makes an event sent from within a hook wait for the next frame instead
    // of extending this loop.
    auto queue = std::move(hookQueue_);
    hookQueue_.clear();
    for (auto [isFocus, value] : queue) {
        for (auto& s : systems_) {
            if (isFocus)
                s->OnApplicationFocus(value);
            else
                s->OnApplicationPause(value);
        }
        // The count is fixed for each event, so a component registered by a hook misses the
        // current event but can receive the next in the queue. Indexes stay usable if live_ grows.
        const size_t n = live_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = live_[i];
            if (!c || !c->awoken_ || !c->isActiveAndEnabled() || Doomed(*c)) continue;
            if (isFocus)
                c->OnApplicationFocus(value);
            else
                c->OnApplicationPause(value);
        }
    }
}

// What a pass creates waits for the next frame (n is fixed first); a component whose hook was the
// empty one leaves the pass's list. Its slot is read again after the call: a component destroyed
// in its own hook has already left the list.
//
// Everything a component is asked here lives in the component itself (its flags, the copy of its
// object's active state), so a pass over a thousand components walks a thousand objects, not two
// thousand. An object's own destroy request is only set with the destroy queue holding it, so the
// walk up the tree is needed only while the queue is not empty. One loop per pass: the hook is
// then the one virtual call, not a branch on the pass inside the loop.
template <void (Component::*hook)()>
void App::RunPassOf(PassList& list, uint8_t bit) {
    const size_t n = list.items.size();
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < n; ++i) {
        // Asks the processor to load the component four slots ahead, first its start and then 64
        // bytes further on. This affects speed only, not which hooks run.
        if (i + kAhead < n)
            if (const Component* next = list.items[i + kAhead]) {
                __builtin_prefetch(next);
                __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
            }
        Component* c = list.items[i];
        // Until Start has run, a component gets no pass hooks.
        if (!c || !c->started_ || !c->isActiveAndEnabled() || c->destroyQueued_) continue;
        assert(c->objectActive_ == c->owner_->activeInHierarchy_);
        if (!destroyQueue_.empty() && InDoomedSubtree(*c->owner_)) continue;
        (c->*hook)();
        // The slot is compared first because the hook may have removed c; its flags are read only
        // while the list still holds it.
        if (list.items[i] == c && (c->idlePasses_ & bit)) {
            list.items[i] = nullptr;
            ++list.nulls;
        }
    }
}

void App::RunPass(int pass) {
    // Pass 0 is fixed, 1 is update and 2 is late, giving the bits 1, 2 and 4. The same numbers
    // index passes_ and passIndex_, so they must change together.
    const uint8_t bit = static_cast<uint8_t>(1u << pass);
    if (pass == 0)
        RunPassOf<&Component::FixedUpdate>(passes_[0], bit);
    else if (pass == 1)
        RunPassOf<&Component::Update>(passes_[1], bit);
    else
        RunPassOf<&Component::LateUpdate>(passes_[2], bit);
}

void App::CompactPass(PassList& list, int pass) {
    // Compacts only when more than 64 slots are empty and they make up over a quarter of the list:
    // 100 gaps among 300 slots qualify, 100 among 500 do not. This spreads the cost of the walk
    // over many removals.
    if (list.nulls <= 64 || list.nulls * 4 <= list.items.size()) return;
    size_t w = 0;
    for (Component* c : list.items)
        if (c) {
            // The write position never overtakes the read position, so the list can be packed in
            // place with its order kept. The stored index must follow, or Unregister would miss
            // the component.
            c->passIndex_[pass] = w;
            list.items[w++] = c;
        }
    list.items.resize(w);
    list.nulls = 0;
}

void App::RunFrame(double realDelta) {
    inFrame_ = true;
    time.Advance(realDelta);
    clock.Step(realDelta);
    for (auto& s : systems_) s->BeginFrame();
    DeliverHooks();

    fixedAccumulator_ += time.deltaTime;
    int steps = 0;
    // Runs as many whole steps as the saved time covers and keeps the rest: 0.05 s at a step of
    // 0.02 gives two steps and leaves 0.01. The tiny addition absorbs rounding, and a step length
    // of zero would otherwise loop until the cap.
    while (fixedAccumulator_ + 1e-9 >= time.fixedDeltaTime && time.fixedDeltaTime > 0) {
        fixedAccumulator_ -= time.fixedDeltaTime;
        if (++steps > kMaxFixedStepsPerFrame) {
            // Drops the whole backlog, so one long frame does not slow down the ones after it.
            fixedAccumulator_ = 0;
            break;
        }
        for (auto& s : systems_) s->FixedStep(time.fixedDeltaTime);
        RunPass(0);
    }

    // Start for everything enabled since the last frame; what Start creates starts next frame.
    auto starting = std::move(pendingStart_);
    pendingStart_.clear();
    for (Component* c : starting) {
        // What is queued for destruction never starts: it goes at the end of this frame.
        if (!c || c->destroyed_ || c->started_ || Doomed(*c)) continue;
        if (c->awoken_ && c->isActiveAndEnabled()) {
            // A component started here already takes part in this frame's Update, but its first
            // FixedUpdate can come only next frame, as the fixed steps are over.
            c->started_ = true;
            c->Start();
        } else {
            // Not awake yet or disabled: it goes back on the list and is looked at again next
            // frame.
            pendingStart_.push_back(c);
        }
    }
    RunPass(1);
    routines.Tick();
    tweens.Update(time.deltaTime, time.unscaledDeltaTime);
    RunPass(2);
    for (auto& s : systems_) s->Render();
    routines.TickEndOfFrame();
    // Comes after the last hooks of the frame, so what was queued in any of them is freed now,
    // before a new scene is loaded.
    FlushDestroys();
    if (pendingScene_) {
        int idx = *pendingScene_;
        // Cleared before loading, so a LoadScene call made while the new scene is being built is
        // kept for the next frame.
        pendingScene_.reset();
        inFrame_ = false;  // every pass is over: loading now is safe
        LoadSceneNow(idx);
        // The frame still has its tidying and EndFrame calls ahead, so a load requested from there
        // is delayed again.
        inFrame_ = true;
    }
    // The same threshold as in CompactPass. It must wait until here, when no loop is using live_
    // by index.
    if (liveNulls_ > 64 && liveNulls_ * 4 > live_.size()) {
        size_t w = 0;
        for (Component* c : live_)
            if (c) {
                c->liveIndex_ = w;
                live_[w++] = c;
            }
        live_.resize(w);
        liveNulls_ = 0;
    }
    for (int p = 0; p < 3; ++p) CompactPass(passes_[p], p);
    for (auto& s : systems_) s->EndFrame();
    inFrame_ = false;
}

// ---------------------------------------------------------------- state dump

Json App::DumpObject(const SceneObject& obj) const {
    Json o = Json::object();
    o["name"] = obj.name;
    o["path"] = obj.Path();
    o["active"] = obj.activeSelf();
    o["activeInHierarchy"] = obj.activeInHierarchy();
    o["tag"] = obj.tag;
    o["layer"] = LayerToName(obj.layer);
    Json comps = Json::array();
    for (auto& c : obj.components_) {
        // A destroyed component may still sit in its object's list until the object is freed.
        if (c->destroyed_) continue;
        Json cj = Json::object();
        // A type missing from the registry is still listed, as "?" with no fields, so the dump
        // shows that something is there.
        const ComponentType* t = registry.FindFor(*c);
        cj["type"] = t ? t->name : std::string("?");
        cj["enabled"] = c->enabled_;
        cj["fields"] = t ? t->write(*c) : Json::object();
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    Json children = Json::array();
    // Children are nested in full inside their parent, in sibling order.
    for (Transform* t : obj.transform().children()) children.push_back(DumpObject(t->object()));
    o["children"] = std::move(children);
    return o;
}

// Starts from the roots, so inactive objects are included, as are those marked for destruction but
// not yet freed.
Json App::DumpState() const {
    Json j = Json::object();
    j["scene"] = sceneIndex_;
    j["frame"] = time.frameCount;
    j["time"] = time.time;
    Json objs = Json::array();
    for (Transform* r : roots_) objs.push_back(DumpObject(r->object()));
    j["objects"] = std::move(objs);
    return j;
}

}  // namespace eng
