/*
 * Runs the end-of-level screen: Win and GameOver set the buttons, decor and result line, and the
 * button handlers lead on to the next step. The level number is read from DataManager each time,
 * so no level is stored here. Next and Retry both ask for an interstitial first, and both can end
 * in LoadSavedLevel; Skip is handed to the in-game panel.
 */
#include "game/ui/EndGamePanel.h"

#include "engine/core/App.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameSounds.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/InstantOfferPanel.h"
#include "game/ui/WatchAndGetPanel.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/analytics/RemoteManager.h"

namespace {

void RequestInterstitial() {
    TavoSdk::Advertisements::ShowInterstitial();
}

TavoSdk::RemoteManager* Remote() {
    return TavoSdk::RemoteManager::Instance();
}

// Falls back to level 1 when there is no DataManager.
int SavedLevel() {
    DataManager* dm = DataManager::Instance();
    return dm ? dm->GetLevel() : 1;
}

void LoadSavedLevel() {
    if (GameManager* gm = GameManager::Instance()) gm->LoadLevel(SavedLevel());
}

}  // namespace

std::string EndGamePanel::WinLine(int completedLevel) {
    return "关卡" + std::to_string(completedLevel) + "完成    ";
}

// HideResultLine may have switched the text off during an earlier showing, so each opening
// switches it on again.
void EndGamePanel::Open() {
    UIPanel::Open();
    if (endGameText) endGameText->object().SetActive(true);
}

void EndGamePanel::Win() {
    GameSounds::Play(sounds::kWinFanfare);
    // The saved number is already one past the level just won: a saved 8 gives "关卡7完成".
    int L = SavedLevel();
    SetShown(nextButton, true);
    SetShown(retryButton, false);
    SetShown(skipLevelButton, false);
    SetShown(winDecor, true);
    SetShown(loseDecor, false);
    if (endGameText) endGameText->text = WinLine(L - 1);
    TavoSdk::RemoteManager* rm = Remote();
    // With both remote settings met, Next is hidden and its handler runs by itself after
    // remote_endpanel_duration real seconds.
    if (rm && rm->remote_watchandget_interval == 0 && rm->remote_direct_inter_on_off) {
        SetShown(nextButton, false);
        app()
            .tweens
            .DelayedCall(
                rm->remote_endpanel_duration, [this] { OnNextButtonPressed(); }, true)
            .SetLink(*this);
    }
    if (RewardsRemain()) {
        if (MenuManager* mm = MenuManager::Instance())
            if (auto* gift = mm->OpenPanel<WatchAndGetPanel>()) gift->WatchAndGet(L - 1);
    }
}

void EndGamePanel::GameOver() {
    GameSounds::Play(sounds::kLossSting);
    SetShown(nextButton, false);
    SetShown(retryButton, false);
    SetShown(skipLevelButton, true);
    SetShown(winDecor, false);
    SetShown(loseDecor, true);
    if (endGameText) endGameText->text = kLostLine;
    // The delayed call holds its own copy of the reference, and SetShown tests it before use.
    eng::Ref<eng::SceneObject> retry = retryButton;
    app()
        .tweens
        .DelayedCall(
            kRetryDelay, [retry] { SetShown(retry, true); }, true)
        .SetLink(*this);
}

void EndGamePanel::OnNextButtonPressed() {
    RequestInterstitial();
    MenuManager* mm = MenuManager::Instance();
    if (RewardsRemain() && mm) {
        // No return here: the offer opens and the flow still goes on to the map or the level.
        mm->OpenPanel<InstantOfferPanel>();
    }
    TavoSdk::RemoteManager* rm = Remote();
    if (rm && rm->remote_overworld_on_off) {
        // The map's play button loads the level. A build whose scene has no map yet loads it
        // here, so the player is never left on a finished level with no way on.
        if (mm && mm->OpenPanel<OverworldPanel>()) {
            // The gift box belongs to this screen; left open it would sit over the map.
            if (WatchAndGetPanel* gift = mm->GetPanel<WatchAndGetPanel>();
                gift && gift->object().activeSelf())
                gift->Close();
            // Returning keeps the level from loading behind the open map.
            return;
        }
        eng::LogWarning("EndGamePanel: level map switched on but not in the scene; loading the level");
    }
    LoadSavedLevel();
}

void EndGamePanel::OnRetryButtonPressed() {
    RequestInterstitial();
    LoadSavedLevel();
}

// Does nothing when the menu manager or the in-game panel is absent.
void EndGamePanel::OnSkipLevelButtonPress() {
    if (MenuManager* mm = MenuManager::Instance())
        if (InGamePanel* panel = mm->GetPanel<InGamePanel>()) panel->OnSkipLevelButtonPress();
}
