/*
 * Enters the game's UI component types in the engine's registry in one pass, pairing each C++ type
 * with a string name. The name is written out by hand, so renaming a class leaves its registered
 * name as it was.
 */
#include "game/ui/Registration.h"

#include "engine/core/Registry.h"
#include "game/ui/ConfettiBurst.h"
#include "game/ui/CoveredHud.h"
#include "game/ui/CursorCanvas.h"
#include "game/ui/CustomButtonBase.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/InstantOfferPanel.h"
#include "game/ui/LossCard.h"
#include "game/ui/PlayOnlyHint.h"
#include "game/ui/PopIn.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/ShopButton.h"
#include "game/ui/StoreButton.h"
#include "game/ui/StoreGrid.h"
#include "game/ui/StorePanel.h"
#include "game/ui/WatchAndGetPanel.h"

void RegisterGameUiComponents(eng::ComponentRegistry& r) {
    r.Add<InGamePanel>("InGamePanel");
    r.Add<StorePanel>("StorePanel");
    r.Add<WatchAndGetPanel>("WatchAndGetPanel");
    r.Add<InstantOfferPanel>("InstantOfferPanel");
    // Shares a header with InstantOfferPanel, so it has no include of its own; FlashOnEnable,
    // PlayOnlyButton and SettingsSwitch likewise come with StoreGrid, PlayOnlyHint and
    // SettingsPanel.
    r.Add<GiftSlot>("GiftSlot");
    r.Add<StoreButton>("StoreButton");
    r.Add<StoreGrid>("StoreGrid");
    r.Add<FlashOnEnable>("FlashOnEnable");
    r.Add<ShopButton>("ShopButton");
    r.Add<PlayOnlyHint>("PlayOnlyHint");
    r.Add<PlayOnlyButton>("PlayOnlyButton");
    r.Add<CoveredHud>("CoveredHud");
    r.Add<EndGamePanel>("EndGamePanel");
    r.Add<LossCard>("LossCard");
    r.Add<ConfettiBurst>("ConfettiBurst");
    r.Add<PopIn>("PopIn");
    r.Add<SettingsPanel>("SettingsPanel");
    r.Add<SettingsSwitch>("SettingsSwitch");
    // The registered name leaves out the Tavo::UI namespace.
    r.Add<Tavo::UI::CustomButtonBase>("CustomButtonBase");
    r.Add<Tavo::UI::CustomActionButton>("CustomActionButton");
    r.Add<CursorCanvas>("CursorCanvas");
    r.Add<CursorOverlaySwitch>("CursorOverlaySwitch");
}
