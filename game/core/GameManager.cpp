#include "game/core/GameManager.h"

#include "game/core/Level.h"

void GameManager::Win() { gameState = GameState::pause; }

void GameManager::GameOver() {
    gameState = GameState::pause;
    if (currentLevel) currentLevel->LevelFailed();
}

void GameManager::LoadLevel(int) {}
