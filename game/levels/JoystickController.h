#pragma once
// JoystickController: an on-screen virtual joystick (sits on the base picture's object). While a
// finger is down the knob follows it, the base is dragged after a knob pulled past its radius
// (unless `useStatic`, which keeps the knob inside a 230 x 230 square around the base instead),
// and the character moves and turns toward the deflection, with its run animation on beyond a
// tenth of the full speed. Positions are screen pixels.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

class JoystickController final : public eng::Component {
public:
    bool useStatic = false;
    float maxSpeed = 5;  ///< world units per second at full deflection
    eng::Ref<eng::SceneObject> joystickArea;
    eng::Ref<eng::SceneObject> joystickController;
    eng::Ref<eng::SceneObject> player;
    eng::Ref<eng::SceneObject> playerRotateTransform;
    eng::Ref<eng::Animator> animator;

    eng::Vec2 initialPosition;
    eng::Vec2 currentMousePosition;
    eng::Vec2 distanceVector;
    eng::Vec3 direction;
    float controllerDistance = 0;
    float currentSpeed = 0;
    bool mouseUp = true;

    /// Half the side of the square the knob keeps to with useStatic, reference pixels.
    static constexpr float kStaticHalfSide = 115;

    static void Describe(eng::Fields<JoystickController>& f);
    void Start() override;
    void Update() override;

    float joystickMaxRadius() const { return joystickMaxRadius_; }
    float speedThreshold() const { return speedThreshold_; }
    bool isRunning() const { return isRunning_; }

private:
    void Press();
    void Hold(eng::Vec2 pointer);
    void Release();
    void SetRunning(bool on);
    eng::Vec2 BasePosition();
    eng::Vec2 KnobPosition();

    float speedThreshold_ = 0;
    float joystickMaxRadius_ = 1;
    float easeDuration_ = 0.15f;
    bool isRunning_ = false;
    eng::Ref<eng::Image> areaImage_, knobImage_;
    eng::Ref<eng::Transform> area_, knob_;
};
