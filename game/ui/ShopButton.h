#pragma once
// ShopButton: the in-game shop button. ActiveState(false) shrinks it and the panel's drag-to-move
// hint away (store open, truck belt picked up); ActiveState(true) grows both back.

#include "engine/core/App.h"
#include "engine/core/Fields.h"
#include "engine/tween/Tweens.h"

class ShopButton : public eng::Component {
public:
    eng::AnimationCurve curve = eng::AnimationCurve::Linear(0, 0, 1, 1);
    bool state = true;

    static void Describe(eng::Fields<ShopButton>& f) {
        f("curve", &ShopButton::curve)("state", &ShopButton::state);
    }

    void ActiveState(bool s);
};
