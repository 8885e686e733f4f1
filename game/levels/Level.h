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
    /// The level's belts that still exist, in child order, whatever the vehicle (the store
    /// re-skins them through this).
    virtual std::vector<Belt*> Belts() const { return {}; }

protected:
    /// Show environements[show], hide environements[hide] (a short list changes nothing).
    static void ShowScenery(size_t show, size_t hide);
    /// The direct children of `holder`, in child order.
    static void CollectChildren(const eng::SceneObject* holder, std::vector<eng::Ref<eng::SceneObject>>& out);
    /// The Belt components of the direct children of `holder`.
    static void CollectBelts(const eng::SceneObject* holder, std::vector<eng::Ref<Belt>>& out);
    static std::vector<Belt*> Live(const std::vector<eng::Ref<Belt>>& belts);
};
