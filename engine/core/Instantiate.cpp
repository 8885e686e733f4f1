// Template instantiation: reading authoring nodes (templates and scene objects), merging nested
// template overrides, building objects and their components, and the template and data asset
// loaders. The object tree and the frame loop stay in App.cpp.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/App.h"

namespace eng {

namespace {
// Largest depth BuildNode accepts: a node at depth 32 is built, one at 33 is refused. Every child
// level adds one, with or without a template, so a plain deep hierarchy meets this limit too.
constexpr int kMaxTemplateDepth = 32;
}  // namespace

// ---------------------------------------------------------------- asset loaders

std::shared_ptr<Template> AssetLoader<Template>::Load(App& app, const std::string& path) {
    // The path is used exactly as given, while LoadDataAssetJson adds a folder and an extension to
    // its own.
    auto text = app.ReadContent(path);
    if (!text) {
        app.log.Error("Template \"" + path + "\" could not be read");
        return nullptr;
    }
    auto j = ParseJson(*text);
    if (!j || !j->is_object()) {
        app.log.Error("Template \"" + path + "\" is not a JSON object");
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->path = path;
    t->json = std::move(*j);
    return t;
}

// Takes the path without folder or extension: "items/sword" is read from
// "resources/items/sword.json". An unreadable file or a root that is not an object is logged and
// gives null.
std::shared_ptr<Json> LoadDataAssetJson(App& app, const std::string& path) {
    auto text = app.ReadContent("resources/" + path + ".json");
    if (!text) {
        app.log.Error("Data asset \"" + path + "\" could not be read");
        return nullptr;
    }
    auto j = ParseJson(*text);
    if (!j || !j->is_object()) {
        app.log.Error("Data asset \"" + path + "\" is not a JSON object");
        return nullptr;
    }
    return std::make_shared<Json>(std::move(*j));
}

namespace {

// ---- authoring node reads: every member is type-checked, nothing here throws ----

/// Member `key` of `node` when it is a string; `fallback` when absent, not a string, or `node` is
/// not an object.
std::string StringMember(const Json& node, const char* key, const std::string& fallback = "") {
    if (!node.is_object()) return fallback;
    auto it = node.find(key);
    return it != node.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool BoolMember(const Json& node, const char* key, bool fallback) {
    if (!node.is_object()) return fallback;
    auto it = node.find(key);
    return it != node.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

/// Member `key` when present and an array, else nullptr.
const Json* ArrayMember(const Json& node, const char* key) {
    if (!node.is_object()) return nullptr;
    auto it = node.find(key);
    // The pointer leads into `node` itself, so it holds only while that node lives and is not
    // modified.
    return it != node.end() && it->is_array() ? &*it : nullptr;
}

// Nested template overrides: scalars replace, "transform"/"rect" merge per key, components merge
// with the base component of the same type (the k-th override of a type with the k-th base
// component of that type), children merge by name ("remove": true drops one). Entries of the
// wrong kind are carried over as they are; building them logs and skips them.
void MergeComponents(Json& list, const Json& overrides) {
    // Number of overrides met so far per type. With base [Sprite, Collider, Sprite] and two Sprite
    // overrides, the first gets nth 0 and merges into entry 0, the second gets nth 1 and merges
    // into entry 2; a third finds no partner and is appended.
    std::map<std::string, int> seen;
    for (const Json& oc : overrides) {
        Json* match = nullptr;
        if (oc.is_object()) {
            std::string type = StringMember(oc, "type");
            int nth = seen[type]++;
            int count = 0;
            // `count` advances only on entries of the same type, because the && chain stops before
            // it on the others. Appended overrides are not matched again: the next override of
            // that type has an nth one past them.
            for (Json& bc : list)
                if (bc.is_object() && StringMember(bc, "type") == type && count++ == nth) {
                    match = &bc;
                    break;
                }
        }
        if (match) {
            // The merge is one level deep: a field whose value is an object or array replaces the
            // base value whole.
            for (auto f = oc.begin(); f != oc.end(); ++f) (*match)[f.key()] = f.value();
        } else {
            list.push_back(oc);
        }
    }
}

// Declared ahead because MergeNode and MergeChildren call each other.
void MergeNode(Json& base, const Json& over);

// The list changes while the overrides are applied, so a later override can match a child appended
// by an earlier one, and two overrides with the same new name fold into one child. Among base
// children that share a name, the first is taken.
void MergeChildren(Json& list, const Json& overrides) {
    for (const Json& oc : overrides) {
        std::string nm = StringMember(oc, "name");
        Json* match = nullptr;
        // An unnamed override, or one that brings its own template, is a new child even when the
        // base has a child of that name.
        if (!nm.empty() && !oc.contains("template"))
            for (Json& bc : list)
                if (StringMember(bc, "name") == nm) {
                    match = &bc;
                    break;
                }
        if (match && BoolMember(oc, "remove", false)) {
            // Compares addresses rather than names, so a sibling with the same name survives. The
            // list is replaced only after the loop, since `match` points into it.
            Json kept = Json::array();
            for (Json& bc : list)
                if (&bc != match) kept.push_back(bc);
            list = std::move(kept);
        } else if (match) {
            MergeNode(*match, oc);
        } else {
            list.push_back(oc);
        }
    }
}

// Applies `over` on top of `base` in place; keys that only the base has stay as they are.
void MergeNode(Json& base, const Json& over) {
    if (!base.is_object() || !over.is_object()) return;
    for (auto it = over.begin(); it != over.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        // BuildNode has already followed this path when it merges a node, and MergeChildren does
        // not pass on overrides that carry one.
        if (k == "template") continue;
        // A base transform with position and scale, overridden by one with only position, keeps
        // its scale. If either side is missing or not an object, the last branch replaces the
        // value whole.
        if ((k == "transform" || k == "rect") && v.is_object() && base.contains(k) && base[k].is_object()) {
            for (auto f = v.begin(); f != v.end(); ++f) base[k][f.key()] = f.value();
        } else if ((k == "components" || k == "children") && v.is_array()) {
            // Without a usable base list the overrides are merged into an empty one, so the same
            // matching rules still apply among them.
            if (!base.contains(k) || !base[k].is_array()) base[k] = Json::array();
            if (k == "components")
                MergeComponents(base[k], v);
            else
                MergeChildren(base[k], v);
        } else {
            base[k] = v;
        }
    }
}

}  // namespace

// Reads tag, layer and active from the node after any template merge. Bad values only cause
// warnings, so the object is always built; `here` serves just those messages.
void App::ReadObjectHeader(SceneObject& obj, const Json& n, const std::string& here) {
    auto warn = [&](const std::string& what) { log.Warning("Authoring data: " + here + ": " + what); };
    if (auto it = n.find("tag"); it != n.end()) {
        if (it->is_string())
            obj.tag = it->get<std::string>();
        else
            warn("\"tag\" is not a string; ignored");
    }
    // Covers an absent tag, one of the wrong kind and an empty string alike.
    if (obj.tag.empty()) obj.tag = "Untagged";
    if (auto it = n.find("layer"); it != n.end()) {
        const Json& l = *it;
        // The range is checked on the 64-bit value before narrowing to int, so a huge number
        // cannot wrap into a valid index. 31 is accepted; 32 and -1 fall through to the warning
        // and leave the layer unchanged.
        if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32) {
            obj.layer = l.get<int>();
        } else if (l.is_string()) {
            // An unknown name gives a negative index, which max turns into layer 0, unlike a bad
            // number, which leaves the layer alone.
            int idx = NameToLayer(l.get<std::string>());
            if (idx < 0) warn("unknown layer \"" + l.get<std::string>() + "\"");
            obj.layer = std::max(idx, 0);
        } else {
            warn("\"layer\" must be a layer name or an index 0-31; ignored");
        }
    }
    if (auto it = n.find("active"); it != n.end() && !it->is_boolean())
        warn("\"active\" is not a bool; the object stays active");
    // The fallback of true keeps an object active when the key is missing or not a bool. The flags
    // are set before components are attached, and BuildNode checks the hierarchy flag again at the
    // end.
    if (!BoolMember(n, "active", true)) {
        obj.active_ = false;
        obj.SetActiveInHierarchy(false);
    }
}

// Attaches components in list order. A faulty entry is logged and skipped without stopping the
// ones after it.
void App::AttachComponents(SceneObject& obj, const Json& n, LoadContext& ctx, const std::string& here) {
    auto it = n.find("components");
    if (it == n.end()) return;
    if (!it->is_array()) {
        log.Error("Authoring data: " + here + ": \"components\" is not a list; none attached");
        return;
    }
    size_t index = 0;
    for (const Json& cj : *it) {
        // Skipped entries are counted too, so the number is the zero-based position in the merged
        // list.
        const std::string at = here + " component " + std::to_string(index++);
        if (!cj.is_object()) {
            log.Error("Authoring data: " + at + " is not an object; skipped");
            continue;
        }
        auto t = cj.find("type");
        if (t != cj.end() && !t->is_string()) {
            log.Error("Authoring data: " + at + ": \"type\" is not a type name; skipped");
            continue;
        }
        // A missing type becomes the empty name and is left to the registry lookup; only a type of
        // the wrong kind is reported above.
        const std::string type = t == cj.end() ? std::string() : t->get<std::string>();
        const ComponentType* ct = registry.Find(type);
        if (!ct) {
            log.Error("Authoring data: " + here + ": unknown component type \"" + type + "\"");
            continue;
        }
        Component& c = obj.Attach(ct->create());
        if (auto e = cj.find("enabled"); e != cj.end()) {
            if (e->is_boolean())
                c.enabled_ = e->get<bool>();
            else
                log.Warning("Authoring data: " + here + " " + type + ": \"enabled\" is not a bool; ignored");
        }
        // One context serves the whole object, so its location must be renewed before each read.
        ctx.where = here + " " + type;
        ct->read(c, cj, ctx);
    }
}

// Builds one node and, by recursion, its children. `scopes` is passed by value so that a branch
// can add its own roots without affecting siblings, while `pending` is shared by the whole tree
// and resolved by the caller afterwards. Null means this node was refused; the parent ignores that
// and goes on with the next child.
SceneObject* App::BuildNode(const Json& node, Transform* parent, std::vector<SceneObject*> scopes,
                            std::vector<PendingRef>& pending, const std::string& where, int depth) {
    if (depth > kMaxTemplateDepth) {
        log.Error("Template nesting deeper than " + std::to_string(kMaxTemplateDepth) + " at " + where +
                  " (a template includes itself?)");
        return nullptr;
    }
    if (!node.is_object()) {
        log.Error("Template node at " + (where.empty() ? std::string("top") : where) +
                  " is not an object; skipped");
        return nullptr;
    }
    Json merged;
    // Points at the caller's node or at the local `merged`; everything below the template step
    // must read through it to see the overrides.
    const Json* n = &node;
    bool templateRoot = depth == 0;
    bool pushedTemplate = false;
    if (auto tj = node.find("template"); tj != node.end() && !tj->is_string()) {
        log.Error("Authoring data: " + (where.empty() ? std::string("top") : where) +
                  ": \"template\" is not a path; built without it");
    } else if (tj != node.end()) {
        // The stack holds the templates being expanded on the current branch only, so two siblings
        // may use the same template.
        std::string path = tj->get<std::string>();
        // Depth alone does not stop a template that includes itself twice: that grows as 2^depth.
        if (std::find(templateStack_.begin(), templateStack_.end(), path) != templateStack_.end()) {
            log.Error("Template \"" + path + "\" includes itself (at " + (where.empty() ? "top" : where) +
                      ")");
            return nullptr;
        }
        auto tmpl = assets.Load<Template>(path);
        // After a failed load the node is still built from its own keys.
        if (tmpl) {
            // A copy, so this node's overrides do not alter the loaded template that other
            // instances read.
            merged = tmpl->json;
            MergeNode(merged, node);
            n = &merged;
            templateRoot = true;
            // No return lies between this push and the pop at the end. An early exit added in
            // between would have to pop as well, or later uses of the path would be taken for
            // self-inclusion.
            templateStack_.push_back(path);
            pushedTemplate = true;
        }
    }
    if (auto nm = n->find("name"); nm != n->end() && !nm->is_string())
        log.Warning("Authoring data: " + (where.empty() ? std::string("top") : where) +
                    ": \"name\" is not a string; named \"Object\"");
    std::string name = StringMember(*n, "name", "Object");
    SceneObject& obj = CreateObject(name, parent);
    std::string here = where.empty() ? name : where + "/" + name;
    ReadObjectHeader(obj, *n, here);
    if (templateRoot) scopes.insert(scopes.begin(), &obj);

    LoadContext ctx;
    ctx.app = this;
    // References resolve from the object holding the field first, then from the enclosing
    // template roots (innermost first), then from the scene roots.
    ctx.scopes = scopes;
    // The object itself leads its own search list unless it is already there as a template root.
    // For a root A with a plain child B, B searches [B, A]. Children inherit `scopes`, not this
    // extended list.
    if (ctx.scopes.empty() || ctx.scopes.front() != &obj) ctx.scopes.insert(ctx.scopes.begin(), &obj);
    ctx.pending = &pending;
    if (n->contains("rect")) {
        // Has to precede the FindFor below, which picks the reader by the transform the object has
        // at that point.
        auto rt = registry.Create("RectTransform");
        if (rt)
            obj.Attach(std::move(rt));
        else
            log.Error("Authoring data: " + here + ": \"rect\" needs the UI module (RectTransform)");
    }
    if (const ComponentType* tt = registry.FindFor(obj.transform())) {
        ctx.where = here + " transform";
        if (n->contains("transform")) tt->read(obj.transform(), (*n)["transform"], ctx);
        // Both keys go through the same reader, with "rect" read last.
        if (n->contains("rect")) tt->read(obj.transform(), (*n)["rect"], ctx);
    }
    AttachComponents(obj, *n, ctx, here);
    if (const Json* children = ArrayMember(*n, "children")) {
        for (const Json& child : *children)
            BuildNode(child, &obj.transform(), scopes, pending, here, depth + 1);
    } else if (n->contains("children")) {
        log.Error("Authoring data: " + here + ": \"children\" is not a list; none built");
    }
    // An active object under an inactive parent must end up inactive in the hierarchy. This runs
    // last, when components and children are in place.
    if (obj.activeInHierarchy_ != (obj.active_ && (!parent || parent->object().activeInHierarchy()))) {
        obj.SetActiveInHierarchy(obj.active_ && (!parent || parent->object().activeInHierarchy()));
    }
    if (pushedTemplate) templateStack_.pop_back();
    return &obj;
}

// Called once the whole tree exists, so a reference may name an object built later than the one
// holding it.
void App::ResolvePending(std::vector<PendingRef>& pending) {
    for (PendingRef& p : pending) {
        SceneObject* target = nullptr;
        // A leading slash skips the scopes and searches only through App::Find.
        if (!p.path.empty() && p.path.front() == '/') {
            target = Find(p.path);
        } else {
            for (SceneObject* scope : p.scopes)
                if (Transform* t = scope->transform().Find(p.path)) {
                    target = &t->object();
                    break;
                }
            if (!target && !p.path.empty()) target = Find(p.path);
        }
        if (!target) log.Warning("Authoring data: reference \"" + p.path + "\" not found");
        // Called after a miss as well, with a null target.
        p.assign(target, nullptr);
    }
    pending.clear();
}

// ---------------------------------------------------------------- instantiate

SceneObject* App::InstantiateJson(const Json& node, Transform* parent, const std::string& where) {
    std::vector<PendingRef> pending;
    // A counter rather than a flag, so nested calls combine: only when it is back at zero does the
    // awake pass run, after references are resolved.
    ++awakeSuspended_;
    SceneObject* obj = BuildNode(node, parent, {}, pending, "", 0);
    ResolvePending(pending);
    --awakeSuspended_;
    // Null only if the top node was refused; a refused child does not fail the whole call.
    if (!obj) {
        log.Error("Instantiate failed: " + where);
        return nullptr;
    }
    if (awakeSuspended_ == 0) RunAwakeTree(*obj);
    return obj;
}

SceneObject* App::Instantiate(const Template& tmpl, Transform* parent) {
    // Registers the root template, whose JSON arrives already loaded and so bypasses the push in
    // BuildNode. Without it, a template containing itself would be expanded once more before the
    // check caught it.
    templateStack_.push_back(tmpl.path);
    SceneObject* obj = InstantiateJson(tmpl.json, parent, tmpl.path);
    templateStack_.pop_back();
    return obj;
}

SceneObject* App::Instantiate(const std::string& templatePath, Transform* parent) {
    auto t = assets.Load<Template>(templatePath);
    if (!t) return nullptr;
    return Instantiate(*t, parent);
}

// ---------------------------------------------------------------- scenes

bool App::LoadSceneJson(const Json& scene, int index, const std::string& where) {
    if (inFrame_) {
        log.Error("LoadSceneJson called during a frame; refused (" + where + ")");
        return false;
    }
    // Both refusals come before anything is destroyed, so the current scene stays intact.
    if (!scene.is_object()) {
        log.Error("Scene \"" + where + "\" is not a JSON object");
        return false;
    }
    // Everything not kept by DontDestroyOnLoad goes.
    std::vector<Ref<SceneObject>> doomed;
    // Gathered first because destroying an object while walking `roots_` could change the list;
    // the check on each Ref skips one already gone through an earlier destruction.
    for (Transform* r : roots_)
        if (!r->object().dontDestroyOnLoad_) doomed.emplace_back(r->object());
    for (auto& d : doomed)
        if (d) DestroyNow(*d);
    sceneIndex_ = index;
    std::vector<PendingRef> pending;
    std::vector<SceneObject*> built;
    ++awakeSuspended_;
    if (const Json* objects = ArrayMember(scene, "objects")) {
        for (const Json& node : *objects)
            if (SceneObject* o = BuildNode(node, nullptr, {}, pending, "", 0)) built.push_back(o);
    } else if (scene.contains("objects")) {
        log.Error("Scene \"" + where + "\": \"objects\" is not a list; the scene is empty");
    }
    // All root objects share one pending list, so references between them resolve whatever their
    // order.
    ResolvePending(pending);
    --awakeSuspended_;
    // Waking one object may destroy another, so each is held by Ref and tested before its turn.
    std::vector<Ref<SceneObject>> refs(built.begin(), built.end());
    for (auto& r : refs)
        if (r) RunAwakeTree(*r);
    // True means the scene was replaced, not that every node could be built.
    return true;
}

}  // namespace eng
