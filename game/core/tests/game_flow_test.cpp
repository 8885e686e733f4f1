// The game scene started headless, as a player would launch it straight into the game.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldController.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InGamePanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/TavoCore.h"
#include "services/ReviewService.h"

namespace {

/// One launch of the game scene over a persistent folder that outlives it.
struct FlowLaunch {
    explicit FlowLaunch(const eng::test::TempDir& data, std::vector<std::string> sets = {}, uint64_t seed = 7,
                        bool levelMap = false)
        : t(eng::test::TestAppOptions{"", seed}) {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, std::move(sets))));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(t.app(), setup);
        // These launches play level after level unless asked: the level map has its own tests.
        if (!levelMap) app::test::SwitchLevelMapOff(t.app());
    }
    /// Analytics only report while the services layer is present, as after a real boot.
    void WithServicesLayer() { t->CreateObject("TavoCore").AddComponent<TavoSdk::TavoCore>(); }
    /// Load the game scene and run its start-up to the end.
    void Start(int levels = 0) {
        ASSERT_TRUE(t->LoadSceneNow(1));
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        if (levels > 0) UseNamedLevels(levels);
        ASSERT_TRUE(t.RunUntil([&] { return gm->isReady && DataManager::Instance()->isDataReady; }, 5));
        t.RunSeconds(0.2);
    }
    /// A level list of `n` templates named L0..L(n-1), so the loaded template can be told apart.
    /// Templates listed in `broken` carry their Level component with a type that is not a name (a
    /// fuzzed input), so they build into no level.
    void UseNamedLevels(int n, std::set<int> broken = {}) {
        auto list = std::make_shared<LevelList>();
        for (int i = 0; i < n; ++i) {
            auto tmpl = std::make_shared<eng::Template>();
            char name[16];
            std::snprintf(name, sizeof name, "L%d", i);
            tmpl->path = name;
            tmpl->json = eng::Json::parse(broken.count(i) ? R"({"components": [{"type": 5}]})"
                                                          : R"({"components": [{"type": "Level"}]})");
            tmpl->json["name"] = tmpl->path;
            list->all.emplace_back(tmpl->path, tmpl);
        }
        gm->levelList = eng::Asset<LevelList>("test", list);
    }
    std::string Loaded() { return gm->currentLevel ? gm->currentLevel->object().name : std::string("none"); }
    DataManager& data() { return *DataManager::Instance(); }
    bool EventSeen(const std::string& name) {
        return t->log.Contains("Analytics event sent: " + name) ||
               t->log.Contains("Analytics service not ready, event dropped: " + name);
    }
    void LoadStored() {
        gm->LoadLevel(data().GetLevel());
        t.Frame();
    }

    eng::test::TestApp t;
    GameManager* gm = nullptr;
};

struct GameFlowTest : ::testing::Test {
    eng::test::TempDir data;
};

TEST_F(GameFlowTest, StartUpLoadsTheStoredLevelAndShowsTheInGamePanel) {
    FlowLaunch l(data);
    l.Start();
    EXPECT_EQ(l.Loaded(), "Level01");
    auto* panel = MenuManager::Instance()->GetPanel<InGamePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->object().activeSelf());
    EXPECT_EQ(panel->inGameText->text, "关卡01");
    EXPECT_FALSE(panel->goButton->activeSelf());
    EXPECT_EQ(l.t->time.targetFrameRate, 60);
    // With the map switched off its controller switches itself and its light off at start.
    OverworldController* map = OverworldController::Instance();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isReady);
    EXPECT_FALSE(map->object().activeSelf());
    EXPECT_FALSE(map->firstLight->activeSelf());
    EXPECT_TRUE(map->overworldParts.empty()) << "nothing built for a map that is off";
}

TEST_F(GameFlowTest, LevelSequenceThroughTheLoopingPhase) {
    FlowLaunch l(data);
    l.Start(10);
    l.data().SetLevel(10);
    l.LoadStored();
    EXPECT_EQ(l.Loaded(), "L9") << "stored level equal to the count loads the last template";
    l.gm->Win();
    EXPECT_EQ(l.data().GetLevel(), 11);
    EXPECT_EQ(l.gm->gameState, GameState::pause);

    l.LoadStored();
    int drawn = l.data().GetRandomCurrentLevel();
    EXPECT_GE(drawn, 4);
    EXPECT_LE(drawn, 9);
    EXPECT_EQ(l.Loaded(), "L" + std::to_string(drawn));

    l.gm->GameOver();  // a loss changes neither number; a retry loads the same template
    EXPECT_EQ(l.data().GetLevel(), 11);
    EXPECT_EQ(l.data().GetRandomCurrentLevel(), drawn);
    l.LoadStored();
    EXPECT_EQ(l.Loaded(), "L" + std::to_string(drawn));

    l.gm->Win();  // the looping win clears the draw and keeps the level number
    EXPECT_EQ(l.data().GetLevel(), 11);
    EXPECT_EQ(l.data().GetRandomCurrentLevel(), 0);
}

TEST_F(GameFlowTest, RandomDrawsNeverPickTheFirstFourTemplates) {
    FlowLaunch l(data);
    l.Start(6);
    l.data().SetLevel(7);
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
        l.data().SetRandomCurrentLevel(0);
        l.LoadStored();
        seen.insert(l.data().GetRandomCurrentLevel());
    }
    EXPECT_EQ(seen, (std::set<int>{4, 5}));
}

TEST_F(GameFlowTest, StoredRandomLevelSurvivesARestartOfTheApp) {
    {
        FlowLaunch first(data);
        first.Start(10);
        first.data().SetLevel(12);
        first.data().SetRandomCurrentLevel(7);
    }
    FlowLaunch second(data);
    ASSERT_TRUE(second.t->LoadSceneNow(1));
    second.gm = GameManager::Instance();
    second.UseNamedLevels(10);
    ASSERT_TRUE(second.t.RunUntil([&] { return second.gm->currentLevel.get() != nullptr; }, 5));
    EXPECT_EQ(second.Loaded(), "L7");
}

TEST_F(GameFlowTest, ShortListsNeverDrawTheFirstTemplateSoARetryLoadsTheSameLevel) {
    // Stored 0 means "none drawn": a draw of index 0 would be drawn again on the retry.
    const std::pair<int, const char*> cases[] = {
        {1, "GameManager: only one level; it repeats"},
        {2, "GameManager: fewer than five levels; random levels come from the second one on"},
        {3, "GameManager: fewer than five levels; random levels come from the second one on"},
        {4, "GameManager: fewer than five levels; random levels come from the second one on"}};
    for (auto [n, warning] : cases) {
        SCOPED_TRACE(n);
        eng::test::TempDir dir;
        FlowLaunch l(dir);
        l.Start(n);
        l.data().SetLevel(n + 1);
        std::set<std::string> loaded;
        for (int i = 0; i < 30; ++i) {
            l.data().SetRandomCurrentLevel(0);
            l.LoadStored();
            std::string first = l.Loaded();
            if (n > 1) {
                EXPECT_NE(l.data().GetRandomCurrentLevel(), 0);
            }
            l.gm->GameOver();
            l.LoadStored();
            ASSERT_EQ(l.Loaded(), first) << "draw " << i << ": the retry loads the same level";
            loaded.insert(first);
        }
        EXPECT_EQ(loaded.count("L0"), n == 1 ? 1u : 0u);
        EXPECT_EQ(loaded.size(), static_cast<size_t>(n == 1 ? 1 : n - 1)) << "every other level is drawn";
        EXPECT_EQ(l.t->log.Count(warning), 1);
    }
}

// The shipped game scene with some of its level map taken away or broken, as a build or a
// content mistake could leave it.
eng::Json GameSceneWithMap(eng::App& app, const std::string& mapCase) {
    std::string text = app.ReadContent("scenes/game.json").value_or("{}");
    eng::Json scene = eng::Json::parse(text);
    auto& objects = scene["objects"];
    for (size_t i = objects.size(); i-- > 0;)
        if (objects[i].value("name", "") == "Overworld")
            objects.erase(objects.begin() + static_cast<long>(i));
    if (mapCase == "controller without parts" || mapCase == "no map panel")
        objects.push_back(eng::Json::parse(
            R"({"name": "Overworld", "components": [{"type": "OverworldController", "partAmount": 0}]})"));
    if (mapCase == "no map panel")
        for (auto& o : objects)
            if (o.value("name", "") == "MenuManager") {
                auto& panels = o["components"][0]["panels"];
                for (size_t i = panels.size(); i-- > 0;)
                    if (panels[i].value("component", "") == "OverworldPanel")
                        panels.erase(panels.begin() + static_cast<long>(i));
            }
    return scene;
}

// A switched-on map that cannot be shown must not leave the player on an empty screen: the game
// plays as if the switch were off, at start and after every win, and says so once.
TEST_F(GameFlowTest, AMapThatCannotWorkPlaysAsIfTheSwitchWereOff) {
    for (const char* mapCase : {"no map controller", "controller without parts", "no map panel"}) {
        SCOPED_TRACE(mapCase);
        eng::test::TempDir dir;
        FlowLaunch l(dir, {}, 7, /*levelMap=*/true);
        ASSERT_TRUE(l.t->LoadSceneJson(GameSceneWithMap(l.t.app(), mapCase), 1, "game scene"));
        l.gm = GameManager::Instance();
        TavoSdk::RemoteManager::Instance()->useRemote = false;
        TavoSdk::RemoteManager::Instance()->remote_overworld_on_off = true;
        ASSERT_TRUE(l.t.RunUntil([&] { return l.gm->isReady; }, 5));
        l.t.RunSeconds(0.3);
        EXPECT_EQ(l.Loaded(), "Level01");
        EXPECT_TRUE(MenuManager::Instance()->GetPanel<InGamePanel>()->object().activeSelf());
        l.gm->Win();
        MenuManager::Instance()->GetPanel<EndGamePanel>()->OnNextButtonPressed();
        l.t.RunSeconds(0.3);
        EXPECT_EQ(l.Loaded(), "Level02") << "Next after a win loads the next level";
        int warnings = 0;
        for (auto& line : l.t->log.Lines())
            warnings += line.text.rfind("GameManager: the level map is switched on but ", 0) == 0;
        EXPECT_EQ(warnings, 1);
        EXPECT_FALSE(TavoSdk::RemoteManager::Instance()->remote_overworld_on_off);
    }
}

// The game scene loaded a second time brings a second copy of every manager: the copies go before
// any of their code runs, start-up is not run again, and the live managers carry on with the new
// scene's panels and scenery.
TEST_F(GameFlowTest, LoadingTheGameSceneAgainKeepsTheLiveManagersAndRunsNoSecondStartUp) {
    FlowLaunch l(data);
    l.Start();
    l.data().SetLevel(3);
    const int opens = l.data().GetOpenCount();
    GameManager* gm = l.gm;
    DataManager* dm = DataManager::Instance();
    MenuManager* mm = MenuManager::Instance();
    auto* oldPanel = mm->GetPanel<InGamePanel>();
    ASSERT_NE(oldPanel, nullptr);
    eng::Ref<InGamePanel> oldPanelRef(oldPanel);

    l.t->LoadScene(1);
    l.t.Frame();
    l.t.RunSeconds(0.5);
    EXPECT_EQ(GameManager::Instance(), gm);
    EXPECT_EQ(DataManager::Instance(), dm);
    EXPECT_EQ(MenuManager::Instance(), mm);
    EXPECT_EQ(l.t->FindObjectsOfType<GameManager>().size(), 1u);
    EXPECT_EQ(l.data().GetOpenCount(), opens) << "the player data was read a second time";
    EXPECT_EQ(l.t->log.Count("<color=white>[GameManager]</color> ---> Status : ready"), 1);
    EXPECT_EQ(l.t->log.Count("<color=white>[MenuManager]</color> ---> Status : ready"), 1);
    EXPECT_FALSE(oldPanelRef);
    for (auto& p : mm->panels) EXPECT_TRUE(p) << "a panel of the old scene is still listed";
    auto* panel = mm->GetPanel<InGamePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->object().activeSelf());
    EXPECT_EQ(panel->inGameText->text, "关卡03");
    EXPECT_EQ(l.Loaded(), "Level03");
    for (auto& e : gm->environements) EXPECT_TRUE(e);
}

// A level template that does not build into a level is reported and passed over: nothing of it stays
// in the scene and the next level of the list loads, in the authored list and among the drawn ones.
TEST_F(GameFlowTest, ALevelThatCannotBeBuiltIsReportedAndTheListMovesOn) {
    FlowLaunch l(data);
    l.Start(10);
    l.UseNamedLevels(10, {2, 3, 7});
    l.data().SetLevel(3);
    l.LoadStored();
    EXPECT_EQ(l.Loaded(), "L4");
    EXPECT_EQ(l.data().GetLevel(), 5);
    EXPECT_EQ(l.t->Find("L2"), nullptr) << "half a level was left in the scene";
    EXPECT_EQ(l.t->Find("L3"), nullptr);
    EXPECT_EQ(l.t->log.Count("GameManager: level template \"L2\" has no Level component"), 1);
    EXPECT_EQ(l.t->log.Count("GameManager: level 3 cannot be built; moving on"), 1);
    EXPECT_TRUE(MenuManager::Instance()->GetPanel<InGamePanel>()->object().activeSelf());

    l.data().SetLevel(11);
    l.data().SetRandomCurrentLevel(7);
    l.LoadStored();
    EXPECT_EQ(l.Loaded(), "L8");
    EXPECT_EQ(l.data().GetRandomCurrentLevel(), 8);
    EXPECT_EQ(l.data().GetLevel(), 11);
}

TEST_F(GameFlowTest, WhenNoLevelBuildsTheEndPanelOffersSkip) {
    FlowLaunch l(data);
    l.Start(5);
    l.UseNamedLevels(5, {0, 1, 2, 3, 4});
    l.data().SetLevel(1);
    l.LoadStored();
    EXPECT_EQ(l.Loaded(), "none");
    EXPECT_EQ(l.t->log.Count("GameManager: no level of the list can be built"), 1);
    EXPECT_EQ(l.gm->gameState, GameState::pause);
    auto* end = MenuManager::Instance()->GetPanel<EndGamePanel>();
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->object().activeSelf());
    EXPECT_TRUE(end->skipLevelButton->activeSelf());
    EXPECT_FALSE(end->nextButton->activeSelf());
}

TEST(InGamePanelTitle, LevelNumbersHaveAtLeastTwoDigits) {
    const std::pair<int, const char*> cases[] = {
        {1, "关卡01"}, {9, "关卡09"}, {12, "关卡12"}, {100, "关卡100"}, {123, "关卡123"}};
    for (auto [level, title] : cases) EXPECT_EQ(InGamePanel::TitleFor(level), title) << level;
}

TEST_F(GameFlowTest, SkipStoresTheNextLevelAndReportsSkipAndCompletion) {
    FlowLaunch l(data);
    l.WithServicesLayer();
    l.Start();
    l.data().SetLevel(6);
    l.LoadStored();
    auto* panel = MenuManager::Instance()->GetPanel<InGamePanel>();
    panel->SkipLevel();
    l.t.Frame();
    EXPECT_EQ(l.data().GetLevel(), 7);
    EXPECT_TRUE(l.EventSeen("level_6_skipped"));
    EXPECT_TRUE(l.EventSeen("level_07_completed"));
    EXPECT_FALSE(l.EventSeen("level_06_completed"));
    EXPECT_EQ(panel->inGameText->text, "关卡07");
}

TEST_F(GameFlowTest, SkipAtTheLargestLevelStaysThere) {
    constexpr int kMax = std::numeric_limits<int>::max();
    FlowLaunch l(data);
    l.WithServicesLayer();
    l.Start();
    l.data().SetLevel(kMax);
    l.LoadStored();
    auto* panel = MenuManager::Instance()->GetPanel<InGamePanel>();
    panel->SkipLevel();
    l.t.Frame();
    EXPECT_EQ(l.data().GetLevel(), kMax);
    EXPECT_EQ(panel->inGameText->text, InGamePanel::TitleFor(kMax));
}

/// Stands in for the review service; it is asked for a flow while a completion is being counted.
class ProbeReview final : public svc::ReviewService {
public:
    std::function<void()> onRequest;
    svc::Async<svc::ReviewFlow> RequestReviewFlow() override {
        if (onRequest) onRequest();
        return svc::MakeAsync<svc::ReviewFlow>();
    }
    svc::Async<svc::ReviewError> LaunchReviewFlow(const svc::ReviewInfo&) override {
        return svc::MakeAsync<svc::ReviewError>();
    }
};

// A kill can land between the two writes of a win; the level total in the preferences must never
// be ahead of the saved level, so the level goes to disk first.
TEST_F(GameFlowTest, WinSavesTheLevelBeforeTheCompletionIsCounted) {
    FlowLaunch l(data);
    auto probe = std::make_shared<ProbeReview>();
    l.t->SetService<svc::ReviewService>(probe);
    l.WithServicesLayer();
    TavoSdk::TavoCore::instance()->reviewStartLevel = 1;  // the first completion asks for a review
    l.Start(10);
    l.data().SetLevel(3);
    l.LoadStored();
    std::optional<int> levelOnDisk;
    probe->onRequest = [&] {
        PlayerData d;
        auto text = eng::ReadWholeFile(data.str() + "/playerData.json");
        if (text && eng::FromJson(*text, d)) levelOnDisk = d.level;
    };
    l.gm->Win();
    ASSERT_TRUE(levelOnDisk) << "the completion was not counted toward the review prompt";
    EXPECT_EQ(*levelOnDisk, 4);
    EXPECT_EQ(eng::Platform::Of(l.t.app()).prefs.GetInt(TavoSdk::Analytics::LEVELS_TOTAL), 1);
}

TEST_F(GameFlowTest, RestartKeepsTheLevelAndRebuildsIt) {
    FlowLaunch l(data);
    l.Start();
    l.data().SetLevel(3);
    l.LoadStored();
    eng::Ref<Level> before = l.gm->currentLevel;
    auto* panel = MenuManager::Instance()->GetPanel<InGamePanel>();
    panel->ActivateGoButton();
    panel->OnRestartButtonPressed();
    l.t.Frame();
    EXPECT_EQ(l.data().GetLevel(), 3);
    EXPECT_FALSE(before);
    EXPECT_TRUE(l.gm->currentLevel);
    EXPECT_FALSE(panel->goButton->activeSelf());
}

TEST_F(GameFlowTest, GoButtonShowsOnceAndStaysUntilGo) {
    FlowLaunch l(data);
    l.Start();
    auto* panel = MenuManager::Instance()->GetPanel<InGamePanel>();
    panel->ActivateGoButton();
    panel->ActivateGoButton();
    EXPECT_TRUE(panel->goButton->activeSelf());
    EXPECT_TRUE(panel->restartButton->activeSelf());
    panel->OnGoButtonPressed();
    EXPECT_FALSE(panel->goButton->activeSelf());
    EXPECT_FALSE(panel->restartButton->activeSelf());
    EXPECT_FALSE(panel->skiplevelButton->activeSelf());
}

}  // namespace
