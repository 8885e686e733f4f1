#include "game/levels/Level.h"

#include "game/core/GameManager.h"

void Level::Start() {
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::play;
}
