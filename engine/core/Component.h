#pragma once
// Component: behaviour attached to a SceneObject. Hooks, in the order the App calls them:
//   Awake (on creation, or first activation) -> OnEnable -> Start (before the first Update) ->
//   FixedUpdate / Update / LateUpdate each frame -> OnDisable -> OnDestroy.
// Physics and pointer events arrive through the virtual handlers below; the types are defined by
// engine/physics and engine/input.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace eng {

class App;
class SceneObject;
class Transform;
class Collider;
struct Collision;
struct PointerEventData;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    /// The scene object this component is attached to ("gameObject").
    SceneObject& object() const { return *owner_; }
    Transform& transform() const;
    /// The App it runs in (inline: per-frame hooks ask for it, and it saves a trip to the object).
    App& app() const { return *app_; }
    /// Name of the owning object.
    const std::string& name() const;
    /// Registered type name ("Belt"), or "" for an unregistered type.
    const std::string& TypeName() const { return typeName_; }

    bool enabled() const { return enabled_; }
    /// Enable or disable; fires OnEnable/OnDisable when the object is active in the hierarchy.
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return enabled_ && !destroyed_ && objectActive_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    /// Run `routine` now until its first wait; it then belongs to this component. Refused (and
    /// logged) when the object is inactive. Routines end with the component and stop when its
    /// object is deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty per-frame hooks mark themselves idle on their first call, and the App's frame stops
    // walking that component for that pass: most components (renderers, colliders, layout) never
    // override them, and walking thousands of them every frame cost most of a frame.
    virtual void FixedUpdate() { idlePasses_ |= kFixedPass; }
    virtual void Update() { idlePasses_ |= kUpdatePass; }
    virtual void LateUpdate() { idlePasses_ |= kLatePass; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }

    // Physics events (delivered after each fixed step, never from inside the physics engine).
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    // Pointer events (UI elements, then colliders under the pointer).
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    /// True for components that want pointer events from the UI or collider routing.
    virtual bool WantsPointer() const { return false; }

    /// The physics event handlers above that this component's type overrides, as k…Hook bits: the
    /// physics leaves the others out (and skips touching pairs nobody would hear of). Every bit for
    /// a component whose type was not known where it was made (it then hears everything, as before).
    static constexpr uint8_t kCollisionEnterHook = 1, kCollisionStayHook = 2, kCollisionExitHook = 4,
                             kTriggerEnterHook = 8, kTriggerExitHook = 16, kAllPhysicsHooks = 31;
    uint8_t physicsHooks() const { return physicsHooks_; }
    /// The bits for type T (a handler T cannot be asked about from here counts as overridden).
    template <class T>
    static constexpr uint8_t PhysicsHooksOf();
    /// The tag of the objects this component's trigger handlers act on, for a type that declares
    /// one (`static constexpr const char* kTriggerTag`): trigger pairs with nothing so tagged on
    /// the other side are left out. nullptr: it hears every trigger pair.
    const char* triggerTag() const { return triggerTag_; }
    /// Records T's bits (and trigger tag) on `c`, a T just made (AddComponent and the registry's
    /// factories do this).
    template <class T>
    static void NoteHooks(T& c) {
        Component& self = c;
        self.physicsHooks_ = PhysicsHooksOf<T>();
        if constexpr (requires { static_cast<const char*>(T::kTriggerTag); })
            self.triggerTag_ = T::kTriggerTag;
    }

private:
    friend class SceneObject;
    friend class App;
    SceneObject* owner_ = nullptr;
    App* app_ = nullptr;
    std::string typeName_;
    // The owner's activeInHierarchy, kept here by the owner so that the frame's passes, which ask
    // every component every frame, never have to load the object.
    bool objectActive_ = false;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableSent_ = false;  // OnEnable delivered without a matching OnDisable
    bool destroyed_ = false;
    bool destroyQueued_ = false;  // Destroy(component) asked; gone at the end of the frame
    size_t liveIndex_ = 0;
    static constexpr uint8_t kFixedPass = 1, kUpdatePass = 2, kLatePass = 4;
    uint8_t idlePasses_ = 0;  // the passes whose hook is the empty one above
    uint8_t physicsHooks_ = kAllPhysicsHooks;
    const char* triggerTag_ = nullptr;
    size_t passIndex_[3] = {};  // this component's slot in each of the App's pass lists
};

namespace detail {
// True when T's handler is still Component's own: the pointer to it is then Component's, of exactly
// that type. A handler T declares, or one it hides from here, is not.
template <class T>
concept KeepsCollisionEnter = requires {
    requires std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>;
};
template <class T>
concept KeepsCollisionStay = requires {
    requires std::is_same_v<decltype(&T::OnCollisionStay), void (Component::*)(const Collision&)>;
};
template <class T>
concept KeepsCollisionExit = requires {
    requires std::is_same_v<decltype(&T::OnCollisionExit), void (Component::*)(const Collision&)>;
};
template <class T>
concept KeepsTriggerEnter = requires {
    requires std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>;
};
template <class T>
concept KeepsTriggerExit = requires {
    requires std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>;
};
}  // namespace detail

template <class T>
constexpr uint8_t Component::PhysicsHooksOf() {
    return static_cast<uint8_t>((detail::KeepsCollisionEnter<T> ? 0 : kCollisionEnterHook) |
                                (detail::KeepsCollisionStay<T> ? 0 : kCollisionStayHook) |
                                (detail::KeepsCollisionExit<T> ? 0 : kCollisionExitHook) |
                                (detail::KeepsTriggerEnter<T> ? 0 : kTriggerEnterHook) |
                                (detail::KeepsTriggerExit<T> ? 0 : kTriggerExitHook));
}

}  // namespace eng
