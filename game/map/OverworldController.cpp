#include "game/map/OverworldController.h"

#include "game/core/MenuManager.h"
#include "game/map/OverworldPanel.h"

std::string OverworldController::WhyMapCannotOpen() {
    MenuManager* menu = MenuManager::Instance();
    if (!menu || !menu->GetPanel<OverworldPanel>()) return "the panel manager has no map panel";
    OverworldController* map = Instance();
    if (!map) return "the scene has no map controller";
    if (!map->IsBuilt()) return "the map has no parts";
    return {};
}
