#pragma once
// StoreGrid: lays its children out in rows of `columns` cells from the top centre of its
// rectangle, in sibling order; buttons created at run time need no authored positions.
// FlashOnEnable: fades its object's image out each time the object is enabled (the store
// button's press flash).

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class StoreGrid final : public eng::Component {
public:
    int columns = 3;
    eng::Vec2 cellSize{250, 250};
    eng::Vec2 spacing{30, 30};

    static void Describe(eng::Fields<StoreGrid>& f) {
        f("columns", &StoreGrid::columns)("cellSize", &StoreGrid::cellSize)("spacing", &StoreGrid::spacing);
    }

    void LateUpdate() override { Arrange(); }
    /// Place every child now.
    void Arrange();
};

class FlashOnEnable final : public eng::Component {
public:
    float startAlpha = 0.85f;
    float seconds = 0.35f;  ///< real time, so it plays while an ad froze game time

    static void Describe(eng::Fields<FlashOnEnable>& f) {
        f("startAlpha", &FlashOnEnable::startAlpha)("seconds", &FlashOnEnable::seconds);
    }
    void OnEnable() override;
};
