#pragma once
// OverworldPanel: the level map panel. The map itself arrives with the level-map work; this panel
// already opens and closes through the panel manager so start-up can show it.

#include "game/core/UIPanel.h"

class OverworldPanel : public UIPanel {
public:
    static void Describe(eng::Fields<OverworldPanel>& f) { UIPanel::Describe(f); }
};
