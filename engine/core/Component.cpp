/*
 * Turns enable changes into OnEnable/OnDisable calls, with enableSent_ keeping the two paired, and
 * passes routine calls to the App's scheduler with this component as owner.
 */
#include "engine/core/Component.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The new flag is already stored, so only the hook is skipped here.
    if (destroyed_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (on && !enableSent_) {
        if (app().Doomed(*this)) return;
        // Set before the hook, so a SetEnabled(false) made inside OnEnable still sends OnDisable.
        enableSent_ = true;
        OnEnable();
    } else if (!on && enableSent_) {
        enableSent_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // enabled_ is not tested: a disabled component on an active object can start routines.
    if (destroyed_ || !owner_->activeInHierarchy()) {
        LogWarning("Routine \"" + owner_->name + "\" couldn't be started because the object is inactive");
        return {};
    }
    return app().routines.Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (handle) app().routines.Stop(handle);
}

void Component::StopAllRoutines() {
    app().routines.StopAll(this);
}

}  // namespace eng
