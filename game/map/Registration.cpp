#include "game/map/Registration.h"

#include "engine/core/Registry.h"
#include "game/map/OverworldController.h"

void RegisterMapComponents(eng::ComponentRegistry& r) {
    r.Add<OverworldController>("OverworldController");
}
