/*
 * Readies the store and closes the held panels before setting isReady, which GameManager's
 * start-up waits for.
 */
#include "game/core/MenuManager.h"

#include "game/ui/StorePanel.h"

void MenuManager::Init() {
    if (StorePanel* store = GetPanel<StorePanel>()) store->InitStore();
    CloseAllPanels();
    SetStatus(Status::ready);
    isReady = true;
}

void MenuManager::CloseAllPanels() {
    auto list = panels;  // a Close may change the list
    for (auto& p : list)
        if (p) p->Close();
}

void MenuManager::AdoptSceneCopy(MenuManager& copy) {
    // A copy without one live panel leaves the current list in place.
    bool anyLive = false;
    for (auto& p : copy.panels) anyLive = anyLive || static_cast<bool>(p);
    if (anyLive) panels = copy.panels;
}
