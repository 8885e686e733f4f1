/*
 * Fixes the drag depth once at the start, then aims Sabit and gorunmezCol from the end's position
 * while it is held.
 */
#include "game/levels/Belt_Car.h"

#include "engine/core/App.h"
#include "engine/render/Camera.h"

void Belt_Car::Start() {
    if (eng::Camera* cam = eng::Camera::main(app()))
        distance_to_screen = cam->WorldToScreenPoint(transform().position()).z - 1;
    else
        eng::LogWarning("Belt_Car " + name() + ": no main camera; the drag plane is unknown");
    BeltEnd::Start();
}

void Belt_Car::TurnWhileHeld() {
    eng::Vec3 end = transform().position();
    if (Sabit) {
        eng::Vec3 s = Sabit->transform().position();
        // The target shares Sabit's x, so Sabit tilts without turning sideways: 45 degrees up for
        // an end one unit higher.
        Sabit->transform().LookAt({s.x, end.y, s.z + 1});
    }
    if (gorunmezCol) gorunmezCol->transform().LookAt({end.x, end.y, end.z + 6});
}
