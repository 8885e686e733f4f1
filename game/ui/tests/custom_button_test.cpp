// The game's pressable buttons, tapped through the real pointer path: the uniform 0.22 s pop from
// the x scale, taps during the pop ignored, the delayed action on game time, one listener however
// often the button is shown again, and a button hidden mid-pop coming back whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/testkit/Player.h"
#include "app/testkit/WindowedGame.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "game/ui/CustomButtonBase.h"

namespace {

using Tavo::UI::CustomActionButton;

// Builds a single button on a bare canvas from JSON, with no game scene, and counts how often its
// action fires.
struct PopButton : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    app::test::Player player{t};
    CustomActionButton* cab = nullptr;
    eng::SceneObject* obj = nullptr;
    int actions = 0;

    void SetUp() override {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(t.app(), setup);
        auto j = eng::ParseJson(R"({ "name": "Canvas", "rect": {}, "components": [ { "type": "Canvas" } ],
          "children": [ { "name": "B", "rect": { "sizeDelta": [300, 150] },
            "components": [ { "type": "Image" }, { "type": "Button" }, { "type": "CustomActionButton" } ] } ] })");
        ASSERT_TRUE(j);
        ASSERT_NE(t->InstantiateJson(*j, nullptr, "test"), nullptr);
        obj = t->Find("Canvas/B");
        ASSERT_NE(obj, nullptr);
        cab = obj->GetComponent<CustomActionButton>();
        ASSERT_NE(cab, nullptr);
        cab->action.AddListener([this] { ++actions; });
        t.Frame();
    }
    eng::Vec3 Scale() const { return obj->transform().localScale; }
    eng::Button& Button() const { return *obj->GetComponent<eng::Button>(); }
};

TEST_F(PopButton, PopsUniformlyFromTheXScaleAndSettlesThere) {
    // The axes differ on purpose: y and z have to take over the x value of 2 instead of popping
    // from their own 1.
    obj->transform().localScale = {2, 1, 1};
    cab->OnButtonPressed();
    EXPECT_FALSE(Button().interactable);
    t.RunSeconds(0.1);
    // Near its peak the pop is about 1.1 times the starting scale, so 2 becomes 2.2 on each axis.
    for (float axis : {Scale().x, Scale().y, Scale().z}) EXPECT_NEAR(axis, 2.2f, 0.03f);
    t.RunSeconds(0.15);
    // At 0.25 s the 0.22 s pop is over, so the scale is back at 2 and the button accepts presses
    // again.
    for (float axis : {Scale().x, Scale().y, Scale().z}) EXPECT_NEAR(axis, 2.0f, 1e-4f);
    EXPECT_TRUE(Button().interactable);
    EXPECT_FALSE(cab->popping());
}

TEST_F(PopButton, ASecondTapDuringThePopDoesNothing) {
    player.Tap("Canvas/B");
    EXPECT_EQ(actions, 1);
    t.RunSeconds(0.05);
    player.Tap("Canvas/B");
    EXPECT_EQ(actions, 1) << "within 0.22 s of the first";
    // Takes the time since the first tap past 0.22 s, so the third tap counts.
    t.RunSeconds(0.25);
    player.Tap("Canvas/B");
    EXPECT_EQ(actions, 2);
}

TEST_F(PopButton, TheDelayedActionWaitsForGameTime) {
    cab->delayed = true;
    player.Tap("Canvas/B");
    EXPECT_EQ(actions, 0);
    // At time scale 0 a full second of frames adds no game time, so the delay must not advance;
    // the 0.2 s after the scale returns to 1 is enough to finish it.
    t->time.timeScale = 0;  // an ad on screen
    t.RunSeconds(1.0);
    EXPECT_EQ(actions, 0) << "0.15 s of game time has not passed";
    t->time.timeScale = 1;
    t.RunSeconds(0.2);
    EXPECT_EQ(actions, 1);
}

TEST_F(PopButton, ShowingTheButtonAgainKeepsOneListener) {
    // If each showing added a listener without dropping the last, the count would grow with every
    // round and one tap would fire the action several times.
    for (int i = 0; i < 3; ++i) {
        obj->SetActive(false);
        t.Frame();
        obj->SetActive(true);
        t.Frame();
    }
    EXPECT_EQ(Button().onClick.ListenerCount(), 1u);
    player.Tap("Canvas/B");
    EXPECT_EQ(actions, 1);
}

TEST_F(PopButton, AButtonHiddenMidPopComesBackAtItsSizeAndPressable) {
    // The Go button hides itself when pressed; the next level shows it again.
    player.Tap("Canvas/B");
    t.RunSeconds(0.05);
    ASSERT_TRUE(cab->popping());
    obj->SetActive(false);
    // Longer than the whole pop, so the pop's time runs out while the button is hidden. It must
    // not come back stuck at an enlarged scale or still refusing presses.
    t.RunSeconds(0.5);
    obj->SetActive(true);
    t.Frame();
    for (float axis : {Scale().x, Scale().y, Scale().z}) EXPECT_NEAR(axis, 1.0f, 1e-4f);
    EXPECT_TRUE(Button().interactable);
    player.Tap("Canvas/B");
    // The first tap counted before the button was hidden, so 2 means the tap after its return
    // worked too.
    EXPECT_EQ(actions, 2);
}

}  // namespace
