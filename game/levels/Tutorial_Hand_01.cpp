#include "game/levels/Tutorial_Hand_01.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"

void Tutorial_Hand_01::Update() {
    if (!drag || !drag->isConnected) return;
    if (el) el->SetActive(true);
    if (elmove) elmove->SetActive(false);
}

void HandLoop::Start() {
    start_ = transform().localPosition;
}

void HandLoop::Update() {
    // A loop of the slide plus a third of it resting at the hook, so the eye sees where it ends.
    const float period = std::max(0.1f, seconds) * 4 / 3;
    t_ = std::fmod(t_ + static_cast<float>(app().time.deltaTime), period);
    float f = std::min(1.0f, t_ / std::max(0.1f, seconds));
    float eased = f * f * (3 - 2 * f);
    transform().localPosition = start_ + offset * eased;
}
