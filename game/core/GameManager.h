#pragma once
// GameManager: the level flow. Brings the managers up in order at start, loads the stored level
// (drawing random levels from the fifth template on once the list is used up), records wins and
// losses and holds the global game state.

#include <memory>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/LevelList.h"
#include "game/core/Singleton.h"
#include "game/levels/Level.h"
#include "sdk/analytics/RemoteManager.h"

class DataManager;

class GameManager final : public Singleton<GameManager>, public TavoSdk::LevelListTarget {
public:
    eng::Asset<LevelList> levelList;
    GameState gameState = GameState::play;
    eng::Ref<Level> currentLevel;
    std::vector<eng::Ref<eng::SceneObject>> environements;
    bool isReady = false;

    static void Describe(eng::Fields<GameManager>& f) {
        f("levelList", &GameManager::levelList)("gameState", &GameManager::gameState)(
            "currentLevel", &GameManager::currentLevel)("environements", &GameManager::environements)(
            "isReady", &GameManager::isReady);
    }

    void Start() override;
    void Update() override;

    void Init();
    /// Replace the level in the scene with the one chosen for the stored level number.
    void LoadLevel(int level);
    void Win();
    void GameOver();

    /// The game scene was loaded again: take its scenery and, once start-up is over, show the
    /// first screen again on the next frame (start-up itself never runs twice).
    void AdoptSceneCopy(GameManager& copy);

    /// The list in use (RemoteManager may replace it with a reordered copy at start-up).
    const LevelList* levels() const { return levelList.get(); }
    // The remote level order: a reordered copy of the authored list.
    int AuthoredLevelCount() const override;
    void ReplaceLevelList(const std::vector<int>& positions) override;

private:
    eng::Routine StartUp();
    /// The template index for a level past the list: the stored draw, or a fresh one stored.
    int LoopingIndex(DataManager* data, int n);
    /// With the map switched on but unable to show (see OverworldController::WhyMapCannotOpen):
    /// one warning and the switch off.
    void SettleMapSwitch();
    /// The level map, or the stored level, under freshly closed panels.
    void ShowFirstScreen();
    /// Instantiate `tmpl` as currentLevel; false (logged, nothing left in the scene) when it does
    /// not build into a level.
    bool BuildLevel(const eng::Asset<eng::Template>* tmpl);
    /// A level that cannot be built is passed over: the next level of the list loads, and when none
    /// of them builds the end panel shows.
    void MoveOnFromBrokenLevel(int stored, int count);
    void OpenEndPanel(bool won);
    void CloseLoadingScreen();
    std::shared_ptr<LevelList> authored_;  // the list as authored, before any remote order
    bool warnedShortList_ = false;
    bool startUpDone_ = false;
    bool showAfterReload_ = false;
    int brokenInARow_ = 0;
};
