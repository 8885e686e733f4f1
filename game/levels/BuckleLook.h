#pragma once
// BuckleLook: shows a buckle's state on its ring so the board reads at a glance: free (a calm
// breathing ring), reserved by the end under the finger (a large bright ring: the end fastens
// here on release), taken by a fastened end (a small steady green ring). The state is read from
// the buckle and the level's belt ends every frame; nothing here changes them.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "game/levels/BeltEnd.h"
#include "game/levels/Buckle.h"

enum class BuckleState { free, reserved, taken };

class BuckleLook final : public eng::Component {
public:
    eng::Ref<eng::MeshRenderer> ring;
    eng::Color freeColor{0.91f, 0.95f, 1.0f, 1};
    eng::Color reservedColor{1.0f, 0.89f, 0.23f, 1};
    eng::Color takenColor{0.2f, 0.83f, 0.4f, 1};
    /// Ring scale per state, and how far a free ring breathes around it.
    float freeScale = 1, reservedScale = 1.55f, takenScale = 0.85f, breath = 0.08f;

    static void Describe(eng::Fields<BuckleLook>& f) {
        f("ring", &BuckleLook::ring)("freeColor", &BuckleLook::freeColor)(
            "reservedColor", &BuckleLook::reservedColor)("takenColor", &BuckleLook::takenColor)(
            "freeScale", &BuckleLook::freeScale)("reservedScale", &BuckleLook::reservedScale)(
            "takenScale", &BuckleLook::takenScale)("breath", &BuckleLook::breath);
    }

    /// Free unless some end holds `b`: taken when that end is fastened, reserved otherwise (a
    /// buckle marked full that no end claims also reads as reserved).
    static BuckleState StateOf(const Buckle& b, const std::vector<const BeltEnd*>& ends);
    BuckleState state() const { return state_; }

    void Start() override;
    void LateUpdate() override;

private:
    std::vector<eng::Ref<BeltEnd>> ends_;
    BuckleState state_ = BuckleState::free;
};

ENG_ENUM_NAMES(BuckleState, {BuckleState::free, "free"}, {BuckleState::reserved, "reserved"},
               {BuckleState::taken, "taken"});
