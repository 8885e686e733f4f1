#pragma once
// Belt_Truck: the draggable end of a truck belt. Differs from the car's in its drag depth (the
// end's current depth, re-measured each report), in how Sabit turns, in the shop button it
// shrinks on press, and in turning gorunmezCol only once fastened.
#include "game/levels/BeltEnd.h"

class Belt_Truck final : public BeltEnd {
public:
    static void Describe(eng::Fields<Belt_Truck>& f) { BeltEnd::Describe(f); }

protected:
    float DragDepth(const eng::Camera& cam) const override;
    void TurnWhileHeld() override;
    void BeforePress() override;
    void AfterFastened() override;

private:
    eng::Routine LookAtGorunmezCollider();
};
