// The level map of the shipped game scene, switched on, driven as a player would: open it after a
// win, watch the vehicle, drag the camera, press play.

#include <gtest/gtest.h>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldController.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InGamePanel.h"
#include "sdk/analytics/RemoteManager.h"

namespace {

struct MapTest : ::testing::Test {
    eng::test::TempDir data;
    eng::test::TestApp t{eng::test::TestAppOptions{"", 7}};
    OverworldController* map = nullptr;
    OverworldPanel* panel = nullptr;
    GameManager* gm = nullptr;

    /// The shipped game scene with the map switched on, start-up run to its end (the map open).
    void SetUp() override {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {})));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(t.app(), setup);
        ASSERT_TRUE(t->LoadSceneNow(1));
        auto* remote = TavoSdk::RemoteManager::Instance();
        remote->useRemote = false;
        remote->remote_overworld_on_off = true;
        gm = GameManager::Instance();
        ASSERT_TRUE(t.RunUntil([&] { return gm->isReady && DataManager::Instance()->isDataReady; }, 5));
        t.RunSeconds(0.2);
        map = OverworldController::Instance();
        panel = MenuManager::Instance()->GetPanel<OverworldPanel>();
        ASSERT_NE(map, nullptr);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(map->IsBuilt());
    }

    /// Saved level `level`, then the map opens (as after Next on the end panel).
    void Open(int level) {
        DataManager::Instance()->SetLevel(level);
        MenuManager::Instance()->OpenPanel<OverworldPanel>();
    }
    int Part() const {
        for (size_t p = 0; p < map->overworldParts.size(); ++p)
            if (map->vehiclePositioner->path.get() == map->overworldParts[p]->spline.get())
                return static_cast<int>(p);
        return -1;
    }
    double At() const { return map->vehiclePositioner->GetPosition(); }
    eng::Color Look(int node) const {
        return map->levelNodes[static_cast<size_t>(node)]->activeSurface->material.color;
    }
    eng::Input& input() { return *t->GetSystem<eng::Input>(); }
    /// Press at screen height `fromY`, move to `toY`, release; one frame each.
    void Drag(float fromY, float toY) {
        input().SetPointer(true, {270, fromY});
        t.Frame();
        input().SetPointer(true, {270, toY});
        t.Frame();
        input().SetPointer(false, {270, toY});
        t.Frame();
    }
    float Destination() const { return map->cameraDestination->localPosition.z; }
};

TEST_F(MapTest, StartUpOpensTheMapAndItsPlayButtonStartsTheSavedLevel) {
    EXPECT_FALSE(gm->currentLevel) << "no level under the first map";
    EXPECT_TRUE(panel->object().activeSelf());
    EXPECT_TRUE(map->object().activeSelf());
    ASSERT_TRUE(input().LoadScript(R"({"steps": [{"tap": "Canvas/OverworldPanel/PlayButton"}]})"));
    ASSERT_TRUE(t.RunUntil([&] { return !input().scriptRunning(); }, 3));
    t.RunSeconds(0.5);
    ASSERT_TRUE(gm->currentLevel);
    EXPECT_EQ(gm->currentLevel->object().name, "Level01");
    EXPECT_EQ(gm->gameState, GameState::play);
}

// In the scene's first moments every panel still shows as authored, the map's play button too:
// a press then must not load a level that start-up would cover with the map.
TEST(MapStartUp, PlayBeforeTheMapIsOpenedDoesNothing) {
    eng::test::TempDir data;
    eng::test::TestApp t{eng::test::TestAppOptions{"", 7}};
    t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, {})));
    app::EngineSetup setup;
    setup.network = false;
    app::InstallEngine(t.app(), setup);
    ASSERT_TRUE(t->LoadSceneNow(1));
    t.Frame();
    auto* panel = MenuManager::Instance()->GetPanel<OverworldPanel>();
    ASSERT_TRUE(panel && panel->object().activeInHierarchy()) << "shown as authored";
    panel->OnPlayButtonPressed();
    t.RunSeconds(1);
    EXPECT_FALSE(GameManager::Instance()->currentLevel);
    EXPECT_TRUE(panel->object().activeSelf()) << "start-up opened the map";
    panel->OnPlayButtonPressed();
    t.Frame();
    EXPECT_TRUE(GameManager::Instance()->currentLevel);
}

TEST_F(MapTest, BuiltOnceFromTheRepeatedPartsWithNumberedNodesAndTheEndPiece) {
    const int n = map->GetPartNodeCount();
    ASSERT_EQ(n, 10);
    ASSERT_GE(map->partAmount * n, 12 + n) << "every authored level plus one part";
    ASSERT_EQ(map->levelNodes.size(), static_cast<size_t>(map->partAmount * n));
    const float length = map->overworldParts[0]->partLength;
    for (size_t p = 0; p < map->overworldParts.size(); ++p)
        EXPECT_FLOAT_EQ(map->overworldParts[p]->transform().localPosition.z, length * static_cast<float>(p));
    EXPECT_EQ(map->levelNodes[0]->levelText->text, "1");
    EXPECT_EQ(map->levelNodes[13]->levelText->text, "14");
    EXPECT_EQ(map->levelNodes[39]->levelText->text, "40");
    EXPECT_FLOAT_EQ(map->MaxDistance(), length * static_cast<float>(map->partAmount) + 0.1f * length);
    // Node j of a part sits at the vehicle's stop j / n of its path.
    OverworldPart& part1 = *map->overworldParts[1];
    for (int j = 0; j < n; ++j) {
        eng::Vec3 node = part1.levelNodes[static_cast<size_t>(j)]->transform().position();
        eng::Vec3 stop =
            part1.spline->PointAt(static_cast<double>(static_cast<float>(j) / static_cast<float>(n)));
        EXPECT_LT(eng::Distance(node, stop), 1e-3f) << j;
    }
    EXPECT_NE(map->object().transform().Find("MapEnd"), nullptr);
}

// Where the vehicle is put when the map opens and where it drives: the part whose path it
// follows, the start fraction and the end fraction.
TEST_F(MapTest, VehiclePositionsAndTargetsByProgress) {
    struct Case {
        int saved;
        int part;
        double from, to;
        bool animates;
    } cases[] = {
        {1, 0, 0.0, 0.0, false},  // the first level: no animation
        {2, 0, 0.0, 0.1, true},   // node 0 done: 0 -> 1/n
        {11, 0, 0.9, 1.0, true},  // n + 1: to the end of part 0, the next part's first node
        {12, 1, 0.0, 0.1, true},  // n + 2: on part 1 from 0 to 1/n
        {14, 1, 0.2, 0.3, true},  // the worked example
        {40, 3, 0.8, 0.9, true},  // the last node of the strip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Open(c.saved);
        EXPECT_EQ(Part(), c.part);
        EXPECT_NEAR(At(), c.from, 1e-6);
        t.RunSeconds(0.1);
        EXPECT_EQ(map->HasPlayedAnimations(), c.animates);
        t.RunSeconds(1.0);  // 0.25 s then the 1 s delay: not moved yet
        EXPECT_NEAR(At(), c.from, 1e-6);
        t.RunSeconds(1.8);
        EXPECT_EQ(Part(), c.part);
        EXPECT_NEAR(At(), c.to, 1e-6);
    }
}

TEST_F(MapTest, WorkedExampleSavedLevel14) {
    Open(14);
    const eng::Color active = map->activeNodeMaterial.color, inactive = map->inactiveNodeMaterial.color;
    const eng::Color current = map->levelNodes[13]->templateMaterial().color;
    for (int k = 0; k <= 11; ++k) EXPECT_EQ(Look(k), active) << k;
    EXPECT_EQ(Look(12), current) << "level 13 turns active with the animation";
    EXPECT_EQ(Look(13), current);
    for (int k = 14; k < 40; ++k) EXPECT_EQ(Look(k), inactive) << k;
    t.RunSeconds(0.05);
    EXPECT_EQ(Look(12), active);
    // The punch of the completed node and the effect moved onto it.
    EXPECT_GT(map->levelNodes[12]->transform().localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(map->levelNodes[12]->transform().localScale.y, 1.0f);
    ASSERT_TRUE(map->levelCompleteFX->activeSelf());
    EXPECT_LT(eng::Distance(map->levelCompleteFX->transform().position(),
                            map->levelNodes[12]->transform().position()),
              1e-4f);
    EXPECT_NEAR(map->cameraHolder->localPosition.z, map->vehiclePositioner->transform().localPosition.z, 1e-4)
        << "the camera jumps to the vehicle";
    t.RunSeconds(3);
    EXPECT_FLOAT_EQ(map->levelNodes[12]->transform().localScale.x, 1.0f)
        << "the punch ends at the node's scale";
    // The stop fractions are divided in single precision, then widened.
    EXPECT_EQ(At(), static_cast<double>(3.0f / 10.0f));
    EXPECT_EQ(map->GetSplinePositionByLevel(13), static_cast<double>(2.0f / 10.0f));
    EXPECT_EQ(map->GetSplinePositionByLevel(0), static_cast<double>(9.0f / 10.0f));
}

// A node shown as ahead at one opening is the level to play at a later one: it shows the current
// look again, not the grey of the earlier opening.
TEST_F(MapTest, TheCurrentNodeShowsTheCurrentLookAtEveryOpening) {
    const eng::Color current = map->levelNodes[2]->templateMaterial().color;
    Open(2);
    t.RunSeconds(3);
    EXPECT_EQ(Look(2), map->inactiveNodeMaterial.color);
    Open(3);
    t.Frame();
    EXPECT_EQ(Look(2), current);
    EXPECT_EQ(Look(3), map->inactiveNodeMaterial.color);
}

TEST_F(MapTest, OpeningTwiceReplaysTheAnimation) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Open(5);
        EXPECT_FALSE(map->HasPlayedAnimations());
        EXPECT_NEAR(At(), 0.3, 1e-6) << "back on the last completed level";
        t.RunSeconds(0.05);
        EXPECT_TRUE(map->HasPlayedAnimations());
        EXPECT_GT(map->levelNodes[3]->transform().localScale.x, 1.0f);
        t.RunSeconds(0.5);
        if (round == 0) continue;  // the second opening comes mid-drive
        t.RunSeconds(2.5);
        EXPECT_NEAR(At(), 0.4, 1e-6);
        EXPECT_FLOAT_EQ(map->levelNodes[3]->transform().localScale.x, 1.0f);
    }
}

TEST_F(MapTest, DraggingMovesTheCameraWithinTheStrip) {
    Open(14);
    t.RunSeconds(0.1);
    ASSERT_TRUE(map->HasPlayedAnimations());
    const float start = Destination(), sensitivity = map->moveSensitivity;
    Drag(600, 500);  // downward: toward higher levels
    EXPECT_NEAR(Destination(), start + 100 * sensitivity, 1e-3);
    Drag(500, -1e6f);
    EXPECT_FLOAT_EQ(Destination(), map->MaxDistance());
    Drag(0, 1e6f);
    EXPECT_FLOAT_EQ(Destination(), 0.0f);
    t.RunSeconds(3);
    EXPECT_LT(map->cameraHolder->localPosition.z, 0.2f) << "the camera eases after its destination";
    input().PressKey("P");
    t.Frame();
    EXPECT_NEAR(map->cameraHolder->localPosition.z, map->vehiclePositioner->transform().localPosition.z, 1e-3)
        << "P jumps back to the vehicle";
}

TEST_F(MapTest, TheCameraGlidesToTheCurrentLevelOnRequest) {
    Open(1);
    t.RunSeconds(0.1);
    DataManager::Instance()->SetLevel(7);  // progress made elsewhere; the map is still open
    map->MoveCameraToCurrentLevel();
    t.RunSeconds(0.4);
    EXPECT_FALSE(map->HasPlayedAnimations()) << "mid-glide";
    t.RunSeconds(0.5);
    EXPECT_NEAR(map->cameraDestination->position().z, map->levelNodes[6]->transform().position().z, 1e-3);
    EXPECT_TRUE(map->HasPlayedAnimations()) << "the completion animation follows the glide";
}

TEST_F(MapTest, OnlyThePartsNearTheCameraAreShown) {
    auto shown = [&] {
        std::string out;
        for (auto& part : map->overworldParts) out += part->object().activeSelf() ? '1' : '0';
        return out;
    };
    Open(14);
    t.RunSeconds(0.1);
    EXPECT_EQ(shown(), "1110") << "the camera near the end of part 1 sees into part 2";
    Drag(900, -1e6f);
    t.RunSeconds(3);
    EXPECT_EQ(shown(), "0001") << "the camera at the end";
    Open(2);
    t.RunSeconds(0.1);
    EXPECT_EQ(shown(), "1000");
    EXPECT_TRUE(map->levelNodes[0]->object().activeInHierarchy());
}

TEST_F(MapTest, OnTheFirstLevelNothingAnimatesAndTheCameraCannotBeDragged) {
    Open(1);
    t.RunSeconds(0.5);
    const eng::Color current = map->levelNodes[5]->templateMaterial().color;
    for (int k : {0, 1, 5, 39}) EXPECT_EQ(Look(k), current) << k;
    const float before = Destination();
    Drag(600, 100);
    EXPECT_FLOAT_EQ(Destination(), before);
    EXPECT_FALSE(map->levelCompleteFX->activeSelf());
}

// After skips in the looping phase the saved level can pass the last node: the last node shows as
// the current one, the vehicle waits at the very end and the player may still look around.
TEST_F(MapTest, ASavedLevelPastTheEndOfTheStrip) {
    for (int saved : {41, 42, 500}) {
        SCOPED_TRACE(saved);
        Open(saved);
        EXPECT_EQ(Part(), 3);
        EXPECT_NEAR(At(), 1.0, 1e-9);
        t.RunSeconds(3);
        EXPECT_NEAR(At(), 1.0, 1e-9);
        EXPECT_EQ(Look(39), map->levelNodes[39]->templateMaterial().color);
        EXPECT_EQ(Look(38), map->activeNodeMaterial.color);
        EXPECT_EQ(Look(0), map->activeNodeMaterial.color);
        EXPECT_TRUE(map->HasPlayedAnimations());
        const float before = Destination();
        Drag(500, 700);
        EXPECT_LT(Destination(), before);
    }
}

TEST_F(MapTest, ThePanelFindsTheControllerAndShowsTheMapOnlyWhileOpen) {
    // Start-up opened the map with the panel's reference left empty in authoring.
    ASSERT_TRUE(panel->overworldController);
    EXPECT_EQ(panel->overworldController.get(), &map->object());
    EXPECT_TRUE(map->object().activeSelf());
    EXPECT_TRUE(map->firstLight->activeSelf());
    panel->Close();
    EXPECT_FALSE(map->object().activeSelf());
    EXPECT_FALSE(map->firstLight->activeSelf()) << "the light goes off with the map";
    Open(3);
    EXPECT_EQ(panel->overworldController.get(), &map->object()) << "the stored reference";
    EXPECT_TRUE(map->object().activeSelf());
    EXPECT_TRUE(map->firstLight->activeSelf()) << "and comes back with it";
}

TEST_F(MapTest, PlayLoadsTheSavedLevelWhateverTheCameraShows) {
    Open(5);
    t.RunSeconds(0.1);
    Drag(900, -1e6f);  // look at the far end of the map
    t.RunSeconds(0.5);
    eng::SceneObject* play = t->Find("Canvas/OverworldPanel/PlayButton");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(panel->playLevelText->text, "关卡 5");
    ASSERT_TRUE(input().LoadScript(R"({"steps": [{"tap": "Canvas/OverworldPanel/PlayButton"}]})"));
    ASSERT_TRUE(t.RunUntil([&] { return !input().scriptRunning(); }, 3));
    t.Frame();
    ASSERT_TRUE(gm->currentLevel);
    EXPECT_EQ(gm->currentLevel->object().name, "Level05");
    EXPECT_FALSE(map->object().activeSelf());
    EXPECT_FALSE(panel->object().activeSelf());
    EXPECT_TRUE(MenuManager::Instance()->GetPanel<InGamePanel>()->object().activeSelf());
}

// After Next the map opens over the finished level's panels, which stay open beneath it: they
// must neither show through the 3D map nor take its taps.
TEST_F(MapTest, TheMapCoversThePanelsItOpensOver) {
    auto tap = [&](const char* path) {
        ASSERT_TRUE(input().LoadScript(std::string(R"({"steps": [{"tap": ")") + path + R"("}]})"));
        ASSERT_TRUE(t.RunUntil([&] { return !input().scriptRunning(); }, 3));
        t.Frame();
    };
    tap("Canvas/OverworldPanel/PlayButton");
    ASSERT_TRUE(gm->currentLevel);
    gm->Win();
    // Next shows once the win panel (and its gift box) have had their moment.
    ASSERT_TRUE(t.RunUntil(
        [&] {
            eng::SceneObject* next = t->Find("Canvas/EndGamePanel/NextButton");
            return next && next->activeInHierarchy();
        },
        10));
    tap("Canvas/EndGamePanel/NextButton");
    ASSERT_TRUE(panel->object().activeSelf());
    MenuManager* menu = MenuManager::Instance();
    for (UIPanel* beneath : {static_cast<UIPanel*>(menu->GetPanel<InGamePanel>()),
                             static_cast<UIPanel*>(menu->GetPanel<EndGamePanel>())}) {
        EXPECT_TRUE(beneath->object().activeSelf()) << beneath->TypeName() << " stays open under the map";
        EXPECT_EQ(beneath->canvasGroup->alpha, 0.0f) << beneath->TypeName();
    }
    eng::SceneObject* level = &gm->currentLevel->object();
    tap("Canvas/EndGamePanel/NextButton");  // where Next was: the map takes the tap
    EXPECT_EQ(&gm->currentLevel->object(), level);
    EXPECT_TRUE(panel->object().activeSelf());
    tap("Canvas/OverworldPanel/PlayButton");
    EXPECT_EQ(gm->currentLevel->object().name, "Level02");
    EXPECT_EQ(menu->GetPanel<InGamePanel>()->canvasGroup->alpha, 1.0f);
    EXPECT_FALSE(menu->GetPanel<EndGamePanel>()->object().activeSelf());
}

// The game scene loaded again brings a new map with it, which start-up never set up: it is built
// and shown as the first screen again.
TEST_F(MapTest, TheGameSceneLoadedAgainShowsItsOwnMap) {
    DataManager::Instance()->SetLevel(3);
    t->LoadScene(1);
    t.Frame();
    t.RunSeconds(0.5);
    OverworldController* again = OverworldController::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsBuilt());
    EXPECT_TRUE(again->object().activeInHierarchy());
    EXPECT_EQ(t->FindObjectsOfType<OverworldController>(true).size(), 1u);
    EXPECT_TRUE(TavoSdk::RemoteManager::Instance()->remote_overworld_on_off);
    EXPECT_NEAR(again->vehiclePositioner->GetPosition(), 0.1, 1e-6) << "on level 2, the last one completed";
    auto* shown = MenuManager::Instance()->GetPanel<OverworldPanel>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->object().activeSelf());
}

}  // namespace
