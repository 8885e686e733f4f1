#pragma once
// InGamePanel (stand-in until the game core lands).
#include "engine/ui/TextLabel.h"
#include "game/core/UIPanel.h"

class InGamePanel : public UIPanel {
public:
    eng::Ref<eng::SceneObject> goButton;
    eng::Ref<eng::SceneObject> goButtonHand;
    eng::Ref<eng::SceneObject> skiplevelButton;
    eng::Ref<eng::TextLabel> countDownText;
    static void Describe(eng::Fields<InGamePanel>& f) {
        UIPanel::Describe(f);
        f("goButton", &InGamePanel::goButton)("goButtonHand", &InGamePanel::goButtonHand)(
            "countDownText", &InGamePanel::countDownText);
    }
    void ActivateGoButton() {
        if (goButton && !goButton->activeSelf()) goButton->SetActive(true);
    }
    void OnSkipLevelButtonPress() {}
};
