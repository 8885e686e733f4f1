#pragma once
// GameOver: the crash detector. The first object tagged "Objects" that touches it (contact or
// trigger) loses the level and is marked (ThrownMarker) for the camera to frame; after that the
// game is paused and every later contact is ignored.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class GameOver final : public eng::Component {
public:
    /// Only objects so tagged lose the level (the physics leaves out other trigger pairs).
    static constexpr const char* kTriggerTag = "Objects";
    static void Describe(eng::Fields<GameOver>&) {}
    void OnCollisionEnter(const eng::Collision& c) override;
    void OnTriggerEnter(eng::Collider& other) override;

private:
    void Touched(eng::SceneObject* other);
};
