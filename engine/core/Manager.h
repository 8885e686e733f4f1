#pragma once
// Manager<T>: a component that is the one live T of the App (through SingleInstance<T>) and
// carries a two-valued readiness status with a log line per change and a routine that waits for
// it. The game's managers and the services layer's remote settings holder derive from it (the
// game names it Singleton<T>). The first created copy registers and survives scene loads; a later
// copy destroys its own object.

#include <functional>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/SingleInstance.h"
#include "engine/routine/Routine.h"

namespace eng {

template <class T>
class Manager : public Component {
public:
    enum class Status { wait = 0, ready = 1 };

    /// The live manager of type T, or nullptr before the first one is created.
    static T* Instance() { return SingleInstance<T>::Get(); }

    /// "<color=white>[{object of Instance}]</color> ---> {message}" to the debug log, under the
    /// module of the caller (the manager's own folder), not this header's.
    void Log(const std::string& message, eng::Log::Where where = eng::Log::Where::Here()) const {
        T* inst = Instance();
        const std::string& who = inst ? inst->object().name : this->object().name;
        app().log.Message("<color=white>[" + who + "]</color> ---> " + message, where);
    }

    void SetStatus(Status s, eng::Log::Where where = eng::Log::Where::Here()) {
        status = s;
        Log(std::string("Status : ") + (s == Status::ready ? "ready" : "wait"), where);
    }
    Status GetStatus() const { return status; }

    /// Invoke `initAction` (if any), wait frame by frame until ready, then 0.1 s of game time.
    virtual Routine WaitInit(std::function<void()> initAction) {
        if (initAction) initAction();
        while (GetStatus() == Status::wait) co_await NextFrame();
        co_await Seconds(0.1);
    }

    /// A second copy destroys its own object here, before anything else of it runs (the engine
    /// runs no hook of an object queued for destruction). The live manager may first take over
    /// what the copy's scene gave it (AdoptSceneCopy), so a reloaded scene keeps working.
    void Awake() override {
        // The first live T in the scene takes the slot (normally this very one).
        T& self = static_cast<T&>(*this);
        if (!SingleInstance<T>::Claim(self, app().template FindFirstObjectOfType<T>()))
            SingleInstance<T>::Get()->AdoptSceneCopy(self);
        app().DontDestroyOnLoad(object());
    }

    /// False for a second copy (its object is on its way out); derived creation hooks stop then.
    bool IsInstance() const { return Instance() == static_cast<const Component*>(this); }

    /// Called on the live manager with a copy that is being discarded; managers that hold
    /// references into the scene hide this to take the copy's (the scene they pointed into is gone).
    void AdoptSceneCopy(T& copy) { (void)copy; }

private:
    Status status = Status::wait;
};

}  // namespace eng
