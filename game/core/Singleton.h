#pragma once
// Singleton<T>: the base of the game's single-instance managers (GameManager, DataManager,
// MenuManager, ParticleManager): the engine's Manager<T>, the one live T with a readiness status
// and a wait for it. Instance lives in the running App, so every test starts without one.

#include "engine/core/Manager.h"

template <class T>
using Singleton = eng::Manager<T>;
