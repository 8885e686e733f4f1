#pragma once
// ThrownMarker: a red ring around whatever a crash detector caught, so a lost level shows what
// flew out. It faces the camera and throbs gently; it stays on the object (through the
// end-of-level panel) until the level is destroyed.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/MeshRenderer.h"

class ThrownMarker final : public eng::Component {
public:
    float radius = 0.42f;
    float towardCamera = 0.45f;  ///< world units the ring is drawn nearer the camera than its object
    eng::Color color{0.95f, 0.16f, 0.2f, 1};

    static void Describe(eng::Fields<ThrownMarker>& f) {
        f("radius", &ThrownMarker::radius)("color", &ThrownMarker::color)("towardCamera",
                                                                          &ThrownMarker::towardCamera);
    }

    /// Put a marker on `obj` (once: marking it again keeps the first).
    static ThrownMarker& Mark(eng::SceneObject& obj);

    void Awake() override;
    void LateUpdate() override;
    eng::SceneObject* ring() const { return ring_ ? &ring_->object() : nullptr; }

private:
    eng::Ref<eng::MeshRenderer> ring_;
};
