#include "game/map/Registration.h"

#include "engine/core/Registry.h"
#include "game/map/OverworldController.h"
#include "game/map/OverworldPanel.h"

void RegisterMapComponents(eng::ComponentRegistry& r) {
    r.Add<OverworldController>("OverworldController");
    r.Add<OverworldPanel>("OverworldPanel");
}
