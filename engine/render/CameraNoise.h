#pragma once
// CameraNoise: a smooth shake for the object it sits on (usually the camera). Each LateUpdate it
// offsets the local position and rotation from the rest pose by smooth value noise scaled by
// amplitudeGain; the game tweens amplitudeGain up and down to start and stop a shake. With
// amplitudeGain 0 the object sits exactly at its rest pose. A pose written by someone else since the
// last frame becomes the new rest pose.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace eng {

class CameraNoise : public Component {
public:
    float amplitudeGain = 0;
    float frequencyGain = 1;
    Vec3 positionAmplitude{0.08f, 0.08f, 0.04f};  ///< world units at gain 1
    Vec3 rotationAmplitude{1.0f, 1.0f, 0.6f};     ///< degrees at gain 1
    float frequency = 8;                          ///< noise cells per second at gain 1

    static void Describe(Fields<CameraNoise>& f);

    /// The noise offsets for the current phase (what LateUpdate adds to the rest pose).
    Vec3 PositionOffset() const;
    Vec3 RotationOffset() const;
    Vec3 restPosition() const { return restPos_; }
    Quat restRotation() const { return restRot_; }

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    float Noise(int channel, float t) const;
    uint64_t seed_ = 0;
    float phase_ = 0;
    Vec3 restPos_, appliedPos_;
    Quat restRot_, appliedRot_;
    bool hasRest_ = false;
};

}  // namespace eng
