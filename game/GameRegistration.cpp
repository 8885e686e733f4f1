/*
 * Passes one component registry through the registration functions of the game's folders: core,
 * levels, map, then UI.
 */
#include "game/GameRegistration.h"

#include "game/core/Registration.h"
#include "game/levels/Registration.h"
#include "game/map/Registration.h"
#include "game/ui/Registration.h"

void RegisterGameComponents(eng::ComponentRegistry& r) {
    RegisterCoreComponents(r);
    RegisterLevelComponents(r);
    RegisterMapComponents(r);
    RegisterGameUiComponents(r);
}
