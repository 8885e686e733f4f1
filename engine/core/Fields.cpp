/*
 * Turns authoring JSON into field values and back, and runs the events bound there. A plain value
 * is checked and stored at once; one of the wrong shape leaves the field as it was and goes
 * through Warn. References can't be resolved while their objects are still being built, so
 * QueueRef parks a callback in ctx.pending that fills the field later. Event calls take the same
 * path, then find their method through the component registry. A field with a parked callback must
 * not move until that callback has run.
 */
#include "engine/core/Fields.h"

#include "engine/core/App.h"
#include "engine/core/Event.h"

namespace eng {

void LoadContext::Warn(const std::string& what) const {
    // With problems set the text is collected and nothing is logged, which is how a strict read
    // learns that it must reject the record. A where of ".level" gives ".level: expected a
    // number"; an empty one gives "?".
    if (problems) {
        problems->push_back((where.empty() ? std::string("?") : where) + ": " + what);
        return;
    }
    std::string line = "Authoring data: " + (where.empty() ? std::string("?") : where) + ": " + what;
    if (app)
        app->log.Warning(line);
    else
        LogWarning(line);
}

namespace detail {

// out needs room for maxCount floats. Every element is checked before the first is written, so [1,
// "a"] fails with out untouched and got at 0.
bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, size_t& got) {
    got = 0;
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
    }
    for (size_t i = 0; i < j.size(); ++i) out[i] = j[i].get<float>();
    got = j.size();
    return true;
}

std::string PathOf(const SceneObject* obj) {
    return obj ? obj->Path() : std::string();
}

App* AppOf(LoadContext& ctx) {
    return ctx.app ? ctx.app : App::TryCurrent();
}

void QueueRef(const Json& j, LoadContext& ctx, const std::string& componentType,
              std::function<void(SceneObject*, Component*)> assign) {
    std::string path;
    if (j.is_string())
        path = j.get<std::string>();
    else if (j.is_object() && j.contains("ref") && j["ref"].is_string())
        path = j["ref"].get<std::string>();
    else {
        ctx.Warn("expected a reference { \"ref\": \"path\" }");
        return;
    }
    // A plain record is read without a pending list, so a reference inside it is refused and its
    // field keeps the old value.
    if (!ctx.pending) {
        ctx.Warn("references are only allowed in templates and scenes");
        return;
    }
    std::string where = ctx.where;
    App* app = AppOf(ctx);
    // The scopes are copied into the entry because the context may have changed, or be gone, by
    // the time the path is resolved.
    ctx.pending->push_back(
        {path, componentType, ctx.scopes,
         [assign = std::move(assign), componentType, path, where, app](SceneObject* obj, Component* c) {
             assign(obj, c);
             (void)componentType;
             (void)path;
             (void)where;
             (void)app;
         }});
}

Json WriteRef(const SceneObject* obj, const Component* comp) {
    Json j = Json::object();
    j["ref"] = PathOf(obj);
    if (comp && !comp->TypeName().empty()) j["component"] = comp->TypeName();
    return j;
}

const SceneObject* OwnerOf(const Component* c) {
    return c ? &c->object() : nullptr;
}

// An empty type accepts any type name, so the first living component that passes fits wins. A
// given type must equal the registered name exactly; a base type's name doesn't match.
Component* FindComponentOf(SceneObject* obj, const std::string& type,
                           const std::function<bool(Component*)>& fits) {
    if (!obj) return nullptr;
    for (auto& c : obj->components()) {
        if (!c->IsAlive()) continue;
        if (!type.empty() && c->TypeName() != type) continue;
        if (fits(c.get())) return c.get();
    }
    LogWarning("Authoring data: \"" + obj->Path() + "\" has no component " +
               (type.empty() ? std::string("of the asked type") : type));
    return nullptr;
}

}  // namespace detail

void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, LoadContext& ctx) {
    float f[2];
    size_t n;
    if (detail::ReadFloats(j, f, 2, 2, n))
        v = {f[0], f[1]};
    else
        ctx.Warn("expected [x, y]");
}

void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, LoadContext& ctx) {
    float f[3];
    size_t n;
    if (detail::ReadFloats(j, f, 3, 3, n))
        v = {f[0], f[1], f[2]};
    else
        ctx.Warn("expected [x, y, z]");
}

void FieldCodec<Vec4>::Read(const Json& j, Vec4& v, LoadContext& ctx) {
    float f[4];
    size_t n;
    if (detail::ReadFloats(j, f, 4, 4, n))
        v = {f[0], f[1], f[2], f[3]};
    else
        ctx.Warn("expected [x, y, z, w]");
}

void FieldCodec<Quat>::Read(const Json& j, Quat& v, LoadContext& ctx) {
    float f[4];
    size_t n;
    if (!detail::ReadFloats(j, f, 3, 4, n)) {
        ctx.Warn("expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
        return;
    }
    // The element count picks the meaning: [0, 90, 0] is Euler degrees, while [0, 0, 0, 2] is a
    // quaternion and is scaled to unit length.
    v = n == 3 ? Quat::Euler(f[0], f[1], f[2]) : Quat{f[0], f[1], f[2], f[3]}.Normalized();
}

Json FieldCodec<Quat>::Write(Quat v) {
    Vec3 e = v.EulerAngles();
    // Keeps three decimals, which hides float noise from the conversion: 12.34567 is written as
    // 12.346.
    auto round = [](float a) { return std::round(a * 1000.0f) / 1000.0f; };
    return Json::array({round(e.x), round(e.y), round(e.z)});
}

void FieldCodec<Color>::Read(const Json& j, Color& v, LoadContext& ctx) {
    if (j.is_string()) {
        if (!Color::FromHex(j.get<std::string>().c_str(), v))
            ctx.Warn("expected \"#RRGGBB\" or \"#RRGGBBAA\"");
        return;
    }
    float f[4];
    size_t n;
    if (!detail::ReadFloats(j, f, 3, 4, n)) {
        ctx.Warn("expected [r, g, b, a]");
        return;
    }
    // Alpha is optional, so [1, 0.5, 0] reads as fully opaque.
    v = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
}

void FieldCodec<Ref<SceneObject>>::Read(const Json& j, Ref<SceneObject>& v, LoadContext& ctx) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    // The callback captures the field by reference, so the object holding it must stay alive at
    // the same address until the reference is resolved.
    detail::QueueRef(j, ctx, "", [&v](SceneObject* obj, Component*) { v = Ref<SceneObject>(obj); });
}

Json FieldCodec<Ref<SceneObject>>::Write(const Ref<SceneObject>& v) {
    return v ? detail::WriteRef(v.get(), nullptr) : Json(nullptr);
}

// ---- Event ----

int Event::AddListener(std::function<void()> fn) {
    // Ids count up from 1 and aren't reused after a removal, so an old id can't remove a newer
    // listener.
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void Event::RemoveListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first == id) {
            // Erasing invalidates the iterator, so the loop must end here. An unknown id changes
            // nothing.
            listeners_.erase(it);
            return;
        }
}

void Event::Invoke() {
    // Copies: a call may add or remove listeners, or destroy the event's owner.
    auto calls = persistent;
    // Because of the copy, a listener removed during this pass still runs in it, and one added
    // waits for the next Invoke.
    auto listeners = listeners_;
    // The target is looked up just before its call, so one destroyed by an earlier call is
    // skipped.
    for (auto& pc : calls)
        if (Component* t = pc.target.get(); t && pc.call) pc.call(static_cast<void*>(t));
    for (auto& [id, fn] : listeners)
        if (fn) fn();
}

void FieldCodec<Event>::Read(const Json& j, Event& v, LoadContext& ctx) {
    if (!j.is_array()) {
        ctx.Warn("expected a list of { \"target\": {...}, \"method\": \"Name\" }");
        return;
    }
    v.persistent.clear();
    // Sized once, before the loop, because each queued callback keeps a pointer to its slot;
    // growing the list later would leave those pointers dangling.
    v.persistent.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        // A malformed entry keeps its blank slot, which Invoke passes over since it has no target.
        if (!e.is_object() || !e.contains("target") || !e.contains("method") || !e["method"].is_string()) {
            ctx.Warn("event call needs \"target\" and \"method\"");
            continue;
        }
        auto* call = &v.persistent[i];
        call->method = e["method"].get<std::string>();
        std::string type;
        const Json& t = e["target"];
        if (t.is_object() && t.contains("component") && t["component"].is_string()) type = t["component"];
        App* app = detail::AppOf(ctx);
        std::string where = ctx.where;
        detail::QueueRef(t, ctx, type, [call, type, app, where](SceneObject* obj, Component*) {
            if (!obj) return;
            Component* c = nullptr;
            const MethodInfo* m = nullptr;
            // With no type given, the first component in the object's order whose described
            // methods include the name wins. Without an app there is no registry, so the search
            // ends in the warning below.
            for (auto& comp : obj->components()) {
                if (!type.empty() && comp->TypeName() != type) continue;
                const ComponentType* ct = app ? app->registry.FindFor(*comp) : nullptr;
                if (!ct) continue;
                for (auto& mi : ct->methods())
                    if (mi.name == call->method) {
                        c = comp.get();
                        m = &mi;
                        break;
                    }
                if (m) break;
            }
            if (!m) {
                LogWarning("Authoring data: " + where + ": no method \"" + call->method + "\" on \"" +
                           obj->Path() + "\"" + (type.empty() ? "" : " (" + type + ")"));
                return;
            }
            call->target = Ref<Component>(c);
            call->call = m->call;
        });
    }
}

Json FieldCodec<Event>::Write(const Event& v) {
    Json a = Json::array();
    for (auto& pc : v.persistent) {
        Json e = Json::object();
        e["target"] = pc.target ? detail::WriteRef(&pc.target->object(), pc.target.get()) : Json(nullptr);
        e["method"] = pc.method;
        a.push_back(std::move(e));
    }
    return a;
}

// ---- registry ----

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &types_[it->second];
}

const ComponentType* ComponentRegistry::FindFor(const Component& c) const {
    // typeid on the reference yields the object's dynamic type, and the match is exact: an
    // unregistered class derived from a registered one gives nullptr.
    auto it = byType_.find(std::type_index(typeid(c)));
    return it == byType_.end() ? nullptr : &types_[it->second];
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) const {
    // An unknown name gives an empty pointer, so callers must test the result.
    const ComponentType* t = Find(name);
    return t ? t->create() : nullptr;
}

}  // namespace eng
