#pragma once
// InstantOfferPanel: the offer of closed gifts on selected levels. It arrives with the
// reward-panel work; until a scene carries one, OpenPanel finds none and the flow goes on.

#include "game/core/UIPanel.h"

class InstantOfferPanel : public UIPanel {
public:
    static void Describe(eng::Fields<InstantOfferPanel>& f) { UIPanel::Describe(f); }
};
