#include "game/ui/InGamePanel.h"

#include <cstdio>

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/StorePanel.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/RemoteManager.h"
#include "sdk/analytics/TavoAttributionEnums.h"

namespace {
int StoredLevel() {
    DataManager* data = DataManager::Instance();
    return data ? data->GetLevel() : 1;
}
}  // namespace

// The width pads but does not cut: 7 becomes 07, while 123 stays 123.
std::string InGamePanel::TitleFor(int level) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", level);
    return std::string("关卡") + digits;
}

void InGamePanel::Open() {
    UIPanel::Open();
    // The Go hand is the truck belts' to show, for their levels; an attempt starts without it,
    // or one left from a truck level would point at the Go button of the car levels after it.
    SetShown(goButtonHand, false);
    SetShown(skiplevelButton, false);
    SetShown(restartButton, true);
    if (TavoSdk::RemoteManager* remote = TavoSdk::RemoteManager::Instance();
        remote && remote->remote_skiplevel_on_off)
        SetShown(skiplevelButton, true);
    if (inGameText) inGameText->text = TitleFor(StoredLevel());
}

void InGamePanel::ActivateGoButton() {
    if (goButton && !goButton->activeSelf()) goButton->SetActive(true);
}

void InGamePanel::OnGoButtonPressed() {
    SetShown(restartButton, false);
    SetShown(skiplevelButton, false);
    SetShown(goButton, false);
    SetShown(goButtonHand, false);  // its job is done
    if (GameManager* gm = GameManager::Instance(); gm && gm->currentLevel)
        gm->currentLevel->OnGoButtonPressed();
}

void InGamePanel::OnRestartButtonPressed() {
    TavoSdk::Advertisements::ShowInterstitial();
    if (countDownText) countDownText->object().SetActive(false);
    SetShown(goButton, false);
    if (GameManager* gm = GameManager::Instance()) gm->LoadLevel(StoredLevel());
}

void InGamePanel::OnSkipLevelButtonPress() {
    // The ad's callback may arrive after this panel is gone, so it captures a reference and tests
    // it before use.
    eng::Ref<InGamePanel> self(this);
    TavoSdk::Advertisements::Reward([self] {
        if (self) self->SkipLevel();
    });
}

void InGamePanel::SkipLevel() {
    int level = StoredLevel();
    // The next level is worked out before SetLevel changes the saved number; the skip event then
    // carries the level left behind, and the completion event the one being entered.
    int next = DataManager::NextLevel(level);
    SetShown(goButton, false);
    if (countDownText) countDownText->object().SetActive(false);
    TavoSdk::Analytics::LogAttributionEvent(TavoSdk::TavoAttributionEnums::rw_skip_level);
    TavoSdk::Analytics::LogEvent("level_" + std::to_string(level) + "_skipped");
    if (DataManager* data = DataManager::Instance()) data->SetLevel(next);
    TavoSdk::Analytics::LogLevelCompletedWithIndex(next);
    if (GameManager* gm = GameManager::Instance()) gm->LoadLevel(next);
}

void InGamePanel::OnShopButtonPressed() {
    // The store pauses the level and its close resumes play: during the countdown or the drive
    // that would leave nothing to end the level, so the button only reacts in play.
    if (GameManager* gm = GameManager::Instance(); gm && gm->gameState != GameState::play) return;
    if (MenuManager* menu = MenuManager::Instance()) menu->OpenPanel<StorePanel>();
    TavoSdk::Analytics::LogAttributionEvent(TavoSdk::TavoAttributionEnums::store_button_pressed);
}
