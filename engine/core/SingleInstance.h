#pragma once
// SingleInstance<T>: the one home for "the one live T" of the running App (managers, the
// services layer's core, the ad facade, the tracker...). The slot lives in the App, so every test
// starts empty; it holds a Ref, so it reads empty once the registered component is destroyed.
//
//   void Awake() override { if (!eng::SingleInstance<MyManager>::Claim(*this)) return; ... }
//   if (MyManager* m = eng::SingleInstance<MyManager>::Get()) m->DoIt();
//
// The first copy to claim the slot keeps it; a later copy destroys its own scene object at once,
// and a copy queued for destruction runs no further lifecycle step (the App sees to that).

#include "engine/core/App.h"
#include "engine/core/Component.h"

namespace eng {

template <class T>
class SingleInstance {
public:
    /// The registered live T, or nullptr (no running App, none claimed, or it was destroyed).
    static T* Get() {
        App* app = App::TryCurrent();
        if (!app) return nullptr;
        Slot* slot = app->GetService<Slot>();
        return slot ? slot->instance.get() : nullptr;
    }

    /// Register `self` (or `first`, when given: the copy found first in the scene) when the slot
    /// is empty. A different live copy already registered wins: `self`'s scene object is
    /// destroyed and false is returned, so the caller stops its set-up.
    static bool Claim(T& self, T* first = nullptr) {
        auto& slot = self.app().template Service<Slot>();
        T* current = slot.instance.get();
        if (!current) {
            slot.instance = Ref<T>(first ? first : &self);
            return true;
        }
        if (current == &self) return true;
        self.app().Destroy(&self.object());
        return false;
    }

    /// Whether `self` is the registered copy.
    static bool Is(const T& self) { return Get() == &self; }

private:
    struct Slot {
        Ref<T> instance;
    };
};

}  // namespace eng
