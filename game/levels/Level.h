#pragma once
// Level: base of a level component (LevelCar, LevelTruck). Its start hook puts the game in play;
// LevelFailed and OnGoButtonPressed are the level's own reactions.

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/core/GameSounds.h"

class Level : public eng::Component {
public:
    template <class T>
    static void Describe(eng::Fields<T>&) {}

    void Start() override;
    virtual void LevelFailed() {}
    virtual void OnGoButtonPressed() {}
    void OnDestroy() override { StopDriveSound(); }

    /// The engine starting, then its running loop until StopDriveSound (the drive of any level).
    void StartDriveSound();
    /// Ends the running loop, if any; the level's end and its destruction call it.
    void StopDriveSound();

private:
    eng::VoiceId driveVoice_ = 0;
};
