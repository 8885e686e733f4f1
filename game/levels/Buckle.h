#pragma once
// Buckle: a place a belt end can be fastened in. Tagged "Buckle" on the "Buckle" layer, with a
// trigger collider the pointer ray and the end's trigger both meet.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class Buckle final : public eng::Component {
public:
    /// Reserved by a held end or taken by a fastened one.
    bool isFull = false;
    static void Describe(eng::Fields<Buckle>& f) { f("isFull", &Buckle::isFull); }
};
