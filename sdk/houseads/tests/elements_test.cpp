// The house-ad elements on their own, from the real template: delayed shows, the slide-ins'
// timing and clamping, the install button's fixed wait, and the mute toggle.

#include <gtest/gtest.h>

#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/EndCard.h"
#include "sdk/houseads/TavoAdsCore.h"
#include "sdk/houseads/Video.h"
#include "sdk/houseads/tests/HouseAdsFixture.h"

namespace {

using namespace TavoSdk::Ads;

// Instantiates the player template but never initializes its AdCore, so the tests drive each
// element directly and simulated time moves only with the frames they run.
struct Elements : ::testing::Test {
    houseadstest::HouseAdsApp h;
    eng::SceneObject* root = nullptr;
    void SetUp() override {
        auto tmpl = h.app().assets.Load<eng::Template>(TavoSdk::TavoAdsCore::TEMPLATE_PATH);
        ASSERT_TRUE(tmpl);
        root = h.app().Instantiate(*tmpl);
        ASSERT_TRUE(root);
        for (Element* e :
             {static_cast<Element*>(Get<CloseButton>()), static_cast<Element*>(Get<SkipButton>()),
              static_cast<Element*>(Get<Timer>()), static_cast<Element*>(Get<Video>())})
            e->Init();
        Get<StoreButton>()->Init();
        Get<StoreButton>()->SetUp(nullptr);
    }
    template <class T>
    T* Get() {
        return root->GetComponentInChildren<T>(true);
    }
};

// Hide does not cancel a pending Show(1): after 0.95 s the button is still hidden, and at 1.05 s
// it appears although Hide came later.
TEST_F(Elements, DelayedShowHappensEvenAfterAHide) {
    CloseButton* close = Get<CloseButton>();
    close->Show(0);
    EXPECT_EQ(close->Alpha(), 1);  // the same frame
    close->Hide();
    close->Show(1);
    close->Hide();
    h.RunFor(0.95);
    EXPECT_EQ(close->Alpha(), 0);
    h.RunFor(0.1);
    EXPECT_EQ(close->Alpha(), 1);
}

// The slide starts 500 units left of home, so one short frame must land strictly between the two.
TEST_F(Elements, SkipSlidesAtOnceAndALongFrameFinishesTheSlide) {
    SkipButton* skip = Get<SkipButton>();
    float home = skip->initPos.x;
    skip->Show(1);  // the slide starts now; only the visibility waits
    h.t.Frame();
    EXPECT_GT(skip->pivot->localPosition.x, home - 500);
    EXPECT_LT(skip->pivot->localPosition.x, home);
    EXPECT_EQ(skip->Alpha(), 0);
    // The step stays at 0.5 s for both remaining frames. The first overshoots the slide, which
    // must stop exactly at home; the second takes the total past the 1 s visibility delay.
    h.t.dt = 0.5;  // one frame longer than the 0.2 s slide
    h.t.Frame();
    EXPECT_FLOAT_EQ(skip->pivot->localPosition.x, home);
    h.t.Frame();
    EXPECT_EQ(skip->Alpha(), 1);
}

// Show(0) still waits 5 s: hidden and 500 units to the right at 4.9 s, visible at 5.05 s, and back
// home by 5.3 s.
TEST_F(Elements, InstallButtonWaitsFiveSecondsWhateverTheDelay) {
    StoreButton* store = Get<StoreButton>();
    float home = store->initPos.x;
    store->Show(0);
    h.RunFor(4.9);
    EXPECT_EQ(store->Alpha(), 0);
    EXPECT_FLOAT_EQ(store->pivot->localPosition.x, home + 500);
    h.RunFor(0.15);
    EXPECT_EQ(store->Alpha(), 1);
    h.RunFor(0.25);
    EXPECT_FLOAT_EQ(store->pivot->localPosition.x, home);
}

TEST_F(Elements, MuteTwiceRestoresTheSoundAndItsPicture) {
    Video* video = Get<Video>();
    // A null owner is allowed, as RejectAd tests adCore before using it.
    video->SetUp(false, h.server.Url("/media/mute.mp4"), nullptr);
    ASSERT_TRUE(video->muteButton);
    video->muteButton->onClick.Invoke();
    EXPECT_TRUE(video->videoPlayer->GetDirectAudioMute(0));
    EXPECT_EQ(video->muteIcon->sprite.path(), "pictures/houseads/sound_off.png");
    video->muteButton->onClick.Invoke();
    EXPECT_FALSE(video->videoPlayer->GetDirectAudioMute(0));
    EXPECT_EQ(video->muteIcon->sprite.path(), "pictures/houseads/sound_on.png");
}

}  // namespace
