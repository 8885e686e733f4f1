#pragma once
// LevelCar: the car level. Go counts 3, 2, 1 on the in-game panel's label (four seconds, the last
// number held for two) while the authored "goAnimation" drives the car; at 2.5 s a half-second
// crash window throws every passenger and loose object forward, the camera shakes, and the level
// is won at 4 s unless a crash detector has already ended it.
#include <type_traits>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/render/CameraNoise.h"
#include "engine/routine/Routine.h"
#include "game/levels/Belt.h"
#include "game/levels/GoAnimation.h"
#include "game/levels/Level.h"
#include "game/levels/Ragdoll.h"
#include "game/ui/InGamePanel.h"

class LevelCar final : public Level {
public:
    using CountDownLabel = std::remove_cvref_t<decltype(std::declval<InGamePanel&>().countDownText)>;

    eng::Ref<eng::SceneObject> ropesHolder;
    eng::Ref<eng::SceneObject> bucklesHolder;
    eng::Ref<eng::SceneObject> objectsHolder;
    std::vector<eng::Ref<eng::SceneObject>> objects;
    std::vector<eng::Ref<Belt>> belts;
    std::vector<eng::Ref<Ragdoll>> ragdolls;
    eng::Ref<GoAnimation> anim;
    CountDownLabel countDownText;
    eng::Ref<eng::SceneObject> _virtualCamera;

    static void Describe(eng::Fields<LevelCar>& f);

    void Start() override;
    void Update() override;
    void OnGoButtonPressed() override;
    void LevelFailed() override;
    std::vector<Belt*> Belts() const override { return Live(belts); }
    /// Noise gain to `intensity`, falling linearly to exactly 0 over `timer` seconds.
    void ShakeCamera(float intensity, float timer);

    double crashWindowEnd() const { return time; }
    eng::CameraNoise* cameraNoise() const { return _cameraNoise.get(); }

private:
    eng::Routine Go();
    eng::Routine dur();
    void SetGravity();

    double time = 0;
    eng::Ref<eng::CameraNoise> _cameraNoise;
    float _shakeTimer = 0;
    float _shakeTimerTotal = 0;
    float _startIntensity = 0;
};
