#pragma once
// OverworldPanel: the level map's screen panel. It shows and hides the 3D map with itself and
// offers the play button, which loads the saved level whatever the camera shows.

#include <vector>

#include "engine/ui/Graphic.h"
#include "game/core/UIPanel.h"

class OverworldPanel : public UIPanel {
public:
    /// The map's scene object; found through OverworldController::Instance at the first opening
    /// when left empty.
    eng::Ref<eng::SceneObject> overworldController;
    /// The play button's label, showing the level the button starts (optional).
    eng::Ref<eng::Text> playLevelText;

    static void Describe(eng::Fields<OverworldPanel>& f) {
        UIPanel::Describe(f);
        f("overworldController", &OverworldPanel::overworldController)("playLevelText",
                                                                       &OverworldPanel::playLevelText);
        f.Method("OnPlayButtonPressed", &OverworldPanel::OnPlayButtonPressed);
    }

    void Open() override;
    void Close() override;
    /// Loads the saved level; ignored until the panel manager has opened the map (in the first
    /// moments of the scene every panel is still shown as authored).
    void OnPlayButtonPressed();

private:
    /// The 3D map is drawn before every panel, so the panels it opens over (the level's in-game
    /// and end panels, which stay open beneath it) are made see-through while it is shown.
    void HidePanelsBeneath();
    void RestorePanelsBeneath();
    std::vector<eng::Ref<eng::CanvasGroup>> hidden_;
    bool opened_ = false;  // opened by the panel manager, not merely shown by its authored state
};
