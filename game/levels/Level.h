#pragma once
// Level: base of a level component (LevelCar, LevelTruck). Its start hook puts the game in play;
// LevelFailed and OnGoButtonPressed are the level's own reactions.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class Belt;

class Level : public eng::Component {
public:
    template <class T>
    static void Describe(eng::Fields<T>&) {}

    void Start() override;
    virtual void LevelFailed() {}
    virtual void OnGoButtonPressed() {}
    /// The level's seat belts, for re-skinning a running level from the store and the offers.
    virtual std::vector<eng::Ref<Belt>> Belts() const { return {}; }
};
