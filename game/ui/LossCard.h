#pragma once
// LossCard: on the end panel's loss look (the object shown only after a loss). While it shows,
// the card it belongs to takes its loss place, lower and more compact than after a win, so the
// camera can frame what flew out in the upper half of the screen above it, and its reason line
// says in words why the level was lost: a rider left unbelted or cargo thrown out (read from the
// object the crash detector marked). When it hides, the card is back at its authored place.
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

class LossCard final : public eng::Component {
public:
    eng::Ref<eng::RectTransform> card;
    eng::Vec2 lossPosition{0, -100};  ///< the card's anchored position after a loss
    eng::Vec2 lossSize{860, 460};     ///< and its size
    eng::Ref<eng::Text> reason;
    std::string riderLine = "没系安全带!";
    std::string cargoLine = "货物飞出去了!";

    static void Describe(eng::Fields<LossCard>& f) {
        f("card", &LossCard::card)("lossPosition", &LossCard::lossPosition)("lossSize", &LossCard::lossSize)(
            "reason", &LossCard::reason)("riderLine", &LossCard::riderLine)("cargoLine",
                                                                            &LossCard::cargoLine);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// The reason line for what the detector caught: none when nothing was marked (a loss
    /// ordered by hand), the rider line for a part of a passenger, the cargo line otherwise.
    std::string ReasonFor(const eng::SceneObject* lost) const;

private:
    eng::Vec2 wonPosition_, wonSize_;
    bool remembered_ = false;
};
