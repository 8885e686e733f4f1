#pragma once
// Singleton<T>: base of the game's single-instance managers. The first created copy registers as
// Instance and survives scene loads; a later copy destroys its own object. A two-valued readiness
// status logs each change. Instance lives in the running App, so every test starts without one.

#include <functional>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

template <class T>
class Singleton : public eng::Component {
public:
    enum class Status { wait = 0, ready = 1 };

    /// The live manager of type T, or nullptr before the first one is created.
    static T* Instance() {
        eng::App* app = eng::App::TryCurrent();
        return app ? app->Service<Slot>().instance.get() : nullptr;
    }

    /// "<color=white>[{object of Instance}]</color> ---> {message}" to the debug log.
    void Log(const std::string& message) const {
        T* inst = Instance();
        const std::string& who = inst ? inst->object().name : this->object().name;
        app().log.Message("<color=white>[" + who + "]</color> ---> " + message);
    }

    void SetStatus(Status s) {
        status = s;
        Log(std::string("Status : ") + (s == Status::ready ? "ready" : "wait"));
    }
    Status GetStatus() const { return status; }

    /// Invoke `initAction` (if any), wait frame by frame until ready, then 0.1 s of game time.
    virtual eng::Routine WaitInit(std::function<void()> initAction) {
        if (initAction) initAction();
        while (GetStatus() == Status::wait) co_await eng::NextFrame();
        co_await eng::Seconds(0.1);
    }

    /// A second copy destroys its own object here, before anything else of it runs (the engine
    /// runs no hook of an object queued for destruction). The live manager may first take over
    /// what the copy's scene gave it (AdoptSceneCopy), so a reloaded scene keeps working.
    void Awake() override {
        auto& slot = app().template Service<Slot>();
        if (!slot.instance) {
            slot.instance = eng::Ref<T>(app().template FindFirstObjectOfType<T>());
        } else if (slot.instance.get() != static_cast<Component*>(this)) {
            app().Destroy(&object());
            slot.instance->AdoptSceneCopy(static_cast<T&>(*this));
        }
        app().DontDestroyOnLoad(object());
    }

    /// False for a second copy (its object is on its way out); derived creation hooks stop then.
    bool IsInstance() const { return Instance() == static_cast<const Component*>(this); }

    /// Called on the live manager with a copy that is being discarded; managers that hold
    /// references into the scene take the copy's (the scene they pointed into is gone).
    void AdoptSceneCopy(T& copy) { (void)copy; }

private:
    struct Slot {
        eng::Ref<T> instance;
    };
    Status status = Status::wait;
};
