#pragma once
// CameraRig: the level's virtual camera. The main camera takes this object's pose (and the
// rig's field of view) every frame, so the rig's CameraNoise shakes what the player sees. Told to
// follow an object (what a crash threw out), it turns toward it and closes in a little over
// `followSeconds` of real time from where the rig stood at that moment, so a loss is seen, with
// the object in the upper half of the screen; the rig itself, and every timing, stay as they
// are. From the car level's crash window on it also watches the level's cargo (objects tagged
// "Objects") and follows the first that leaves its place in the car by `thrownDistance`, so the
// camera is already on its way in the moment between the crash and the loss panel.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class CameraRig final : public eng::Component {
public:
    float fieldOfView = 50;
    float followSeconds = 0.6f;
    /// 0..1: how far toward the followed object the view turns and moves at most.
    float followAim = 1.0f, followCloser = 0.35f;
    /// Where the followed object sits on screen: its distance times this above the view's
    /// centre, which puts it in the upper half, clear of the loss card and its buttons below.
    float followLift = 0.23f;
    float thrownDistance = 1.0f;  ///< metres from its place in the car that count as thrown

    static void Describe(eng::Fields<CameraRig>& f) {
        f("fieldOfView", &CameraRig::fieldOfView)("followSeconds", &CameraRig::followSeconds)(
            "followAim", &CameraRig::followAim)("followCloser", &CameraRig::followCloser)(
            "followLift", &CameraRig::followLift)("thrownDistance", &CameraRig::thrownDistance);
    }
    void Awake() override { Apply(); }
    void Start() override { Apply(); }
    void LateUpdate() override;

    /// Frame `target` from now on. The first object caught by a detector wins (`caught`); until
    /// one is, the first one seen thrown is framed.
    void Follow(eng::SceneObject& target, bool caught = false);
    const eng::Ref<eng::SceneObject>& followed() const { return target_; }

private:
    void Apply();
    void WatchForThrown();
    struct Watched {
        eng::Ref<eng::SceneObject> object;
        eng::Vec3 inCar;  // its place in the car when the crash began
    };
    std::vector<Watched> watched_;
    bool watching_ = false;
    eng::Ref<eng::SceneObject> target_;
    bool caught_ = false;
    float followed_ = 0;  // real seconds since the first Follow
    // The point framed, eased toward the target so a change of target does not jump the view.
    eng::Vec3 aim_;
    bool aimed_ = false;
    eng::Vec3 heldPos_;  // the rig's pose when the follow began
    eng::Quat heldRot_;
    bool held_ = false;
};
