#include "game/levels/ThrownMarker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

ThrownMarker& ThrownMarker::Mark(eng::SceneObject& obj) {
    if (ThrownMarker* m = obj.GetComponent<ThrownMarker>()) return *m;
    return obj.AddComponent<ThrownMarker>();
}

void ThrownMarker::Awake() {
    eng::SceneObject& holder = app().CreateObject("ThrownMarker", &transform());
    // The ring mesh lies flat (normal +y); turned a quarter round x its normal is the holder's
    // forward, which LateUpdate aims at the camera.
    eng::SceneObject& look = app().CreateObject("Ring", &holder.transform());
    look.transform().SetLocalEulerAngles({90, 0, 0});
    auto& mr = look.AddComponent<eng::MeshRenderer>();
    mr.mesh = eng::MeshPrimitive::Ring;
    mr.radius = radius;
    mr.innerRadius = radius * 0.78f;
    mr.segments = 40;
    mr.material.color = color;
    mr.material.lit = false;
    mr.material.castShadows = false;
    mr.material.receiveShadows = false;
    ring_ = &mr;
    LateUpdate();
}

void ThrownMarker::LateUpdate() {
    if (!ring_) return;
    eng::Transform& holder = *ring_->transform().parent();
    // Real time: the loss panel is up while it shows, whatever the game clock does.
    float s = 1 + 0.08f * std::sin(static_cast<float>(app().time.unscaledTime) * 6.0f);
    holder.localScale = {s, s, s};
    if (eng::Camera* cam = eng::Camera::main(app())) {
        // Drawn a little toward the camera, so the body it circles does not hide half the ring.
        eng::Vec3 centre = transform().position();
        eng::Vec3 to = cam->transform().position() - centre;
        float d = to.Length();
        if (d > 1e-4f) {
            holder.SetPosition(centre + to * (std::min(towardCamera, d * 0.5f) / d));
            holder.SetRotation(eng::Quat::LookRotation(to));
        }
    }
}
