#include "game/levels/CameraRig.h"

#include "engine/core/App.h"
#include "engine/render/Camera.h"

void CameraRig::Apply() {
    eng::Camera* cam = eng::Camera::main(app());
    if (!cam || &cam->object() == &object()) return;
    cam->transform().SetPosition(transform().position());
    cam->transform().SetRotation(transform().rotation());
    cam->fieldOfView = fieldOfView;
}
