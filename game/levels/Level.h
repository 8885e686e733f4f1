#pragma once
// Level: base of a level component (LevelCar, LevelTruck). Its start hook puts the game in play;
// LevelFailed and OnGoButtonPressed are the level's own reactions.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameSounds.h"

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

    void OnDestroy() override { StopDriveSound(); }

    /// The engine starting, then its running loop until StopDriveSound (the drive of any level).
    void StartDriveSound();
    /// Ends the running loop, if any; the level's end and its destruction call it.
    void StopDriveSound();

protected:
    /// Show environements[show], hide environements[hide] (a short list changes nothing).
    static void ShowScenery(size_t show, size_t hide);
    /// The direct children of `holder`, in child order.
    static void CollectChildren(const eng::SceneObject* holder, std::vector<eng::Ref<eng::SceneObject>>& out);
    /// The Belt components of the direct children of `holder`.
    static void CollectBelts(const eng::SceneObject* holder, std::vector<eng::Ref<Belt>>& out);
    static std::vector<Belt*> Live(const std::vector<eng::Ref<Belt>>& belts);
    /// One countdown number: `text` on `label`, popped from twice its size over a second.
    void ShowCount(eng::Text* label, const char* text);

private:
    eng::VoiceId driveVoice_ = 0;
};
