/*
 * Ties the map's screen panel to the 3D map object: opening hides the panels beneath, switches the
 * map object on and then lets the controller stage its opening, and closing puts the panels back
 * and switches the map off. The opened_ flag follows Open and Close and gates the play button,
 * while hidden_ remembers which panels to show again.
 */
#include "game/map/OverworldPanel.h"

#include <string>

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldController.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InGamePanel.h"

void OverworldPanel::Open() {
    UIPanel::Open();
    opened_ = true;
    HidePanelsBeneath();
    OverworldController* map = OverworldController::Instance();
    if (!overworldController && map) overworldController = eng::Ref<eng::SceneObject>(&map->object());
    if (overworldController) overworldController->SetActive(true);
    DataManager* data = DataManager::Instance();
    if (playLevelText) playLevelText->text = "关卡 " + std::to_string(data ? data->GetLevel() : 1);
    if (!map) {
        app().log.Warning("OverworldPanel: no level map controller; only the play button is shown");
        return;
    }
    map->Open();
}

void OverworldPanel::Close() {
    UIPanel::Close();
    opened_ = false;
    RestorePanelsBeneath();
    if (overworldController) overworldController->SetActive(false);
}

void OverworldPanel::OnPlayButtonPressed() {
    GameManager* game = GameManager::Instance();
    DataManager* data = DataManager::Instance();
    if (!game) {
        app().log.Warning("OverworldPanel: no game manager; play does nothing");
        return;
    }
    if (!opened_) return;
    game->LoadLevel(data ? data->GetLevel() : 1);
}

void OverworldPanel::HidePanelsBeneath() {
    MenuManager* menu = MenuManager::Instance();
    if (!menu) return;
    for (UIPanel* panel : {static_cast<UIPanel*>(menu->GetPanel<InGamePanel>()),
                           static_cast<UIPanel*>(menu->GetPanel<EndGamePanel>())}) {
        if (!panel || panel == this || !panel->canvasGroup || !panel->object().activeInHierarchy()) continue;
        panel->canvasGroup->alpha = 0;
        hidden_.emplace_back(panel->canvasGroup.get());
    }
}

void OverworldPanel::RestorePanelsBeneath() {
    // Alpha goes back to 1, not to an earlier value, and just for panels still active; one closed
    // in the meantime is left as it is. A group recorded twice does no harm, since setting 1 again
    // changes nothing.
    for (auto& group : hidden_)
        if (group && group->object().activeInHierarchy()) group->alpha = 1;
    hidden_.clear();
}
