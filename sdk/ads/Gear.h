#pragma once
// Gear: a UI graphic drawn as a toothed wheel with a hole, turned by its object's z rotation (the
// UI toolkit does not rotate rectangles, and the ad overlay's gears must be seen to turn).

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"

namespace TavoSdk {

class Gear : public eng::Graphic {
public:
    int teeth = 8;
    float toothDepth = 0.22f;  ///< tooth height as a fraction of the radius
    float hole = 0.32f;        ///< hole radius as a fraction of the radius

    static void Describe(eng::Fields<Gear>& f) {
        eng::Graphic::Describe(f);
        f("teeth", &Gear::teeth)("toothDepth", &Gear::toothDepth)("hole", &Gear::hole);
    }
    void Populate(eng::UiDrawList& out, const eng::UiPaint& paint) override;
};

}  // namespace TavoSdk
