/*
 * Enters the level map's component types in the given registry, each under a string equal to its
 * class name.
 */
#include "game/map/Registration.h"

#include "engine/core/Registry.h"
#include "game/map/MapRoad.h"
#include "game/map/OverworldController.h"
#include "game/map/OverworldPanel.h"
#include "game/map/OverworldPart.h"

void RegisterMapComponents(eng::ComponentRegistry& r) {
    r.Add<OverworldController>("OverworldController");
    r.Add<OverworldPanel>("OverworldPanel");
    r.Add<OverworldPart>("OverworldPart");
    // LevelNode is declared through OverworldPart.h.
    r.Add<LevelNode>("LevelNode");
    r.Add<MapRoad>("MapRoad");
}
