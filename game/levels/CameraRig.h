#pragma once
// CameraRig: the level's virtual camera. The main camera takes this object's pose (and the
// rig's field of view) every frame, so the rig's CameraNoise shakes what the player sees. Told to
// follow an object (what a crash threw out), it turns toward it and closes in a little over
// `followSeconds` of real time, so a loss is seen; the rig itself, and every timing, stay as they
// are.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class CameraRig final : public eng::Component {
public:
    float fieldOfView = 50;
    float followSeconds = 0.6f;
    /// 0..1: how far toward the followed object the view turns and moves at most.
    float followAim = 1.0f, followCloser = 0.35f;
    /// Where the followed object sits on screen: its distance times this below the view's centre.
    float followLift = 0.12f;

    static void Describe(eng::Fields<CameraRig>& f) {
        f("fieldOfView", &CameraRig::fieldOfView)("followSeconds", &CameraRig::followSeconds)(
            "followAim", &CameraRig::followAim)("followCloser", &CameraRig::followCloser)(
            "followLift", &CameraRig::followLift);
    }
    void Awake() override { Apply(); }
    void Start() override { Apply(); }
    void LateUpdate() override;

    /// Frame `target` from now on (the first call wins: the first thrown object tells the story).
    void Follow(eng::SceneObject& target);
    const eng::Ref<eng::SceneObject>& followed() const { return target_; }

private:
    void Apply();
    eng::Ref<eng::SceneObject> target_;
    float followed_ = 0;  // real seconds since Follow
};
