/*
 * Plays the shop button's show and hide as a 0.3 s scale to 1 or 0, giving the drag hint the same
 * tween when the in-game panel has one.
 */
#include "game/ui/ShopButton.h"

#include "game/core/MenuManager.h"
#include "game/ui/InGamePanel.h"

void ShopButton::ActiveState(bool s) {
    state = s;
    float to = s ? 1.0f : 0.0f;
    app().tweens.Scale(transform(), to, 0.3f).SetEase(curve);
    MenuManager* menu = MenuManager::Instance();
    InGamePanel* panel = menu ? menu->GetPanel<InGamePanel>() : nullptr;
    if (panel && panel->dragToMove)
        app().tweens.Scale(panel->dragToMove->transform(), to, 0.3f).SetEase(curve);
}
