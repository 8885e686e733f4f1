#pragma once
// Field descriptions: one Describe(Fields<T>&) per type names its public fields once; the same
// description loads authoring JSON, writes state dumps and maps records to and from JSON.
//
//   static void Describe(eng::Fields<Belt>& f) { f("ropes", &Belt::ropes)("reel", &Belt::reel); }
//
// Base classes that others extend write a template Describe so derived classes can call it:
//   template <class T> static void Describe(eng::Fields<T>& f) { f("x", &Level::x); }
//
// Codecs exist for bool, integers, float, double, std::string, Vec2/3/4, Quat (Euler degrees
// [x, y, z] or [x, y, z, w]), Color ([r, g, b, a] or "#RRGGBB[AA]"), enums with EnumNames,
// std::vector, Ref<SceneObject>, Ref<Component types> ({"ref": "path", "component": "Type"}),
// Asset<T> (a path), Event (persistent calls), and any type with a static Describe (an object).

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class App;
class SceneObject;
class Component;

/// Names of an enum's values, for loading "enums by name". Specialise with ENG_ENUM_NAMES.
template <class E>
struct EnumNames;  // static constexpr std::pair<E, const char*> items[]

#define ENG_ENUM_NAMES(E, ...)                                              \
    template <>                                                             \
    struct eng::EnumNames<E> {                                              \
        static constexpr std::pair<E, const char*> items[] = {__VA_ARGS__}; \
    }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::items;
};

template <class E>
const char* EnumToName(E v) {
    for (auto& [val, name] : EnumNames<E>::items)
        if (val == v) return name;
    return "";
}
template <class E>
bool EnumFromName(std::string_view name, E& out) {
    for (auto& [val, n] : EnumNames<E>::items)
        if (name == n) {
            out = val;
            return true;
        }
    return false;
}

/// A pending reference fix-up, resolved once a whole template or scene is built.
struct PendingRef {
    std::string path;
    std::string componentType;         // "" for an object, or the component type asked for
    std::vector<SceneObject*> scopes;  // innermost template root first
    std::function<void(SceneObject*, Component*)> assign;
};

/// What loaders need while reading one component or record.
struct LoadContext {
    App* app = nullptr;
    std::vector<SceneObject*> scopes;  // template roots, innermost first (empty for records)
    std::vector<PendingRef>* pending = nullptr;
    std::string where;  // for log lines: "Level/Belt1 Belt.ropes"
    /// When set, each warning is added here ("where: what") instead of logged (strict records).
    std::vector<std::string>* problems = nullptr;
    void Warn(const std::string& what) const;
};

template <class V, class Enable = void>
struct FieldCodec;

template <class T>
class Fields;

template <class T>
concept Describable = requires(Fields<T>& f) {
    T::Describe(f);
};

/// One described field: name plus type-erased read and write on an object of the described type.
struct FieldInfo {
    std::string name;
    std::function<void(void* self, const Json& value, LoadContext& ctx)> read;
    std::function<Json(const void* self)> write;
};

/// A method bound by name from authoring data (button click targets).
struct MethodInfo {
    std::string name;
    std::function<void(void* self)> call;
};

template <class T>
class Fields {
public:
    Fields() = default;

    template <class V, class B>
    requires std::is_base_of_v<B, T> Fields& operator()(const char* name, V B::*member) {
        list.push_back({name,
                        [member](void* self, const Json& j, LoadContext& ctx) {
                            FieldCodec<V>::Read(j, static_cast<T*>(self)->*member, ctx);
                        },
                        [member](const void* self) {
                            return FieldCodec<V>::Write(static_cast<const T*>(self)->*member);
                        }});
        return *this;
    }

    /// A public operation callable from authoring data (an Event's persistent call).
    template <class B>
    requires std::is_base_of_v<B, T> Fields& Method(const char* name, void (B::*method)()) {
        methods.push_back({name, [method](void* self) { (static_cast<T*>(self)->*method)(); }});
        return *this;
    }

    std::vector<FieldInfo> list;
    std::vector<MethodInfo> methods;
};

/// Cached description of T (built once per type, immutable afterwards).
template <Describable T>
const Fields<T>& DescriptionOf() {
    static const Fields<T> fields = [] {
        Fields<T> f;
        T::Describe(f);
        return f;
    }();
    return fields;
}

/// Apply every member of `j` that T describes; unknown members are ignored, absent ones keep
/// their values.
template <Describable T>
void ReadFields(const Json& j, T& obj, LoadContext& ctx) {
    if (!j.is_object()) {
        ctx.Warn("expected an object");
        return;
    }
    const std::string where = ctx.where;
    for (auto& f : DescriptionOf<T>().list) {
        auto it = j.find(f.name);
        if (it == j.end()) continue;
        ctx.where = where + "." + f.name;  // log lines name the field: "Level/Belt1 Belt.ropes"
        f.read(&obj, *it, ctx);
    }
    ctx.where = where;
}

/// Every described field, in declaration order.
template <Describable T>
Json WriteFields(const T& obj) {
    Json j = Json::object();
    for (auto& f : DescriptionOf<T>().list) j[f.name] = f.write(&obj);
    return j;
}

// ---- record mapping (JSON mapped by public fields) ----

/// Compact JSON of a record, members in declaration order.
template <Describable T>
std::string ToJson(const T& obj) {
    return WriteFields(obj).dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// Parse `text` into `obj`: members by name, unknown ignored, absent keep defaults. False (and obj
/// untouched) when the text is not a JSON object.
template <Describable T>
bool FromJson(std::string_view text, T& obj) {
    auto j = ParseJson(text);
    if (!j || !j->is_object()) return false;
    LoadContext ctx;
    ReadFields(*j, obj, ctx);
    return true;
}

/// Like FromJson, but every member present must read: false, `obj` untouched and `problem` naming
/// the members ("level: expected a number; ropes: expected a list") when any does not, or the
/// parser's account when the text is not a JSON object. Members absent from the text keep the
/// values `obj` holds, so passing a default record fills them from it.
template <Describable T>
bool FromJsonStrict(std::string_view text, T& obj, std::string& problem) {
    problem.clear();
    std::optional<Json> j = ParseJson(text, problem);
    if (!j) return false;
    if (!j->is_object()) {
        problem = "not a JSON object";
        return false;
    }
    std::vector<std::string> problems;
    LoadContext ctx;
    ctx.problems = &problems;
    T read = obj;
    ReadFields(*j, read, ctx);
    for (const std::string& p : problems) {
        if (!problem.empty()) problem.append("; ");
        problem.append(p, p.starts_with('.') ? 1 : 0);  // member paths start with a dot: ".level"
    }
    if (!problems.empty()) return false;
    obj = std::move(read);
    return true;
}

// ---- codecs ----

template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, LoadContext& ctx) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number())
            v = j.get<double>() != 0;
        else
            ctx.Warn("expected a bool");
    }
    static Json Write(bool v) { return v; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
    static void Read(const Json& j, V& v, LoadContext& ctx) {
        if (j.is_number()) {
            if constexpr (std::is_integral_v<V>) {
                // A cast of an out-of-range value is undefined; refuse it instead.
                const double d = j.get<double>();
                if (!(d >= static_cast<double>(std::numeric_limits<V>::lowest()) &&
                      d < static_cast<double>(std::numeric_limits<V>::max()) + 1.0)) {
                    ctx.Warn("number out of range");
                    return;
                }
                v = j.is_number_float() ? static_cast<V>(d) : j.get<V>();
            } else {
                v = j.get<V>();
            }
        } else if (j.is_boolean()) {
            v = static_cast<V>(j.get<bool>());
        } else {
            ctx.Warn("expected a number");
        }
    }
    static Json Write(V v) {
        if constexpr (std::is_floating_point_v<V>) {
            if (!std::isfinite(v)) return nullptr;
        }
        return v;
    }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, LoadContext& ctx) {
        if (j.is_string())
            v = j.get<std::string>();
        else if (j.is_null())
            v.clear();
        else
            ctx.Warn("expected a string");
    }
    static Json Write(const std::string& v) { return v; }
};

namespace detail {
bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, size_t& got);
}

template <>
struct FieldCodec<Vec2> {
    static void Read(const Json& j, Vec2& v, LoadContext& ctx);
    static Json Write(Vec2 v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static void Read(const Json& j, Vec3& v, LoadContext& ctx);
    static Json Write(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Vec4> {
    static void Read(const Json& j, Vec4& v, LoadContext& ctx);
    static Json Write(Vec4 v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
template <>
struct FieldCodec<Quat> {
    static void Read(const Json& j, Quat& v, LoadContext& ctx);
    static Json Write(Quat v);  // Euler degrees
};
template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& v, LoadContext& ctx);
    static Json Write(Color v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <NamedEnum E>
struct FieldCodec<E> {
    static void Read(const Json& j, E& v, LoadContext& ctx) {
        if (j.is_string()) {
            if (!EnumFromName(j.get<std::string>(), v))
                ctx.Warn("unknown enum value \"" + j.get<std::string>() + "\"");
        } else if (j.is_number_integer()) {
            v = static_cast<E>(j.get<int>());
        } else {
            ctx.Warn("expected an enum name");
        }
    }
    static Json Write(E v) {
        const char* n = EnumToName(v);
        if (*n) return n;
        return static_cast<int>(v);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void Read(const Json& j, std::vector<V>& v, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.Warn("expected a list");
            return;
        }
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<V>::Read(j[i], v[i], ctx);
    }
    static Json Write(const std::vector<V>& v) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldCodec<V>::Write(e));
        return a;
    }
};

template <class V, size_t N>
struct FieldCodec<std::array<V, N>> {
    static void Read(const Json& j, std::array<V, N>& v, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.Warn("expected a list");
            return;
        }
        for (size_t i = 0; i < N && i < j.size(); ++i) FieldCodec<V>::Read(j[i], v[i], ctx);
    }
    static Json Write(const std::array<V, N>& v) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldCodec<V>::Write(e));
        return a;
    }
};

/// Records: any type with a Describe of its own that is not a scene component.
template <class V>
requires(Describable<V> && !std::is_base_of_v<Object, V>) struct FieldCodec<V> {
    static void Read(const Json& j, V& v, LoadContext& ctx) { ReadFields(j, v, ctx); }
    static Json Write(const V& v) { return WriteFields(v); }
};

// References: resolved after the template or scene is built (see Template.cpp).
namespace detail {
std::string PathOf(const SceneObject* obj);
void QueueRef(const Json& j, LoadContext& ctx, const std::string& componentType,
              std::function<void(SceneObject*, Component*)> assign);
Json WriteRef(const SceneObject* obj, const Component* comp);
const SceneObject* OwnerOf(const Component* c);
Component* FindComponentOf(SceneObject* obj, const std::string& type,
                           const std::function<bool(Component*)>& fits);
}  // namespace detail

template <>
struct FieldCodec<Ref<SceneObject>> {
    static void Read(const Json& j, Ref<SceneObject>& v, LoadContext& ctx);
    static Json Write(const Ref<SceneObject>& v);
};

template <class C>
requires(std::is_base_of_v<Component, C>) struct FieldCodec<Ref<C>> {
    static void Read(const Json& j, Ref<C>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        std::string type;
        if (j.is_object() && j.contains("component") && j["component"].is_string()) type = j["component"];
        detail::QueueRef(j, ctx, type, [&v, type](SceneObject* obj, Component*) {
            Component* c = obj ? detail::FindComponentOf(
                                     obj, type, [](Component* x) { return dynamic_cast<C*>(x) != nullptr; })
                               : nullptr;
            v = Ref<C>(dynamic_cast<C*>(c));
            return;
        });
    }
    static Json Write(const Ref<C>& v) {
        const C* c = v.get();
        return c ? detail::WriteRef(detail::OwnerOf(c), c) : Json(nullptr);
    }
};

}  // namespace eng
