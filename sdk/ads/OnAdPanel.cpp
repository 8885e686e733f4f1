/*
 * Shows and hides the overlay and runs the endless routine that turns its gears. The stored handle
 * ties them together: showing replaces a running routine, hiding stops it and clears the handle.
 */
#include "sdk/ads/OnAdPanel.h"

#include "engine/core/App.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace TavoSdk {

void OnAdPanel::Start() {
    if (auto* p = onAdPanel.get()) p->SetActive(false);
}

void OnAdPanel::ShowPanel() {
    if (auto* p = onAdPanel.get()) p->SetActive(true);
    // One animation at a time: a repeated show would otherwise double the turning speed.
    if (gears_) StopRoutine(gears_);
    gears_ = StartRoutine(RotateGears());
}

void OnAdPanel::HidePanel() {
    if (gears_) StopRoutine(gears_);
    gears_ = {};
    if (auto* p = onAdPanel.get()) p->SetActive(false);
}

eng::Routine OnAdPanel::RotateGears() {
    for (;;) {
        // Read again each frame, so the speed follows game time and the gears stop at time scale
        // 0.
        float dt = app().time.deltaTime;
        if (auto* c = center_gear.get()) c->Rotate(eng::Vec3{0, 0, -60.0f * dt}, true);
        if (auto* t = top_gear.get()) t->Rotate(eng::Vec3{0, 0, 60.0f * dt}, true);
        co_await eng::NextFrame();
    }
}

}  // namespace TavoSdk
