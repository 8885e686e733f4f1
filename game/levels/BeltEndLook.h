#pragma once
// BeltEndLook: makes a belt end easy to find and grab. While the end waits unfastened its halo
// pulses softly; while it is held the halo turns the snap colour when a buckle is reserved (the
// end would fasten on release); once fastened, or once the car drives off, the halo is hidden,
// so only ends that can still be grabbed call out. A fastened belt also shows its lap part (`lap`,
// a strap from the outer hip to the buckle, dressed like the belt's shown rope), and routes its
// shoulder part through `route` (over the outer shoulder and down the front of the chest), so the
// camera above sees both across the rider instead of a strap hidden under the head. Only the
// drawing changes: the belt's colliders and its end stay where they are.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "game/levels/BeltStrap.h"

class BeltEndLook final : public eng::Component {
public:
    eng::Ref<eng::MeshRenderer> halo;
    eng::Ref<BeltStrap> lap;
    /// Points the shown strap passes through while fastened, anchor to buckle.
    std::vector<eng::Ref<eng::SceneObject>> route;
    eng::Color waitingColor{1, 1, 1, 1};
    eng::Color snapColor{1.0f, 0.89f, 0.23f, 1};
    float pulse = 0.18f;      ///< how far the halo grows and shrinks around its size
    float pulseSpeed = 4.0f;  ///< radians per second

    static void Describe(eng::Fields<BeltEndLook>& f) {
        f("halo", &BeltEndLook::halo)("lap", &BeltEndLook::lap)("route", &BeltEndLook::route)(
            "waitingColor", &BeltEndLook::waitingColor)("snapColor", &BeltEndLook::snapColor)(
            "pulse", &BeltEndLook::pulse)("pulseSpeed", &BeltEndLook::pulseSpeed);
    }

    void LateUpdate() override;

private:
    void ShowLap(bool on);
    void Route(bool on);
    bool routed_ = false;
};
