/*
 * Carries activation through the scene tree and takes in components. A changed active flag is
 * combined with the parent's state, copied to the object's components, turned into Awake, OnEnable
 * or OnDisable calls, then passed down to the children. Attach brings a new component into that
 * same state. The flags awoken_ and enableSent_ record which hooks a component has had, so both
 * routes can skip those already sent.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/App.h"

namespace eng {

SceneObject::SceneObject(App& app, std::string n) : name(std::move(n)), app_(&app) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::Path() const {
    std::string p = name;
    // Walks up, prepending names: Track under Music gives "Music/Track". Without a transform the
    // result is just the name.
    for (const Transform* t = transform_ ? transform_->parent() : nullptr; t; t = t->parent())
        p = t->object().name + "/" + p;
    return p;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    c.app_ = app_;
    c.objectActive_ = activeInHierarchy_;
    if (const ComponentType* type = app_->registry.FindFor(c)) c.typeName_ = type->name;
    if (auto* t = dynamic_cast<Transform*>(&c)) {
        if (transform_) {
            // A RectTransform (or other transform kind) replaces the plain one in place.
            Transform* old = transform_;
            t->TakeOver(*old);
            transform_ = t;
            for (auto& existing : components_)
                if (existing.get() == old) {
                    // Mark and unregister first: the assignment below frees the old transform.
                    old->destroyed_ = true;
                    app_->Unregister(*old);
                    existing = std::move(component);
                    return c;
                }
        }
        transform_ = t;
        components_.insert(components_.begin(), std::move(component));
        app_->Register(c);
        c.awoken_ = true;  // transforms have no behaviour of their own
        c.started_ = true;
        return c;
    }
    components_.push_back(std::move(component));
    app_->Register(c);
    if (app_->awakeSuspended_ == 0 && activeInHierarchy_ && !app_->Doomed(*this)) {
        c.awoken_ = true;
        c.Awake();
        // Awake may have disabled or destroyed the component, or toggled the object off and on,
        // which already sends OnEnable.
        if (!c.destroyed_ && c.enabled_ && activeInHierarchy_ && !c.enableSent_ && !app_->Doomed(c)) {
            c.enableSent_ = true;
            c.OnEnable();
        }
    }
    return c;
}

void SceneObject::SetActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    Transform* p = transform_->parent();
    // A root counts as having an active parent.
    RefreshActive(p ? p->object().activeInHierarchy() : true);
}

void SceneObject::RefreshActive(bool parentActive) {
    bool now = parentActive && active_;
    // Switching a child under an inactive parent changes nothing here, so no hooks fire and the
    // walk stops.
    if (now == activeInHierarchy_) return;
    SetActiveInHierarchy(now);
    if (now)
        ActivateComponents();
    else
        DeactivateComponents();
    // Iterates over a copy, since hooks may re-parent children; those moved away are skipped.
    auto children = transform_->children();
    for (Transform* c : children)
        if (c->parent() == transform_) c->object().RefreshActive(activeInHierarchy_);
}

void SceneObject::SetActiveInHierarchy(bool on) {
    activeInHierarchy_ = on;
    for (auto& c : components_) c->objectActive_ = on;
}

void SceneObject::ActivateComponents() {
    if (app_->awakeSuspended_ > 0) return;
    // Index loop: hooks may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // An Awake that destroys its own object (a second manager) stops the rest of it.
        if (c->destroyed_ || !activeInHierarchy_ || app_->Doomed(*c)) continue;
        if (!c->awoken_) {
            // Set before the call, so a nested activation cannot run Awake twice.
            c->awoken_ = true;
            c->Awake();
        }
        if (!c->destroyed_ && c->enabled_ && !c->enableSent_ && activeInHierarchy_ && !app_->Doomed(*c)) {
            c->enableSent_ = true;
            c->OnEnable();
        }
    }
}

void SceneObject::DeactivateComponents() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) continue;
        // Applies to disabled components too, before any OnDisable.
        app_->routines.StopAll(c);
        if (c->enableSent_) {
            c->enableSent_ = false;
            c->OnDisable();
        }
    }
}

}  // namespace eng
