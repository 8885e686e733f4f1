#include "game/GameRegistration.h"

#include "engine/core/Registry.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/levels/ParticleManager.h"
#include "game/map/OverworldController.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/InstantOfferPanel.h"
#include "game/ui/OverworldPanel.h"
#include "game/ui/PlayOnlyHint.h"
#include "game/ui/ShopButton.h"
#include "game/ui/StorePanel.h"
#include "game/ui/WatchAndGetPanel.h"

void RegisterGameComponents(eng::ComponentRegistry& r) {
    r.Add<GameManager>("GameManager");
    r.Add<DataManager>("DataManager");
    r.Add<MenuManager>("MenuManager");
    r.Add<Level>("Level");
    r.Add<InGamePanel>("InGamePanel");
    r.Add<StorePanel>("StorePanel");
    r.Add<WatchAndGetPanel>("WatchAndGetPanel");
    r.Add<InstantOfferPanel>("InstantOfferPanel");
    r.Add<OverworldPanel>("OverworldPanel");
    r.Add<ShopButton>("ShopButton");
    r.Add<PlayOnlyHint>("PlayOnlyHint");
    r.Add<OverworldController>("OverworldController");
    r.Add<ParticleManager>("ParticleManager");
}
