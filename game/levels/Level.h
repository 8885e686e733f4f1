#pragma once
// Level: base of a level component (LevelCar, LevelTruck). Its start hook puts the game in play;
// LevelFailed and OnGoButtonPressed are the level's own reactions.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class Level : public eng::Component {
public:
    template <class T>
    static void Describe(eng::Fields<T>&) {}

    void Start() override;
    virtual void LevelFailed() {}
    virtual void OnGoButtonPressed() {}
};
