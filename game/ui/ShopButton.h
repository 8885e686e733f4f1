#pragma once
// ShopButton: the in-game shop button. ActiveState shrinks it (and the drag-to-move hint) away
// while a belt is being handled or the store is open, and grows it back afterwards.

#include "engine/core/App.h"
#include "engine/core/Fields.h"

class ShopButton : public eng::Component {
public:
    eng::Ref<eng::SceneObject> dragToMove;
    float duration = 0.2f;

    static void Describe(eng::Fields<ShopButton>& f) {
        f("dragToMove", &ShopButton::dragToMove)("duration", &ShopButton::duration);
    }

    void ActiveState(bool active);
};
