/*
 * Adds the four manager components to the registry under the type names by which scene data can
 * ask for them.
 */
#include "game/core/Registration.h"

#include "engine/core/Registry.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameSounds.h"
#include "game/core/MenuManager.h"

void RegisterCoreComponents(eng::ComponentRegistry& r) {
    r.Add<GameManager>("GameManager");
    r.Add<DataManager>("DataManager");
    r.Add<MenuManager>("MenuManager");
    r.Add<GameSounds>("GameSounds");
}
