/*
 * Turns a collision or trigger contact with a tagged object into a lost level. Both callbacks feed
 * Touched, which plays a dust puff where the object is and then reports the loss to GameManager.
 */
#include "game/levels/GameOver.h"

#include "engine/core/App.h"
#include "engine/physics/Physics.h"
#include "game/core/GameManager.h"
#include "game/levels/ParticleManager.h"

void GameOver::OnCollisionEnter(const eng::Collision& c) {
    Touched(c.gameObject);
}

void GameOver::OnTriggerEnter(eng::Collider& other) {
    Touched(&other.object());
}

void GameOver::Touched(const eng::SceneObject* other) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !other) return;
    // While paused, a contact logs nothing, plays nothing and cannot end the level again.
    if (gm->gameState == GameState::pause) return;
    if (!other->CompareTag("Objects")) return;
    // Designers tuning a level want to know what fell out and where.
    eng::LogMessage("GameOver: " + other->Path() + " reached " + object().Path());
    ParticleManager::Play(ParticleManager::dustPuff, other->transform().position());
    gm->GameOver();
}
