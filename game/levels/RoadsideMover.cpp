/*
 * Loops an object along a straight run measured from its starting local position.
 */
#include "game/levels/RoadsideMover.h"

#include <cmath>

#include "engine/core/App.h"

void RoadsideMover::Start() {
    home_ = transform().localPosition;
    travelled_ = startOffset;
    Update();
}

void RoadsideMover::Update() {
    float speed = velocity.Length();
    if (speed <= 0 || range <= 0) return;
    // At speed 4 and range 60, 59.9 plus 0.2 wraps to 0.1, keeping the overshoot.
    travelled_ = std::fmod(travelled_ + speed * app().time.deltaTime, range);
    transform().localPosition = home_ + velocity * (travelled_ / speed);
}
