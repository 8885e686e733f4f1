#pragma once
// ChaseRig: the truck level's camera holder. It keeps its offset from `target` (in world space,
// taken when it starts) but closes the gap smoothly, so a truck pulling away draws ahead for a
// moment and the load sliding off its tail stays in view. Put it before the CameraRig of the same
// object, which then hands the pose to the main camera.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class ChaseRig final : public eng::Component {
public:
    eng::Ref<eng::SceneObject> target;
    /// How fast the gap closes, per second (0 leaves the rig where it is).
    float catchUp = 1.2f;

    static void Describe(eng::Fields<ChaseRig>& f) {
        f("target", &ChaseRig::target)("catchUp", &ChaseRig::catchUp);
    }
    void Start() override;
    void LateUpdate() override;

private:
    eng::Vec3 offset_;
    bool started_ = false;
};
