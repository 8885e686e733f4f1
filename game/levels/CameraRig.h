#pragma once
// CameraRig: the level's virtual camera. The main camera takes this object's pose (and the
// rig's field of view) every frame, so the rig's CameraNoise shakes what the player sees.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class CameraRig final : public eng::Component {
public:
    float fieldOfView = 50;
    static void Describe(eng::Fields<CameraRig>& f) { f("fieldOfView", &CameraRig::fieldOfView); }
    void Awake() override { Apply(); }
    void Start() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
};
