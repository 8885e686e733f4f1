#pragma once
// Belt_Car: the draggable end of a car belt. The drag plane sits one unit nearer the camera than
// the end's rest position.
#include "game/levels/BeltEnd.h"

class Belt_Car final : public BeltEnd {
public:
    static void Describe(eng::Fields<Belt_Car>& f) { BeltEnd::Describe(f); }
    void Start() override;
    float dragDepth() const { return distance_to_screen; }

protected:
    float DragDepth(const eng::Camera&) const override { return distance_to_screen; }
    void TurnWhileHeld() override;

private:
    float distance_to_screen = 0;
};
