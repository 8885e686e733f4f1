#pragma once
// WatchAndGetPanel: the gift box of the end-of-level screen. Every won level fills it one step;
// it is full after every n-th won level (n = remote_watchandget_interval), and then a rewarded ad
// collects a random locked rope or reel. While the box fills it holds back the end panel's Next.
// In direct mode (remote_direct_inter_on_off) it shows only on the step that fills it and the flow
// moves on by itself. The progress is recomputed from the level number at every win.

#include <string>

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "game/core/UIPanel.h"

class EndScreen;

class WatchAndGetPanel : public UIPanel {
public:
    eng::Ref<eng::SceneObject> giftBox;
    eng::Ref<eng::SceneObject> reward;
    eng::Ref<eng::SceneObject> collectButton;
    eng::Ref<eng::SceneObject> watchAndGetNextButton;
    eng::Ref<eng::Image> rewardImage;
    eng::Ref<eng::Image> boxFillImage;
    eng::Ref<eng::Text> boxPercentageText;
    /// The counter value of the running fill step (drives the percentage text).
    float currentAmount = 0;

    static constexpr float kGaugeSeconds = 1;
    static constexpr float kShowAtFill = 0.9f;
    static constexpr float kNoThanksDelay = 3;
    static constexpr const char* kNoThanksId = "nothx";

    static void Describe(eng::Fields<WatchAndGetPanel>& f) {
        UIPanel::Describe(f);
        f("giftBox", &WatchAndGetPanel::giftBox)("reward", &WatchAndGetPanel::reward)(
            "collectButton", &WatchAndGetPanel::collectButton)("watchAndGetNextButton",
                                                               &WatchAndGetPanel::watchAndGetNextButton)(
            "rewardImage", &WatchAndGetPanel::rewardImage)("boxFillImage", &WatchAndGetPanel::boxFillImage)(
            "boxPercentageText", &WatchAndGetPanel::boxPercentageText)("currentAmount",
                                                                       &WatchAndGetPanel::currentAmount);
        f.Method("OnCollectButtonPressed", &WatchAndGetPanel::OnCollectButtonPressed)
            .Method("OnNoThanksButtonPressed", &WatchAndGetPanel::OnNoThanksButtonPressed);
    }

    void Open() override;
    /// One fill step for `level`, the level just won.
    virtual void WatchAndGet(int level);
    void IncreaseBoxFillAmount(float amount);
    void OnCollectButtonPressed();
    void OnNoThanksButtonPressed();
    /// The collect ad paid out: unlock and show the prize.
    void WatchAndGetReward();

    /// "%" + clamp(floor(amount x 100), 0, 100): the percent sign comes first.
    static std::string PercentText(float amount);
    /// The gauge before the step for `level`: (1 / n) x ((level - 1) mod n), in single precision.
    static float FillBefore(int level, int n);

private:
    void CountEnded(float target);
    static bool DirectMode();
    static EndScreen* EndPanel();
    static void SetNextShown(bool on);
    static void SetShown(const eng::Ref<eng::SceneObject>& o, bool on) {
        if (o) o->SetActive(on);
    }
};
