#pragma once
// WatchAndGetPanel: the gift box that fills over won levels. The box itself arrives with the
// reward-panel work; until a scene carries one, OpenPanel finds none and the flow goes on.

#include "game/core/UIPanel.h"

class WatchAndGetPanel : public UIPanel {
public:
    static void Describe(eng::Fields<WatchAndGetPanel>& f) { UIPanel::Describe(f); }
    /// One fill step for the level just won.
    virtual void WatchAndGet(int completedLevel) { (void)completedLevel; }
};
