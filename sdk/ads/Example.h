#pragma once
// Example: the ad test screen (scene 2). Each handler is bound to one button and exercises one ad
// feature through the public operations of the ad facade, the house-ad manager and analytics.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"

namespace eng {
class SceneObject;
}

namespace TavoSdk {

class Example : public eng::Component {
public:
    eng::Ref<eng::SceneObject> rewardCallbackTest;  ///< shown when a reward callback arrives
    eng::Ref<eng::Text> remoteConnection;           ///< authored; never written here

    static void Describe(eng::Fields<Example>& f) {
        f("rewardCallbackTest", &Example::rewardCallbackTest)("remoteConnection", &Example::remoteConnection);
        f.Method("InsterstitialClick", &Example::InsterstitialClick);
        f.Method("RewardClick", &Example::RewardClick);
        f.Method("RewardCallback", &Example::RewardCallback);
        f.Method("BannerCick", &Example::BannerCick);
        f.Method("WinClick", &Example::WinClick);
        f.Method("DebuggerClick", &Example::DebuggerClick);
        f.Method("ShowTavoInterstitial", &Example::ShowTavoInterstitial);
        f.Method("ShowTavoReward", &Example::ShowTavoReward);
    }

    void Start() override;
    void InsterstitialClick();
    void RewardClick();
    void RewardCallback();
    void BannerCick();
    void WinClick();
    void DebuggerClick();
    void ShowTavoInterstitial();
    void ShowTavoReward();

    bool show_banner() const { return show_banner_; }

private:
    bool show_banner_ = true;
};

}  // namespace TavoSdk
