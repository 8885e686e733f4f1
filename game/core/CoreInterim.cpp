// Interim bodies for the game-core API (GameManager, Level, InGamePanel) so the levels and the
// end-of-level panel can be built and played before the core's own implementation lands. Remove
// this file when game/core/GameManager.cpp and game/ui/InGamePanel.cpp arrive.
#include "engine/core/App.h"
#include "engine/core/Registry.h"
#include "engine/input/Input.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/OverworldPanel.h"
#include "game/ui/ShopButton.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/RemoteManager.h"

// Win and GameOver leave the state at pause, so it is the start of the next level that puts the
// game back into play.
void Level::Start() {
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::play;
}

void GameManager::Init() {
    SetStatus(Status::ready);
    isReady = true;
}

void GameManager::Start() {
    StartRoutine(StartUp());
}

// Brings the managers up in a fixed order, data, then remote settings, then menus, because the
// choice at the end reads all three. Each wait polls once a frame with no time limit, and a
// manager that does not exist is passed over.
eng::Routine GameManager::StartUp() {
    app().time.targetFrameRate = 60;
    DataManager* dm = DataManager::Instance();
    if (dm) {
        // The wait is on isDataReady, not isReady: the latter is already true once the record is
        // loaded, before the open count and version have been written to it.
        dm->Init();
        while (!dm->isDataReady) co_await eng::NextFrame();
    }
    TavoSdk::RemoteManager* rm = TavoSdk::RemoteManager::Instance();
    if (rm) {
        rm->Init();
        while (!rm->isReady) co_await eng::NextFrame();
    }
    MenuManager* mm = MenuManager::Instance();
    if (mm) {
        mm->Init();
        while (!mm->isReady) co_await eng::NextFrame();
    }
    Init();
    // The map takes the place of loading a level here. If it is switched off or its panel does not
    // open, the saved level loads directly, or level 1 without a DataManager.
    if (rm && rm->remote_overworld_on_off && mm && mm->OpenPanel<OverworldPanel>()) {
    } else {
        LoadLevel(dm ? dm->GetLevel() : 1);
    }
    co_await eng::Seconds(0.1);
}

void GameManager::Update() {
    auto* input = app().GetSystem<eng::Input>();
    if (!input) return;
    if (input->GetKeyDown("W")) Win();
    if (input->GetKeyDown("Q")) GameOver();
}

// The saved level, not the argument, is reported to analytics and decides between the authored
// list and a random pick; the argument is used for the list lookup. Callers that move to another
// level must save it first so that the two agree.
void GameManager::LoadLevel(int level) {
    // The pointer is cleared before anything can return early, so a failed load leaves no
    // reference to the destroyed level.
    if (currentLevel) app().Destroy(&currentLevel->object());
    currentLevel = nullptr;
    DataManager* dm = DataManager::Instance();
    int L = dm ? dm->GetLevel() : level;
    TavoSdk::Analytics::LogLevelStartWithIndex(L);
    const LevelList* list = levels();
    if (!list || list->all.empty()) {
        eng::LogWarning("GameManager: no level list");
        return;
    }
    int n = static_cast<int>(list->all.size());
    const eng::Asset<eng::Template>* tmpl = nullptr;
    if (L <= n) {
        tmpl = list->LoopLevelsByIndex(level);
    } else {
        // A stored 0 means no pick yet. Any other value is reused, so restarting or relaunching
        // brings back the same level until Win resets it.
        int r = dm ? dm->GetRandomCurrentLevel() : 0;
        // The pick is a zero-based index that leaves out the first four levels when there are more
        // than five; shorter lists use their last level. The later min keeps a stored pick inside
        // a list that has since shrunk: 9 with n = 8 becomes 7.
        if (r == 0) r = n > 5 ? app().random.Range(4, n) : n - 1;
        if (dm) dm->SetRandomCurrentLevel(r);
        tmpl = &list->all[static_cast<size_t>(std::min(r, n - 1))];
    }
    if (!tmpl || !tmpl->get()) {
        eng::LogWarning("GameManager: level template missing");
        return;
    }
    eng::SceneObject* obj = app().Instantiate(*tmpl->get());
    if (obj) currentLevel = obj->GetComponent<Level>();
    if (MenuManager* mm = MenuManager::Instance()) mm->SwitchPanel<InGamePanel>();
}

// The level is read before the record moves on, so analytics gets the level just completed.
void GameManager::Win() {
    gameState = GameState::pause;
    DataManager* dm = DataManager::Instance();
    int L = dm ? dm->GetLevel() : 1;
    TavoSdk::Analytics::LogLevelCompletedWithIndex(L);
    int n = levels() ? static_cast<int>(levels()->all.size()) : 0;
    if (dm) {
        // With 10 levels, winning level 10 saves 11. From then on the number stays at 11, and each
        // win only clears the random pick so that the next load draws again.
        if (L > n)
            dm->SetRandomCurrentLevel(0);
        else
            dm->SetLevel(L + 1);
    }
    if (MenuManager* mm = MenuManager::Instance())
        if (auto* panel = mm->OpenPanel<EndGamePanel>()) panel->Win();
}

// The saved level and random pick are left alone, so a retry loads the same level.
void GameManager::GameOver() {
    gameState = GameState::pause;
    DataManager* dm = DataManager::Instance();
    TavoSdk::Analytics::LogLevelFailedEventWithIndex(dm ? dm->GetLevel() : 1);
    if (currentLevel) currentLevel->LevelFailed();
    if (MenuManager* mm = MenuManager::Instance())
        if (auto* panel = mm->OpenPanel<EndGamePanel>()) panel->GameOver();
}

// Single digits are padded: 7 gives "关卡07" and 12 gives "关卡12". Negative numbers are not padded.
std::string InGamePanel::TitleFor(int level) {
    std::string digits = std::to_string(level);
    if (level >= 0 && level < 10) digits = "0" + digits;
    return "关卡" + digits;
}

// Undoes the hiding done by OnGoButtonPressed. Skip starts hidden and comes back only when the
// remote setting allows it, so without a RemoteManager it stays hidden.
void InGamePanel::Open() {
    UIPanel::Open();
    if (skiplevelButton) skiplevelButton->SetActive(false);
    if (restartButton) restartButton->SetActive(true);
    if (auto* rm = TavoSdk::RemoteManager::Instance())
        if (rm->remote_skiplevel_on_off && skiplevelButton) skiplevelButton->SetActive(true);
    DataManager* dm = DataManager::Instance();
    if (inGameText) inGameText->text = TitleFor(dm ? dm->GetLevel() : 1);
}

void InGamePanel::ActivateGoButton() {
    if (goButton && !goButton->activeSelf()) goButton->SetActive(true);
}

// The buttons are hidden before the level is told to go, so a second press cannot start the drive
// again.
void InGamePanel::OnGoButtonPressed() {
    for (auto* o : {restartButton.get(), skiplevelButton.get(), goButton.get()})
        if (o) o->SetActive(false);
    if (GameManager* gm = GameManager::Instance())
        if (gm->currentLevel) gm->currentLevel->OnGoButtonPressed();
}

void InGamePanel::OnRestartButtonPressed() {
    if (countDownText) countDownText->object().SetActive(false);
    if (goButton) goButton->SetActive(false);
    DataManager* dm = DataManager::Instance();
    if (GameManager* gm = GameManager::Instance()) gm->LoadLevel(dm ? dm->GetLevel() : 1);
}

// The new level is saved before LoadLevel runs, because LoadLevel reads the saved number back.
void InGamePanel::SkipLevel() {
    if (goButton) goButton->SetActive(false);
    if (countDownText) countDownText->object().SetActive(false);
    DataManager* dm = DataManager::Instance();
    int L = dm ? dm->GetLevel() : 1;
    if (dm) dm->SetLevel(L + 1);
    if (GameManager* gm = GameManager::Instance()) gm->LoadLevel(L + 1);
}

void InGamePanel::OnSkipLevelButtonPress() {
    eng::LogMessage("InGamePanel: skip needs a rewarded ad");
}

void InGamePanel::OnShopButtonPressed() {}

// A name that is already registered is kept, so these entries only fill gaps and calling this
// twice adds nothing.
void RegisterInterimCoreComponents(eng::ComponentRegistry& r) {
    if (!r.Find("DataManager")) r.Add<DataManager>("DataManager");
    if (!r.Find("GameManager")) r.Add<GameManager>("GameManager");
    if (!r.Find("MenuManager")) r.Add<MenuManager>("MenuManager");
    if (!r.Find("InGamePanel")) r.Add<InGamePanel>("InGamePanel");
    if (!r.Find("ShopButton")) r.Add<ShopButton>("ShopButton");
}
