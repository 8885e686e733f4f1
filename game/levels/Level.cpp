#include "game/levels/Level.h"

#include "game/core/GameManager.h"

void Level::StartDriveSound() {
    StopDriveSound();
    GameSounds::Play(sounds::kEngineStart);
    driveVoice_ = GameSounds::Loop(sounds::kEngineDrive);
}

void Level::StopDriveSound() {
    GameSounds::Stop(driveVoice_);
    driveVoice_ = 0;
}

void Level::Start() {
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::play;
}
