/*
 * Fills in the BeltEnd hooks for a truck: a drag depth measured afresh, a tilt of Sabit while
 * held, button and haptic feedback on press, and a delayed turn of gorunmezCol after fastening.
 */
#include "game/levels/Belt_Truck.h"

#include "engine/core/App.h"
#include "engine/render/Camera.h"
#include "game/core/DataManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/InGamePanel.h"

namespace {
// The shop button arrives with the store; until then there is nothing to shrink.
template <class P>
void ShrinkShopButton(P& panel) {
    // The test depends on P, so it has to stay inside a template; for a panel type without a
    // shopButton the body is discarded at compile time.
    if constexpr (requires { panel.shopButton->ActiveState(false); }) {
        if (panel.shopButton) panel.shopButton->ActiveState(false);
    }
}

InGamePanel* Panel() {
    auto* mm = MenuManager::Instance();
    return mm ? mm->GetPanel<InGamePanel>() : nullptr;
}
}  // namespace

float Belt_Truck::DragDepth(const eng::Camera& cam) const {
    return cam.WorldToScreenPoint(transform().position()).z;
}

void Belt_Truck::TurnWhileHeld() {
    if (!Sabit) return;
    eng::Vec3 s = Sabit->transform().position();
    Sabit->transform().LookAt({s.x - 1, transform().position().y, s.z});
}

void Belt_Truck::BeforePress() {
    if (InGamePanel* panel = Panel()) ShrinkShopButton(*panel);
    Haptic();
}

void Belt_Truck::AfterFastened() {
    StartRoutine(LookAtGorunmezCollider());
    InGamePanel* panel = Panel();
    DataManager* data = DataManager::Instance();
    // The hand is shown for levels below 4 and hidden from level 4 on.
    if (panel && panel->goButtonHand && data) panel->goButtonHand->SetActive(data->GetLevel() < 4);
}

eng::Routine Belt_Truck::LookAtGorunmezCollider() {
    co_await eng::Seconds(0.11);
    // Both objects are read after the wait, so the collider faces where the end is by then.
    if (gorunmezCol) gorunmezCol->transform().LookAt(transform().position());
}
