#pragma once
// StorePanel: the belt-skin store. Its tabs, items and unlocks arrive with the store; until then the
// panel opens and closes like any other and InitStore has nothing to build.

#include "game/core/UIPanel.h"

class StorePanel : public UIPanel {
public:
    static void Describe(eng::Fields<StorePanel>& f) { UIPanel::Describe(f); }
    virtual void InitStore() {}
};
