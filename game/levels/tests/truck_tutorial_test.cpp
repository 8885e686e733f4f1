// The tutorial trucks in the game scene, played through the real pointer: the pointing hand of
// level 1 demonstrates the drag until its strap is fastened and then leaves the Go button's hand
// alone on screen; the Go-button hint shows after a fastening on the truck levels below 4 only,
// hides at Go, and is not carried over to the car levels that follow.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/levels/Belt_Truck.h"
#include "game/ui/InGamePanel.h"

namespace {

// Plays a truck level with scripted drags and looks at which hint objects are active afterwards.
// The constructor writes player data with the wanted level into a temporary folder and installs
// the engine on it; Start then loads the scene and waits for the strap's end to appear. Only after
// that can Play and Fasten run, since their scripts name objects of the loaded level. The tests
// build a new scene for each level, so no progress carries over.
struct TruckScene {
    // Declared before the app so that it is destroyed after it: the folder outlives the platform
    // service that uses it.
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    std::string root;

    explicit TruckScene(int level) {
        eng::Json pd = eng::ParseJson(*t->ReadContent("playerData.json")).value_or(eng::Json::object());
        pd["level"] = level;
        data.Write("playerData.json", pd.dump());
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
        app::test::SwitchLevelMapOff(t.app());  // straight into the truck level
        char name[16];
        // Levels are padded to two digits, so 1 gives Level01 and 10 gives Level10.
        std::snprintf(name, sizeof name, "Level%02d", level);
        root = name;
    }
    bool Start() {
        if (!t->LoadSceneNow(1)) return false;
        return t.RunUntil([] { return GameManager::Instance() && GameManager::Instance()->currentLevel; },
                          5) &&
               t.RunUntil([&] { return Shown(root + "/Ropes/Belt1/End"); }, 5);
    }
    // An object that does not exist counts as not shown, which lets Start poll before the level is
    // there. A hidden parent hides it too.
    bool Shown(const std::string& path) {
        eng::SceneObject* o = t->Find(path);
        return o && o->activeInHierarchy();
    }
    // Takes one or more steps separated by commas. False means that the script did not load, did
    // not finish in time or failed.
    bool Play(const std::string& steps) {
        if (!input->LoadScript(R"({"steps": [)" + steps + "]}")) return false;
        return t.RunUntil([&] { return !input->scriptRunning(); }, 10) && !input->scriptFailed();
    }
    // True says only that the drag ran, so the tests check its effect themselves.
    bool Fasten() {
        return Play(R"({"drag": {"from": ")" + root + R"(/Ropes/Belt1/End", "to": ")" + root +
                    R"(/Buckles/Buckle1", "seconds": 0.4}}, {"wait": 0.3})");
    }
};

TEST(TruckTutorial, TheMovingHandGivesWayToTheGoHandOnceTheStrapIsFastened) {
    TruckScene s(1);
    ASSERT_TRUE(s.Start());
    const std::string moving = s.root + "/Hand/Moving", goHand = "Canvas/InGamePanel/GoButton/Hand";
    auto anyHandOnTheTruck = [&] {
        eng::SceneObject* hands = s.t->Find(s.root + "/Hand");
        if (!hands) return false;
        for (eng::Transform* c : hands->transform().children())
            if (c->object().activeInHierarchy()) return true;
        return false;
    };
    EXPECT_TRUE(s.Shown(moving));
    EXPECT_FALSE(s.Shown(goHand));
    eng::Vec3 a = s.t->Find(moving)->transform().position();
    s.t.RunSeconds(0.5);
    EXPECT_GT((s.t->Find(moving)->transform().position() - a).Length(), 0.05f) << "the hand shows the drag";

    ASSERT_TRUE(s.Fasten());
    EXPECT_FALSE(anyHandOnTheTruck()) << "nothing left pointing at the hook";
    EXPECT_TRUE(s.Shown(goHand));
    // Pulled out again, the strap does not bring the drag hand back: the player has done it once.
    ASSERT_TRUE(s.Play(R"({"drag": {"from": ")" + s.root + R"(/Ropes/Belt1/End", "to": ")" + s.root +
                       R"(/Truck/Cab", "seconds": 0.3}}, {"wait": 0.3})"));
    ASSERT_FALSE(s.t->Find(s.root + "/Ropes/Belt1/End")->GetComponent<Belt_Truck>()->isConnected);
    EXPECT_FALSE(anyHandOnTheTruck());

    ASSERT_TRUE(s.Fasten());
    ASSERT_TRUE(s.Play(R"({"tap": "Canvas/InGamePanel/GoButton"}, {"wait": 0.5})"));
    ASSERT_EQ(GameManager::Instance()->gameState, GameState::countdown);
    EXPECT_FALSE(anyHandOnTheTruck()) << "through the drive";
    EXPECT_FALSE(s.t->Find(goHand)->activeSelf()) << "Go hides its hand";
}

TEST(TruckTutorial, TheGoHintShowsAfterAFasteningBelowLevelFourOnly) {
    struct Case {
        int level;
        bool hint;
    };
    for (Case c : {Case{1, true}, Case{3, true}, Case{7, false}, Case{10, false}}) {
        SCOPED_TRACE(c.level);
        TruckScene s(c.level);
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(s.Fasten());
        // The hint is a child of the button, so the button must be visible for a missing hint to
        // mean anything.
        EXPECT_TRUE(s.Shown("Canvas/InGamePanel/GoButton"));
        EXPECT_EQ(s.Shown("Canvas/InGamePanel/GoButton/Hand"), c.hint);
    }
}

TEST(TruckTutorial, TheGoHintIsNotCarriedOverToTheCarLevelsPlayedNext) {
    // Level 3 is the last truck with the hint, level 4 the first car level.
    TruckScene s(3);
    ASSERT_TRUE(s.Start());
    const std::string goHand = "Canvas/InGamePanel/GoButton/Hand";
    ASSERT_TRUE(s.Fasten());
    ASSERT_TRUE(s.Shown(goHand));
    // Skipped before Go (the rewarded ad paid out), and won the usual way after Go.
    GameManager* gm = GameManager::Instance();
    auto levelName = [&] { return gm->currentLevel ? gm->currentLevel->object().name : std::string(); };
    MenuManager::Instance()->GetPanel<InGamePanel>()->SkipLevel();
    ASSERT_TRUE(s.t.RunUntil([&] { return levelName() == "Level04"; }, 3));
    ASSERT_TRUE(s.t.RunUntil([&] { return s.Shown("Level04/Ropes/Belt1/End"); }, 5));
    s.t.RunSeconds(0.5);
    ASSERT_TRUE(s.Play(
        R"({"drag": {"from": "Level04/Ropes/Belt1/End", "to": "Level04/Buckles/Buckle1", "seconds": 0.4}},
                         {"wait": 0.3})"));
    EXPECT_TRUE(s.Shown("Canvas/InGamePanel/GoButton"));
    EXPECT_FALSE(s.Shown(goHand)) << "after a skip";

    DataManager::Instance()->SetLevel(3);  // the truck belts read the saved level
    gm->LoadLevel(3);
    ASSERT_TRUE(s.t.RunUntil([&] { return s.Shown("Level03/Ropes/Belt1/End"); }, 5));
    s.t.RunSeconds(0.5);
    ASSERT_TRUE(s.Fasten());
    ASSERT_TRUE(s.t->Find("Level03/Ropes/Belt1/End")->GetComponent<Belt_Truck>()->isConnected);
    ASSERT_TRUE(s.Shown("Canvas/InGamePanel/GoButton"));
    ASSERT_TRUE(s.Shown(goHand));
    ASSERT_TRUE(
        s.Play(R"({"tap": "Canvas/InGamePanel/GoButton"}, {"wait": 0.2}, {"key": "W"}, {"wait": 0.2})"));
    ASSERT_EQ(gm->gameState, GameState::pause);
    gm->LoadLevel(DataManager::Instance()->GetLevel());
    ASSERT_TRUE(s.t.RunUntil([&] { return s.Shown("Level04/Ropes/Belt1/End"); }, 5));
    s.t.RunSeconds(0.5);
    ASSERT_TRUE(s.Play(
        R"({"drag": {"from": "Level04/Ropes/Belt1/End", "to": "Level04/Buckles/Buckle1", "seconds": 0.4}},
                         {"wait": 0.3})"));
    EXPECT_TRUE(s.Shown("Canvas/InGamePanel/GoButton"));
    EXPECT_FALSE(s.Shown(goHand)) << "after a win";
}

}  // namespace
