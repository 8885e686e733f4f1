/*
 * Shakes an object by adding smooth noise to its local pose. LateUpdate takes the current pose as
 * rest when it differs from the pose it last wrote, advances a phase, then writes rest plus the
 * offsets sampled at that phase. OnDisable puts the rest pose back, and OnEnable forgets it so the
 * next LateUpdate captures a new one.
 */
#include "engine/render/CameraNoise.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Transform.h"

namespace eng {

void CameraNoise::Describe(Fields<CameraNoise>& f) {
    f("amplitudeGain", &CameraNoise::amplitudeGain)("frequencyGain", &CameraNoise::frequencyGain)(
        "positionAmplitude", &CameraNoise::positionAmplitude)(
        "rotationAmplitude", &CameraNoise::rotationAmplitude)("frequency", &CameraNoise::frequency);
}

void CameraNoise::Awake() {
    seed_ = static_cast<uint64_t>(app().random.Range(1, 1 << 30));
}

float CameraNoise::Noise(int channel, float t) const {
    // Value noise: hashed lattice values in [-1, 1], smoothstepped between lattice points.
    auto hash = [&](int64_t i) {
        uint64_t h = seed_ * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(channel) * 0xBF58476D1CE4E5B9ull +
                     static_cast<uint64_t>(i) * 0x94D049BB133111EBull;
        h ^= h >> 31;
        h *= 0xD6E8FEB86659FD93ull;
        h ^= h >> 32;
        return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2 - 1;
    };
    float fl = std::floor(t);
    float f = t - fl;
    auto i = static_cast<int64_t>(fl);
    // At t = 2.25 the fraction 0.25 becomes s = 0.15625, so the result is about 84% hash(2) and
    // 16% hash(3).
    float s = f * f * (3 - 2 * f);
    return Lerp(hash(i), hash(i + 1), s);
}

Vec3 CameraNoise::PositionOffset() const {
    return Scale(Vec3{Noise(0, phase_), Noise(1, phase_), Noise(2, phase_)}, positionAmplitude) *
           amplitudeGain;
}

Vec3 CameraNoise::RotationOffset() const {
    return Scale(Vec3{Noise(3, phase_), Noise(4, phase_), Noise(5, phase_)}, rotationAmplitude) *
           amplitudeGain;
}

void CameraNoise::OnEnable() {
    hasRest_ = false;
}

void CameraNoise::LateUpdate() {
    Transform& t = transform();
    // Without the comparison against the applied pose, each frame would take the shaken pose as
    // rest and the object would wander off.
    if (!hasRest_ || !(t.localPosition == appliedPos_ && t.localRotation == appliedRot_)) {
        restPos_ = t.localPosition;
        restRot_ = t.localRotation;
        hasRest_ = true;
    }
    // A negative product holds the phase still instead of running it backwards.
    phase_ += app().time.deltaTime * std::max(0.0f, frequency * frequencyGain);
    if (phase_ > 1e6f) phase_ = std::fmod(phase_, 1e6f);  // keep float precision in long runs
    if (amplitudeGain == 0) {
        appliedPos_ = restPos_;
        appliedRot_ = restRot_;
    } else {
        appliedPos_ = restPos_ + restRot_ * PositionOffset();  // shake along the view axes
        appliedRot_ = (restRot_ * Quat::Euler(RotationOffset())).Normalized();
    }
    t.localPosition = appliedPos_;
    t.localRotation = appliedRot_;
}

void CameraNoise::OnDisable() {
    if (!hasRest_) return;
    Transform& t = transform();
    // A pose written by other code since the last LateUpdate is left alone.
    if (t.localPosition == appliedPos_ && t.localRotation == appliedRot_) {
        t.localPosition = restPos_;
        t.localRotation = restRot_;
    }
    hasRest_ = false;
}

}  // namespace eng
