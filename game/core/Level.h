#pragma once
// Level (stand-in until the game core lands): base of the level components.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/core/GameManager.h"

class Level : public eng::Component {
public:
    template <class T>
    static void Describe(eng::Fields<T>&) {}
    void Start() override {
        if (auto* gm = GameManager::Instance()) gm->gameState = GameState::play;
    }
    virtual void LevelFailed() {}
    virtual void OnGoButtonPressed() {}
};
