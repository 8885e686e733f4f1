#include "game/levels/CameraRig.h"

#include "engine/core/App.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"

void CameraRig::Follow(eng::SceneObject& target) {
    if (target_) return;
    target_ = &target;
    followed_ = 0;
}

void CameraRig::LateUpdate() {
    if (target_) followed_ += app().time.unscaledDeltaTime;
    Apply();
}

void CameraRig::Apply() {
    eng::Camera* cam = eng::Camera::main(app());
    if (!cam || &cam->object() == &object()) return;
    eng::Vec3 pos = transform().position();
    eng::Quat rot = transform().rotation();
    cam->fieldOfView = fieldOfView;
    if (!target_) {
        cam->transform().SetPosition(pos);
        cam->transform().SetRotation(rot);
        return;
    }
    float w =
        eng::Evaluate(eng::Ease::OutCubic, followSeconds > 0 ? eng::Clamp01(followed_ / followSeconds) : 1);
    eng::Vec3 at = target_->transform().position();
    eng::Vec3 to = at - pos;
    eng::Vec3 eye = pos + to * (w * followCloser);
    // Aim a little above the target so it sits below the middle of the screen, between the
    // end panel's card and its buttons; the rig's own line of sight turns part of the way there.
    eng::Vec3 up = rot * eng::Vec3{0, 1, 0};
    eng::Vec3 aim = at + up * ((at - eye).Length() * followLift);
    eng::Vec3 ahead = pos + rot * eng::Vec3{0, 0, 1} * to.Length();
    eng::Vec3 look = eng::Lerp(ahead, aim, w * followAim);
    cam->transform().SetPosition(eye);
    eng::Vec3 dir = look - eye;
    if (dir.Length() > 1e-4f)
        cam->transform().SetRotation(eng::Quat::LookRotation(dir, rot * eng::Vec3{0, 1, 0}));
}
