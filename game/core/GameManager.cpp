#include "game/core/GameManager.h"

#include "engine/input/Input.h"
#include "game/core/DataManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldController.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/OverworldPanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/TavoCore.h"

void Level::Start() {
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::play;
}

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
    if (OverworldController* map = OverworldController::instance()) {
        map->Init();
        while (!map->isReady) co_await eng::NextFrame();
    }
    if (remote && remote->remote_overworld_on_off) {
        if (menu) menu->OpenPanel<OverworldPanel>();
    } else {
        LoadLevel(data ? data->GetLevel() : 1);
    }
    co_await eng::Seconds(0.1);
    CloseLoadingScreen();
}

void GameManager::Update() {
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
        int r = data ? data->GetRandomCurrentLevel() : 0;
        if (r == 0) {
            // Random levels come from the fifth template on; a shorter list draws from all of it.
            if (n < 5) {
                if (!warnedShortList_)
                    app().log.Warning("GameManager: fewer than five levels; looping over all of them");
                warnedShortList_ = true;
                r = app().random.Range(0, n);
            } else {
                r = app().random.Range(4, n);
            }
        }
        if (r < 0 || r >= n) r = n - 1;
        if (data) data->SetRandomCurrentLevel(r);
        tmpl = &list->all[static_cast<size_t>(r)];
    }
    if (!tmpl || !*tmpl) {
        app().log.Error("GameManager: level template missing");
        return;
    }
    eng::SceneObject* obj = app().Instantiate(*tmpl->get());
    if (obj) currentLevel = eng::Ref<Level>(obj->GetComponentInChildren<Level>(true));
    if (!currentLevel) app().log.Error("GameManager: the level template has no Level component");
    if (MenuManager* menu = MenuManager::Instance()) menu->SwitchPanel<InGamePanel>();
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
