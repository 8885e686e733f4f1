#include "game/levels/ChaseRig.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

void ChaseRig::Start() {
    if (!target) return;
    offset_ = transform().position() - target->transform().position();
    started_ = true;
}

void ChaseRig::LateUpdate() {
    if (!started_ || !target) return;
    const eng::Vec3 want = target->transform().position() + offset_;
    const float dt = static_cast<float>(app().time.deltaTime);
    // Frame-rate independent: the same share of the gap closes per second at 20 or 60 frames.
    const float k = 1 - std::exp(-std::max(0.0f, catchUp) * dt);
    const eng::Vec3 at = transform().position();
    transform().SetPosition(at + (want - at) * k);
}
