#pragma once
// SceneObject: a named node of the scene tree with a tag, a layer, an active flag, a Transform and
// the components it owns. Objects are created and destroyed through the App (CreateObject,
// Instantiate, Destroy); destruction is deferred to the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace eng {

class App;

class SceneObject final : public Object {
public:
    SceneObject(App& app, std::string name);
    ~SceneObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    App& app() const { return *app_; }
    Transform& transform() const { return *transform_; }
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activate or deactivate; fires OnEnable/OnDisable down the tree. Deactivation stops the
    /// routines of every component that becomes inactive.
    void SetActive(bool on);
    bool CompareTag(std::string_view t) const { return tag == t; }
    /// "Root/Child/This".
    std::string Path() const;
    bool IsDestroyRequested() const { return destroyRequested_; }
    bool IsDontDestroyOnLoad() const { return dontDestroyOnLoad_; }

    /// Attach a new component. A Transform subtype replaces the current transform.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        Component::NoteHooks(*c);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    /// Attach an already built component (the registry's factories use this).
    Component& Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object first, then descendants depth-first; inactive ones skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (auto* t = child->object().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : transform_->children())
            child->object().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->object().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class App;
    friend class Transform;
    friend class Component;
    void RefreshActive(bool parentActive);
    /// activeInHierarchy_ and its copy in every component (Component::objectActive_).
    void SetActiveInHierarchy(bool on);
    void ActivateComponents();
    void DeactivateComponents();

    App* app_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool dontDestroyOnLoad_ = false;
    bool destroyRequested_ = false;
    size_t storeIndex_ = 0;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}

// Shows or hides an optional reference; an unset or destroyed one is left alone.
inline void SetShown(const Ref<SceneObject>& obj, bool shown) {
    if (obj) obj->SetActive(shown);
}

}  // namespace eng
