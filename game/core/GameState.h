#pragma once
// The global play state: belts take input only in play, the crash detector ignores contacts in
// pause, and a countdown calls Win at its end only outside pause.

#include "engine/core/Fields.h"

enum class GameState { play = 0, pause = 1, countdown = 2 };

ENG_ENUM_NAMES(GameState, {GameState::play, "play"}, {GameState::pause, "pause"},
               {GameState::countdown, "countdown"});
