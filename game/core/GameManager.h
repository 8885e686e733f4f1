#pragma once
// GameManager (stand-in until the game core lands): the global play state, the current level
// and the level flow entry points the levels and panels call.
#include <array>
#include <functional>

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "game/core/Singleton.h"

class Level;

enum class GameState { play = 0, pause = 1, countdown = 2 };
ENG_ENUM_NAMES(GameState, {GameState::play, "play"}, {GameState::pause, "pause"},
               {GameState::countdown, "countdown"});

class GameManager final : public Singleton<GameManager> {
public:
    GameState gameState = GameState::play;
    eng::Ref<Level> currentLevel;
    std::array<eng::Ref<eng::SceneObject>, 2> environements;
    bool isReady = false;

    static void Describe(eng::Fields<GameManager>& f) {
        f("gameState", &GameManager::gameState)("environements", &GameManager::environements)(
            "isReady", &GameManager::isReady);
    }

    void Win();
    void GameOver();
    void LoadLevel(int level);
};
