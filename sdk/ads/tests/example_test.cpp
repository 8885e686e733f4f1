// The ad test screen (scene 2): one bound button per handler, and the handlers doing what they say.

#include "sdk/ads/Example.h"
#include "engine/ui/Button.h"
#include "sdk/ads/tests/AdsFixture.h"

namespace {

using TavoSdk::Advertisements;

// Loads scene 2 directly, with its own TavoCore, and reports that consent does not apply, so the
// ads are prepared without a panel to answer.
struct ExampleScreen : ::testing::Test {
    adstest::AdsApp a;
    TavoSdk::Example* example = nullptr;
    void SetUp() override {
        ASSERT_TRUE(a.app().LoadSceneNow(2));
        // One frame starts the scene's components before the network reports; the next lets them
        // act on the report.
        a.t().Frame();
        a.mediation.FireInitialized(svc::ConsentDialogState::DoesNotApply);
        a.t().Frame();
        example = a.Find("Example")->GetComponent<TavoSdk::Example>();
        ASSERT_TRUE(example);
    }
    // Invokes the bound handlers directly, without a tap. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void Click(const std::string& button) {
        eng::SceneObject* o = a.Find(("Example/Canvas/" + button).c_str());
        ASSERT_TRUE(o) << button;
        o->GetComponent<eng::Button>()->onClick.Invoke();
    }
};

TEST_F(ExampleScreen, EveryHandlerHasItsButton) {
    struct Row {
        const char* button;
        const char* method;
    } rows[] = {{"Interstitial", "InsterstitialClick"},
                {"Rewarded", "RewardClick"},
                {"Banner", "BannerCick"},
                {"Win", "WinClick"},
                {"Debugger", "DebuggerClick"},
                {"HouseInterstitial", "ShowTavoInterstitial"},
                {"HouseReward", "ShowTavoReward"}};
    for (const Row& r : rows) {
        eng::SceneObject* o = a.Find((std::string("Example/Canvas/") + r.button).c_str());
        ASSERT_TRUE(o) << r.button;
        // The persistent list holds the bindings that come with the scene. Name, target and
        // resolved call are checked apart, since a right name alone does not prove a callable
        // binding.
        auto& calls = o->GetComponent<eng::Button>()->onClick.persistent;
        ASSERT_EQ(calls.size(), 1u) << r.button;
        EXPECT_EQ(calls[0].method, r.method);
        EXPECT_EQ(calls[0].target.get(), example) << r.button;
        EXPECT_TRUE(calls[0].call) << r.button;
    }
    // The test screen stays: its TavoCore does not load the game scene.
    a.t().RunSeconds(5);
    EXPECT_EQ(a.app().activeSceneIndex(), 2);
}

TEST_F(ExampleScreen, HandlersReachTheFacade) {
    EXPECT_FALSE(a.Active("Example/Canvas/RewardCallbackTest"));
    a.mediation.rewardedReady = true;
    Click("Rewarded");
    // The callbacks are fired in the order of a real viewing: shown, rewarded, closed. The result
    // is looked for after a further 1.2 s.
    a.mediation.rewarded.displayed.Fire(a.mediation.Info(a.Rw()));
    a.mediation.rewarded.receivedReward.Fire(a.mediation.Info(a.Rw()));
    a.mediation.rewarded.hidden.Fire(a.mediation.Info(a.Rw()));
    a.t().RunSeconds(1.2);
    EXPECT_TRUE(a.Active("Example/Canvas/RewardCallbackTest"));

    // The banner is already up after SetUp, so the first click hides it and the second brings it
    // back.
    Click("Banner");
    EXPECT_FALSE(Advertisements::isBannerActive());
    Click("Banner");
    EXPECT_TRUE(Advertisements::isBannerActive());

    a.app().clock.Move(60);
    a.mediation.interstitialReady = true;
    Click("Interstitial");
    EXPECT_EQ(a.mediation.calls.Count("ShowInterstitial"), 1);
    Click("Debugger");
    EXPECT_EQ(a.mediation.calls.Count("ShowMediationDebugger"), 1);
    Click("HouseReward");  // no house ad before the house-ad manager is up: nothing
    Click("HouseInterstitial");
    Click("Win");
}

}  // namespace
