#include "game/levels/CameraRig.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/levels/LevelCar.h"

void CameraRig::Follow(eng::SceneObject& target, bool caught) {
    if (caught_ || (target_ && !caught)) return;
    // The clock restarts only when nothing was framed, so a switch from a thrown object to a
    // caught one keeps the blend reached so far.
    if (!target_) followed_ = 0;
    target_ = &target;
    caught_ = caught;
}

namespace {

void CollectTagged(eng::SceneObject& o, const char* tag, std::vector<eng::SceneObject*>& out) {
    if (o.CompareTag(tag)) out.push_back(&o);
    for (eng::Transform* c : o.transform().children()) CollectTagged(c->object(), tag, out);
}

}  // namespace

void CameraRig::WatchForThrown() {
    const LevelCar* level = GetComponentInParent<LevelCar>();
    if (!level || level->crashWindowEnd() <= 0 || !level->anim) return;
    const eng::Transform& car = level->anim->transform();
    // The first pass only records places in car space, so cargo riding along with the moving car
    // shows no displacement; comparing starts on the next call.
    if (!watching_) {
        watching_ = true;
        std::vector<eng::SceneObject*> found;
        CollectTagged(level->object(), "Objects", found);
        for (eng::SceneObject* o : found)
            watched_.push_back({o, car.InverseTransformPoint(o->transform().position())});
        return;
    }
    for (const Watched& w : watched_) {
        if (!w.object) continue;
        eng::Vec3 now = car.InverseTransformPoint(w.object->transform().position());
        if ((now - w.inCar).Length() > thrownDistance) {
            Follow(*w.object);
            return;
        }
    }
}

void CameraRig::LateUpdate() {
    if (!target_) WatchForThrown();
    if (target_) followed_ += app().time.unscaledDeltaTime;
    Apply();
}

void CameraRig::Apply() {
    eng::Camera* cam = eng::Camera::main(app());
    if (!cam || &cam->object() == &object()) return;
    eng::Vec3 pos = transform().position();
    eng::Quat rot = transform().rotation();
    if (target_) {
        // The view closes in from where the rig stood when the follow began: a truck's chase rig
        // drives on after its lost load and would otherwise carry the view over and past it.
        if (!held_) heldPos_ = pos, heldRot_ = rot, held_ = true;
        pos = heldPos_;
        rot = heldRot_;
    }
    cam->fieldOfView = fieldOfView;
    if (!target_) {
        cam->transform().SetPosition(pos);
        cam->transform().SetRotation(rot);
        return;
    }
    float w =
        eng::Evaluate(eng::Ease::OutCubic, followSeconds > 0 ? eng::Clamp01(followed_ / followSeconds) : 1);
    eng::Vec3 goal = target_->transform().position();
    if (!aimed_) aim_ = goal, aimed_ = true;
    aim_ = eng::Lerp(aim_, goal, 1 - std::exp(-12.0f * app().time.unscaledDeltaTime));
    eng::Vec3 at = aim_;
    eng::Vec3 to = at - pos;
    eng::Vec3 eye = pos + to * (w * followCloser);
    // Aim below the target so it sits in the upper half of the screen, above the end panel's
    // loss card and its buttons; the rig's own line of sight turns part of the way there. The
    // offset is taken across the line to the target, so the target lands at the same height on
    // screen however steeply the view looks down at it.
    const eng::Vec3 up = rot * eng::Vec3{0, 1, 0};
    eng::Vec3 toTarget = at - eye;
    const float distance = toTarget.Length();
    eng::Vec3 across = up;
    if (distance > 1e-4f) {
        eng::Vec3 d = toTarget * (1 / distance);
        eng::Vec3 flat = up - d * eng::Dot(up, d);
        if (flat.Length() > 1e-4f) across = flat.Normalized();
    }
    eng::Vec3 aim = at - across * (distance * followLift);
    eng::Vec3 ahead = pos + rot * eng::Vec3{0, 0, 1} * to.Length();
    eng::Vec3 look = eng::Lerp(ahead, aim, w * followAim);
    cam->transform().SetPosition(eye);
    eng::Vec3 dir = look - eye;
    if (dir.Length() > 1e-4f) cam->transform().SetRotation(eng::Quat::LookRotation(dir, up));
}
