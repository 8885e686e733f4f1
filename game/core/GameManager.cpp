#include "game/core/GameManager.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "game/core/DataManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldController.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InGamePanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/TavoCore.h"

void GameManager::Start() {
    StartRoutine(StartUp());
}

eng::Routine GameManager::StartUp() {
    app().time.targetFrameRate = 60;
    DataManager* data = DataManager::Instance();
    if (data) {
        data->Init();
        while (!data->isDataReady) co_await eng::NextFrame();
    }
    TavoSdk::RemoteManager* remote = TavoSdk::RemoteManager::Instance();
    if (remote) {
        remote->Init();
        while (!remote->isReady) co_await eng::NextFrame();
    }
    MenuManager* menu = MenuManager::Instance();
    if (menu) {
        menu->Init();
        while (!menu->isReady) co_await eng::NextFrame();
    }
    Init();
    while (!isReady) co_await eng::NextFrame();
    if (OverworldController* map = OverworldController::Instance()) {
        map->Init();
        while (!map->isReady) co_await eng::NextFrame();
    }
    SettleMapSwitch();
    ShowFirstScreen();
    startUpDone_ = true;
    co_await eng::Seconds(0.1);
    CloseLoadingScreen();
}

void GameManager::ShowFirstScreen() {
    TavoSdk::RemoteManager* remote = TavoSdk::RemoteManager::Instance();
    if (remote && remote->remote_overworld_on_off) {
        if (MenuManager* menu = MenuManager::Instance()) menu->OpenPanel<OverworldPanel>();
    } else {
        DataManager* data = DataManager::Instance();
        LoadLevel(data ? data->GetLevel() : 1);
    }
}

void GameManager::SettleMapSwitch() {
    TavoSdk::RemoteManager* remote = TavoSdk::RemoteManager::Instance();
    if (!remote || !remote->remote_overworld_on_off) return;
    std::string why = OverworldController::WhyMapCannotOpen();
    if (why.empty()) return;
    // An empty map with no play button would leave the player stuck at every start and after
    // every win: the game runs as if the switch were off, for every reader of the switch.
    app().log.Warning("GameManager: the level map is switched on but " + why + "; levels load directly");
    remote->remote_overworld_on_off = false;
}

void GameManager::AdoptSceneCopy(GameManager& copy) {
    environements = copy.environements;
    // Before the end of start-up its last step shows the first screen anyway.
    if (startUpDone_) showAfterReload_ = true;
}

void GameManager::Update() {
    if (showAfterReload_) {
        // The new scene has had its Awake and Start by now: its panels can be driven.
        showAfterReload_ = false;
        if (MenuManager* menu = MenuManager::Instance()) menu->CloseAllPanels();
        // The reloaded scene brought its own map controller, which start-up never set up.
        if (OverworldController* map = OverworldController::Instance(); map && !map->isReady) map->Init();
        SettleMapSwitch();
        ShowFirstScreen();
    }
    eng::Input* input = app().GetSystem<eng::Input>();
    if (!input) return;
    if (input->GetKeyDown("W")) Win();
    if (input->GetKeyDown("Q")) GameOver();
}

void GameManager::Init() {
    SetStatus(Status::ready);
    isReady = true;
}

void GameManager::LoadLevel(int level) {
    if (currentLevel) app().Destroy(&currentLevel->object());
    currentLevel.reset();
    DataManager* data = DataManager::Instance();
    int stored = data ? data->GetLevel() : level;
    TavoSdk::Analytics::LogLevelStartWithIndex(stored);
    const LevelList* list = levels();
    if (!list || list->all.empty()) {
        app().log.Error("GameManager: the level list is empty; no level to load");
        return;
    }
    const int n = static_cast<int>(list->all.size());
    const eng::Asset<eng::Template>* tmpl = nullptr;
    if (stored <= n) {
        tmpl = list->LoopLevelsByIndex(level);
    } else {
        tmpl = &list->all[static_cast<size_t>(LoopingIndex(data, n))];
    }
    if (!BuildLevel(tmpl)) {
        MoveOnFromBrokenLevel(stored, n);
        return;
    }
    brokenInARow_ = 0;
    if (MenuManager* menu = MenuManager::Instance()) menu->SwitchPanel<InGamePanel>();
}

bool GameManager::BuildLevel(const eng::Asset<eng::Template>* tmpl) {
    if (!tmpl || !*tmpl) {
        app().log.Error("GameManager: level template \"" + (tmpl ? tmpl->path() : std::string()) +
                        "\" missing");
        return false;
    }
    eng::SceneObject* obj = app().Instantiate(*tmpl->get());
    if (obj) currentLevel = eng::Ref<Level>(obj->GetComponentInChildren<Level>(true));
    if (currentLevel) return true;
    // Half a level is no level: nothing of it may stay on screen for the player (or the bot).
    if (obj) app().Destroy(obj);
    app().log.Error("GameManager: level template \"" + tmpl->path() + "\" has no Level component");
    return false;
}

void GameManager::MoveOnFromBrokenLevel(int stored, int count) {
    if (++brokenInARow_ >= count) {
        // Not one template of the list builds: show the end panel (Skip, then Retry), never a frozen
        // screen.
        brokenInARow_ = 0;
        app().log.Error("GameManager: no level of the list can be built");
        gameState = GameState::pause;
        OpenEndPanel(false);
        return;
    }
    DataManager* data = DataManager::Instance();
    app().log.Error("GameManager: level " + std::to_string(stored) + " cannot be built; moving on");
    if (stored <= count) {
        if (data) data->SetLevel(stored + 1);
        LoadLevel(stored + 1);
        return;
    }
    // A drawn level: the next template of the draw range (never index 0, which the save reads as
    // "none drawn").
    const int r = data ? data->GetRandomCurrentLevel() : 0;
    const int first = count >= 5 ? 4 : 1;
    if (data) data->SetRandomCurrentLevel(r + 1 < count ? r + 1 : std::min(first, count - 1));
    LoadLevel(stored);
}

int GameManager::LoopingIndex(DataManager* data, int n) {
    // A stored 0 means "none drawn", so index 0 is never drawn or stored: were it, a retry would
    // draw again and load another level.
    if (n < 5 && !warnedShortList_) {
        app().log.Warning(
            n == 1 ? "GameManager: only one level; it repeats"
                   : "GameManager: fewer than five levels; random levels come from the second one on");
        warnedShortList_ = true;
    }
    if (n == 1) return 0;  // nothing to draw; every draw would load the one template anyway
    int r = data ? data->GetRandomCurrentLevel() : 0;
    if (r == 0) r = n < 5 ? app().random.Range(1, n) : app().random.Range(4, n);
    if (r < 0 || r >= n) r = n - 1;
    if (data) data->SetRandomCurrentLevel(r);
    return r;
}

void GameManager::Win() {
    gameState = GameState::pause;
    DataManager* data = DataManager::Instance();
    int stored = data ? data->GetLevel() : 1;
    int n = levels() ? static_cast<int>(levels()->all.size()) : 0;
    // The level is saved before the completion is counted (the preferences' level total), so a
    // kill between the two writes never leaves the total ahead of the level.
    if (data) {
        if (stored > n)
            data->SetRandomCurrentLevel(0);
        else
            data->SetLevel(DataManager::NextLevel(stored));
    }
    TavoSdk::Analytics::LogLevelCompletedWithIndex(stored);
    // The celebration is the end card's own confetti (over the panel); a particle burst in the
    // camera would play behind the panel's dim and muddy it.
    OpenEndPanel(true);
}

void GameManager::GameOver() {
    gameState = GameState::pause;
    DataManager* data = DataManager::Instance();
    TavoSdk::Analytics::LogLevelFailedEventWithIndex(data ? data->GetLevel() : 1);
    if (currentLevel) currentLevel->LevelFailed();
    OpenEndPanel(false);
}

int GameManager::AuthoredLevelCount() const {
    const LevelList* list = authored_ ? authored_.get() : levels();
    return list ? static_cast<int>(list->all.size()) : 0;
}

void GameManager::ReplaceLevelList(const std::vector<int>& positions) {
    if (!authored_ && levelList) authored_ = levelList.shared();
    if (!authored_) return;
    auto reordered = std::make_shared<LevelList>();
    for (int p : positions)
        if (p >= 0 && p < static_cast<int>(authored_->all.size()))
            reordered->all.push_back(authored_->all[static_cast<size_t>(p)]);
    levelList = eng::Asset<LevelList>(levelList.path(), std::move(reordered));
}

void GameManager::OpenEndPanel(bool won) {
    if (currentLevel) currentLevel->StopDriveSound();
    MenuManager* menu = MenuManager::Instance();
    EndGamePanel* panel = menu ? menu->OpenPanel<EndGamePanel>() : nullptr;
    if (!panel) return;
    if (won)
        panel->Win();
    else
        panel->GameOver();
}

void GameManager::CloseLoadingScreen() {
    // Started without the boot scene there is no services layer and no loading screen.
    if (TavoSdk::TavoCore* core = TavoSdk::TavoCore::instance()) core->CloseLoadingScreen();
}
