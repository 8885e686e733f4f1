#pragma once
// EndGamePanel: shown over the finished level. After a win it names the level just completed and
// offers Next; after a loss it says so, offers Skip level at once and Retry after 2 s of real time.
// From here the flow asks for an interstitial, may open the gift box and the instant offer, and
// then opens the level map or loads the next level.
#include <string>

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "game/core/UIPanel.h"
#include "game/ui/EndScreen.h"

class EndGamePanel final : public UIPanel, public EndScreen {
public:
    eng::Ref<eng::SceneObject> nextButton;
    eng::Ref<eng::SceneObject> retryButton;
    eng::Ref<eng::SceneObject> skipLevelButton;
    eng::Ref<eng::Text> endGameText;
    /// Optional: the celebration shown only after a win, and the look shown only after a loss.
    eng::Ref<eng::SceneObject> winDecor;
    eng::Ref<eng::SceneObject> loseDecor;

    /// Real seconds after a loss before Retry shows.
    static constexpr float kRetryDelay = 2;

    static void Describe(eng::Fields<EndGamePanel>& f) {
        UIPanel::Describe(f);
        f("nextButton", &EndGamePanel::nextButton)("retryButton", &EndGamePanel::retryButton)(
            "skipLevelButton", &EndGamePanel::skipLevelButton)("endGameText", &EndGamePanel::endGameText)(
            "winDecor", &EndGamePanel::winDecor)("loseDecor", &EndGamePanel::loseDecor);
        f.Method("OnNextButtonPressed", &EndGamePanel::OnNextButtonPressed)
            .Method("OnRetryButtonPressed", &EndGamePanel::OnRetryButtonPressed)
            .Method("OnSkipLevelButtonPress", &EndGamePanel::OnSkipLevelButtonPress);
    }

    void Open() override;
    void Win();
    void GameOver();
    void OnNextButtonPressed();
    void OnRetryButtonPressed();
    /// The Skip level button: the in-game panel's skip (rewarded ad), the game's only skip.
    void OnSkipLevelButtonPress();

    // ---- EndScreen (the gift box's calls) ----
    void ShowNext(bool shown) override { SetShown(nextButton, shown); }
    void GoOn() override { OnNextButtonPressed(); }
    void HideResultLine() override {
        if (endGameText) endGameText->object().SetActive(false);
    }

    /// "关卡" + level + "完成    " (four trailing spaces).
    static std::string WinLine(int completedLevel);
    static constexpr const char* kLostLine = "关卡失败";

private:
    static void SetShown(const eng::Ref<eng::SceneObject>& o, bool on) {
        if (o) o->SetActive(on);
    }
};
