#pragma once
// Component registry: type name -> factory and field description. Each module registers its
// component types explicitly (RegisterXxx(ComponentRegistry&)); the App owns the registry.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace eng {

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
    std::vector<MethodInfo> methodList;  // calls take the Component* as void*
    const std::vector<MethodInfo>& methods() const { return methodList; }
    std::function<bool(const Component&)> is;  // exact-type test
};

class ComponentRegistry {
public:
    template <class T>
    void Add(const std::string& name) {
        ComponentType t;
        t.name = name;
        t.create = [] {
            auto c = std::make_unique<T>();
            Component::NoteHooks(*c);
            return c;
        };
        if constexpr (Describable<T>) {
            t.read = [](Component& c, const Json& j, LoadContext& ctx) {
                ReadFields(j, static_cast<T&>(c), ctx);
            };
            t.write = [](const Component& c) { return WriteFields(static_cast<const T&>(c)); };
            // Calls receive the Component*; convert to T* properly (T may have several bases).
            for (const MethodInfo& m : DescriptionOf<T>().methods) {
                auto inner = m.call;
                t.methodList.push_back(
                    {m.name, [inner](void* comp) { inner(static_cast<T*>(static_cast<Component*>(comp))); }});
            }
        } else {
            t.read = [](Component&, const Json&, LoadContext&) {};
            t.write = [](const Component&) { return Json::object(); };
        }
        t.is = [](const Component& c) { return typeid(c) == typeid(T); };
        byName_[name] = types_.size();
        byType_[std::type_index(typeid(T))] = types_.size();
        types_.push_back(std::move(t));
    }

    const ComponentType* Find(const std::string& name) const;
    const ComponentType* FindFor(const Component& c) const;
    /// Create a component by type name; nullptr (caller logs) when unknown.
    std::unique_ptr<Component> Create(const std::string& name) const;
    const std::vector<ComponentType>& types() const { return types_; }

private:
    std::vector<ComponentType> types_;
    std::unordered_map<std::string, size_t> byName_;
    std::unordered_map<std::type_index, size_t> byType_;
};

}  // namespace eng
