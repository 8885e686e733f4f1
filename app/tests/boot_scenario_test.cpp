// A first launch played as a player would: the consent panel answered by taps, then the game.

#include <gtest/gtest.h>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"

namespace {

// Loads scene 0 on an offline platform over a temporary folder, then drives it only through
// simulated pointer input. SetUp stores the input system that Tap relies on; each tap goes from
// object path to screen point to a press and a release.
struct BootScenario : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    void SetUp() override {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {}, /*offline=*/true)));
        app::EngineSetup setup;
        input = app::InstallEngine(t.app(), setup).input;
        ASSERT_TRUE(t->LoadSceneNow(0));
    }
    void Tap(const std::string& path) {
        eng::SceneObject* obj = t->Find(path);
        ASSERT_NE(obj, nullptr) << path;
        auto p = input->ScreenPointOf(*obj);
        ASSERT_TRUE(p) << path;
        auto hit = input->RaycastAll(*p);
        ASSERT_TRUE(hit) << "nothing under " << path;
        // Press and release each get a frame of their own, so the game runs once with the pointer
        // down and once with it up.
        input->SetPointer(true, *p);
        t.Frame();
        input->SetPointer(false, *p);
        t.Frame();
    }
};

TEST_F(BootScenario, ConsentAnsweredByTapsLeadsIntoTheGame) {
    // The panel is looked up afresh on each check, so it may be missing or inactive at first.
    ASSERT_TRUE(t.RunUntil(
        [&] {
            auto* panel = t->Find("TavoCore/GDPRPanel/Panel");
            return panel && panel->activeInHierarchy();
        },
        20));
    t.RunSeconds(0.5);
    Tap("TavoCore/GDPRPanel/Panel/ConsentBox");
    Tap("TavoCore/GDPRPanel/Panel/OkButton");
    // The default of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(eng::Platform::Of(t.app()).prefs.GetInt("kestrel_consent", -1), 1);
    EXPECT_TRUE(t.RunUntil([&] { return t->activeSceneIndex() == 1; }, 20));
}

}  // namespace
