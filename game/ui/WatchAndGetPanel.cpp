/*
 * Runs one fill step of the gift box after a win and carries the player on to the next level.
 * WatchAndGet sets the gauge and starts two tweens, one for the image and one for the counter; the
 * counter's end calls CountEnded, which either hands the flow back to the end panel or offers the
 * collect button. A collect tap asks for a rewarded ad whose callback unlocks a prize, while the
 * no-thanks button shows an interstitial and then opens the map or loads the saved level.
 * DirectMode, read afresh from the remote settings at these steps, decides between showing Next
 * and moving on alone.
 */
#include "game/ui/WatchAndGetPanel.h"
#include "game/core/GameSounds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldPanel.h"
#include "game/ui/EndScreen.h"
#include "game/ui/InstantOfferPanel.h"
#include "game/ui/StorePanel.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/RemoteManager.h"
#include "sdk/analytics/TavoAttributionEnums.h"

namespace {
// Zero, which is also the answer while no RemoteManager exists, turns the gift box off: Open and
// WatchAndGet both return without effect.
int Interval() {
    TavoSdk::RemoteManager* rm = TavoSdk::RemoteManager::Instance();
    return rm ? rm->remote_watchandget_interval : 0;
}
}  // namespace

std::string WatchAndGetPanel::PercentText(float amount) {
    float p = std::floor(amount * 100.0f);
    // A non-finite value reads %0, as converting NaN to int would be undefined behaviour. An
    // amount of 1.2 becomes 120 and is cut to 100.
    int n = std::isfinite(p) ? static_cast<int>(std::clamp(p, 0.0f, 100.0f)) : 0;
    std::string out = "%";
    out += std::to_string(n);
    return out;
}

float WatchAndGetPanel::FillBefore(int level, int n) {
    if (n <= 0) return 0;
    // Adding n before the second modulo keeps the result in 0..n-1 for levels below 1: level 0
    // with n = 3 gives -1, then 2. The 64-bit subtraction cannot overflow at the lowest int.
    int64_t done = ((static_cast<int64_t>(level) - 1) % n + n) % n;
    return (1.0f / static_cast<float>(n)) * static_cast<float>(done);
}

bool WatchAndGetPanel::DirectMode() {
    TavoSdk::RemoteManager* rm = TavoSdk::RemoteManager::Instance();
    return rm && rm->remote_direct_inter_on_off;
}

EndScreen* WatchAndGetPanel::EndPanel() {
    MenuManager* mm = MenuManager::Instance();
    return mm ? mm->GetPanel<EndScreen>() : nullptr;
}

void WatchAndGetPanel::SetNextShown(bool on) {
    if (EndScreen* end = EndPanel()) end->ShowNext(on);
}

void WatchAndGetPanel::Open() {
    // Direct mode refuses a plain open; IncreaseBoxFillAmount calls UIPanel::Open itself once the
    // box is nearly full.
    if (Interval() != 0 && !DirectMode()) UIPanel::Open();
}

void WatchAndGetPanel::WatchAndGet(int level) {
    int n = Interval();
    if (n == 0) return;
    SetShown(giftBox, true);
    SetShown(reward, false);
    SetShown(collectButton, false);
    // For level 5 and n = 3 the gauge starts at 1/3 and the step below takes it to 2/3.
    if (boxFillImage) boxFillImage->SetFillAmount(FillBefore(level, n));
    IncreaseBoxFillAmount(1.0f / static_cast<float>(n));
}

void WatchAndGetPanel::IncreaseBoxFillAmount(float amount) {
    SetNextShown(false);
    SetShown(watchAndGetNextButton, false);
    bool direct = DirectMode();
    // Read before direct mode zeroes the gauge, because the target t builds on the old fill.
    float f = boxFillImage ? boxFillImage->GetFillAmount() : 0;
    float t = f + amount;
    if (boxFillImage) {
        // A fill tween left from an earlier step would go on writing to the same image.
        app().tweens.KillTarget(*boxFillImage);
        if (direct) boxFillImage->SetFillAmount(0);
        app().tweens.FillAmount(*boxFillImage, t, kGaugeSeconds);
    }
    currentAmount = direct ? 0 : f;
    // With n = 3 the first two steps end near 0.33 and 0.67 and do not open the panel here; the
    // third ends at 1 and does.
    if (t >= kShowAtFill) UIPanel::Open();
    GameSounds::Play(sounds::kGiftFill);
    TavoSdk::RemoteManager* rm = TavoSdk::RemoteManager::Instance();
    float seconds = rm ? rm->remote_endpanel_duration : 0;
    eng::Ref<WatchAndGetPanel> self(this);
    app()
        .tweens
        .Float(currentAmount, t, seconds,
               [self](float v) {
                   if (!self) return;
                   self->currentAmount = v;
                   if (self->boxPercentageText) self->boxPercentageText->text = PercentText(v);
               })
        .OnComplete([self, t] {
            if (self) self->CountEnded(t);
        })
        .SetLink(*this);
}

void WatchAndGetPanel::CountEnded(float target) {
    // The end value itself, not the eased sum, so a full box always reads %100.
    currentAmount = target;
    // The text on show also decides whether the box is full, so a target of 0.995 reads %99 and
    // counts as partial.
    std::string text = PercentText(target);
    if (boxPercentageText) boxPercentageText->text = text;
    StorePanel* store = StorePanel::Find();
    // A full box with nothing left to unlock offers nothing: the flow goes on as for a partial box.
    bool full = text == "%100" && !(store && store->IsUnlockedAll());
    if (!full) {
        SetShown(collectButton, false);
        if (DirectMode()) {
            if (EndScreen* end = EndPanel()) end->GoOn();
        } else {
            SetNextShown(true);
        }
        return;
    }
    SetNextShown(false);
    SetShown(collectButton, true);
    eng::Ref<eng::SceneObject> noThanks = watchAndGetNextButton;
    app().tweens.Kill(kNoThanksId);  // one paused by an earlier collect
    app()
        .tweens
        .DelayedCall(
            kNoThanksDelay, [noThanks] { SetShown(noThanks, true); }, true)
        .SetId(kNoThanksId)
        .SetLink(*this);
}

void WatchAndGetPanel::OnCollectButtonPressed() {
    SetShown(collectButton, false);
    bool direct = DirectMode();
    if (!direct) SetNextShown(true);
    app().tweens.Pause(kNoThanksId);
    // Direct mode hides Next; an ad that does not pay would leave no way on, so no-thanks stays.
    SetShown(watchAndGetNextButton, direct);
    eng::Ref<WatchAndGetPanel> self(this);
    TavoSdk::Advertisements::Reward([self] {
        if (self) self->WatchAndGetReward();
    });
}

void WatchAndGetPanel::WatchAndGetReward() {
    if (EndScreen* end = EndPanel()) end->HideResultLine();
    SetShown(giftBox, false);
    SetShown(reward, true);
    GameSounds::Play(sounds::kGiftOpen);
    const StoreObject* prize = nullptr;
    if (StorePanel* store = StorePanel::Find()) prize = store->UnlockRandomReward();
    // Without a store or a prize the image keeps the sprite it already had.
    if (prize && rewardImage) rewardImage->sprite = prize->screenshot;
    TavoSdk::Analytics::LogAttributionEvent(TavoSdk::TavoAttributionEnums::rw_watch_and_get);
    if (DirectMode()) {
        SetShown(watchAndGetNextButton, false);  // the flow moves on by itself
        TavoSdk::RemoteManager* rm = TavoSdk::RemoteManager::Instance();
        eng::Ref<WatchAndGetPanel> self(this);
        app()
            .tweens
            .DelayedCall(
                rm ? rm->remote_afterclaim_duration : 0,
                [] {
                    if (EndScreen* end = EndPanel()) end->GoOn();
                },
                true)
            .SetLink(*this);
    }
}

void WatchAndGetPanel::OnNoThanksButtonPressed() {
    TavoSdk::Advertisements::ShowInterstitial();
    MenuManager* mm = MenuManager::Instance();
    DataManager* dm = DataManager::Instance();
    if (EndScreen::RewardsRemain() && mm) mm->OpenPanel<InstantOfferPanel>();
    TavoSdk::RemoteManager* rm = TavoSdk::RemoteManager::Instance();
    // The condition itself opens the map. If no OverworldPanel comes back, control falls through
    // to loading the saved level, or level 1 without a DataManager.
    if (rm && rm->remote_overworld_on_off && mm && mm->OpenPanel<OverworldPanel>()) {
        // The box is done with; left open it would sit over the map, its buttons live.
        Close();
        return;
    }
    if (GameManager* gm = GameManager::Instance()) gm->LoadLevel(dm ? dm->GetLevel() : 1);
}
