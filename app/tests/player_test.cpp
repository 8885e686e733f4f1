// The test player fails loudly: a tap on nothing, a drag to an object that is not there and a
// wait that runs out each fail the test with words that name what was missing, so a scenario
// test never passes by doing nothing.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/testkit/Player.h"
#include "app/testkit/WindowedGame.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Button.h"

namespace {

// Builds a small app with a canvas holding one button and one inactive object, then drives it
// through the test player. The button's listener counts clicks in the fixture, so a test can tell
// an input that reached the button from a call that merely returned true. The failure cases run
// the player with GoogleTest's failure reporting intercepted, then check the return value and the
// captured message. Members are destroyed in reverse order, so the player goes before the app it
// was built on, and the app before its data folder.
struct PlayerOnAButton : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t;
    app::test::Player player{t};
    int clicks = 0;

    void SetUp() override {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(t.app(), setup);
        auto j = eng::ParseJson(R"({ "name": "Canvas", "rect": {}, "components": [ { "type": "Canvas" } ],
          "children": [ { "name": "B", "rect": { "sizeDelta": [300, 150] },
                          "components": [ { "type": "Image" }, { "type": "Button" } ] },
                        { "name": "Hidden", "active": false, "rect": {} } ] })");
        ASSERT_TRUE(j);
        ASSERT_NE(t->InstantiateJson(*j, nullptr, "test"), nullptr);
        t->Find("Canvas/B")->GetComponent<eng::Button>()->onClick.AddListener([this] { ++clicks; });
        t.Frame();
    }
};

TEST_F(PlayerOnAButton, ATapReachesTheButtonThroughThePointer) {
    EXPECT_TRUE(player.Tap("Canvas/B"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(PlayerOnAButton, EveryMissEndsInAFailureThatNamesIt) {
    // Logged before the cases run, so the last check finds a line that is already there.
    t->log.Message("present line");
    struct Case {
        const char* name;
        std::function<bool(app::test::Player&)> play;
        const char* said;
    } cases[] = {
        {"tap on a missing object", [](auto& p) { return p.Tap("Canvas/Nope"); }, "no object at Canvas/Nope"},
        {"tap on a point with nothing under it", [](auto& p) { return p.Tap("Canvas/Hidden"); },
         "Canvas/Hidden"},
        {"drag from a missing object", [](auto& p) { return p.Drag("Canvas/Gone", "Canvas/B"); },
         "drag Canvas/Gone to Canvas/B: the step failed"},
        {"wait for an object that never shows", [](auto& p) { return p.WaitFor("Canvas/Hidden", true, 0.2); },
         "for Canvas/Hidden to show"},
        {"wait for a log line that never comes", [](auto& p) { return p.WaitForLog("absent line", 0.2); },
         "\"absent line\""},
    };
    // The result array is new for each case, so its count covers that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::TestPartResultArray failures;
        // The inner block bounds the interception: the reporter's destructor restores normal
        // reporting, so the checks after it count against this test.
        bool ok = true;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            ok = c.play(player);
        }
        EXPECT_FALSE(ok);
        // Must stop here on a mismatch, since the next check reads entry 0. Exactly one also rules
        // out a miss reported twice.
        ASSERT_EQ(failures.size(), 1);
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.said), std::string::npos)
            << failures.GetTestPartResult(0).message();
    }
    // Covers the drag too, whose target is the button itself.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(player.WaitForLog("present line", 0.1));
}

}  // namespace
