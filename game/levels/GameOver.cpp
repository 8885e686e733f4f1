#include "game/levels/GameOver.h"

#include "engine/core/App.h"
#include "engine/physics/Physics.h"
#include "game/core/GameManager.h"
#include "game/levels/CameraRig.h"
#include "game/levels/ParticleManager.h"
#include "game/levels/ThrownMarker.h"

void GameOver::OnCollisionEnter(const eng::Collision& c) {
    Touched(c.gameObject);
}

void GameOver::OnTriggerEnter(eng::Collider& other) {
    Touched(&other.object());
}

void GameOver::Touched(eng::SceneObject* other) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !other) return;
    if (gm->gameState == GameState::pause) return;
    if (!other->CompareTag(kTriggerTag)) return;
    // Designers tuning a level want to know what fell out and where.
    eng::LogMessage("GameOver: " + other->Path() + " reached " + object().Path());
    // The player should see what flew out: mark it and let the camera frame it.
    ThrownMarker::Mark(*other);
    if (CameraRig* rig = app().FindFirstObjectOfType<CameraRig>()) rig->Follow(*other, true);
    ParticleManager::Play(ParticleManager::dustPuff, other->transform().position());
    gm->GameOver();
}
