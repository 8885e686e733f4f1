#pragma once
// Object: the base of scene objects and components, and Ref<T>, the weak handle to one.
// A Ref reads as empty once its target is destroyed; keep Refs, never raw pointers, across frames.

#include <memory>
#include <string>
#include <type_traits>

namespace eng {

class Object;
class App;

namespace detail {
struct Anchor {
    Object* target = nullptr;
};
}  // namespace detail

class Object {
public:
    Object() : anchor_(std::make_shared<detail::Anchor>(detail::Anchor{this})) {}
    virtual ~Object() { anchor_->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// False from the moment the object is destroyed (before its memory goes).
    bool IsAlive() const { return anchor_->target != nullptr; }
    const std::shared_ptr<detail::Anchor>& Anchor() const { return anchor_; }

protected:
    friend class App;
    /// Cut every Ref to this object (called when it is destroyed).
    void Detach() { anchor_->target = nullptr; }

private:
    std::shared_ptr<detail::Anchor> anchor_;
};

/// Weak handle to an Object of type T. Copyable; empty when default-built or after the target dies.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) anchor_ = static_cast<const Object*>(target)->Anchor();
    }
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!anchor_ || !anchor_->target) return nullptr;
        return static_cast<T*>(anchor_->target);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { anchor_.reset(); }

private:
    std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace eng
