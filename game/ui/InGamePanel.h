#pragma once
// InGamePanel: the overlay while a level is played: title, restart, skip (rewarded), Go, the
// Go-button hand, the shop button with its drag hint, and the countdown label. The Go hand is
// shown by the truck belts of the first levels; each attempt starts without it and Go hides it.

#include "engine/ui/Graphic.h"
#include "game/core/UIPanel.h"
#include "game/ui/ShopButton.h"

class InGamePanel final : public UIPanel {
public:
    eng::Ref<eng::Text> inGameText;
    eng::Ref<eng::SceneObject> skiplevelButton;
    eng::Ref<eng::SceneObject> restartButton;
    eng::Ref<eng::SceneObject> goButton;
    eng::Ref<eng::SceneObject> goButtonHand;
    eng::Ref<eng::SceneObject> dragToMove;
    eng::Ref<ShopButton> shopButton;
    eng::Ref<eng::Text> countDownText;

    static void Describe(eng::Fields<InGamePanel>& f) {
        UIPanel::Describe(f);
        f("inGameText", &InGamePanel::inGameText)("skiplevelButton", &InGamePanel::skiplevelButton)(
            "restartButton", &InGamePanel::restartButton)("goButton", &InGamePanel::goButton)(
            "goButtonHand", &InGamePanel::goButtonHand)("dragToMove", &InGamePanel::dragToMove)(
            "shopButton", &InGamePanel::shopButton)("countDownText", &InGamePanel::countDownText);
        f.Method("OnRestartButtonPressed", &InGamePanel::OnRestartButtonPressed)
            .Method("OnSkipLevelButtonPress", &InGamePanel::OnSkipLevelButtonPress)
            .Method("OnGoButtonPressed", &InGamePanel::OnGoButtonPressed)
            .Method("OnShopButtonPressed", &InGamePanel::OnShopButtonPressed);
    }

    void Open() override;
    void ActivateGoButton();
    void SkipLevel();

    void OnRestartButtonPressed();
    void OnSkipLevelButtonPress();
    void OnGoButtonPressed();
    void OnShopButtonPressed();

    /// "关卡" + the level with at least two digits.
    static std::string TitleFor(int level);
};
