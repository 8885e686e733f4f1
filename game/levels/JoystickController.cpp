/*
 * Turns a pointer drag into player movement and moves the two joystick pictures to match. Start
 * measures the radius and stores the base's rest spot; Update then runs press, hold and release in
 * that order. Press brings the pictures up, Hold works out the deflection and walks the player,
 * and Release fades them out and slides them back to the stored spot. Update takes
 * controllerDistance before Hold stores the new pointer, so speed and base drag use the previously
 * stored position while direction uses the new one.
 */
#include "game/levels/JoystickController.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "game/ui/ScreenPlacement.h"

void JoystickController::Describe(eng::Fields<JoystickController>& f) {
    f("useStatic", &JoystickController::useStatic)("maxSpeed", &JoystickController::maxSpeed)(
        "joystickArea", &JoystickController::joystickArea)(
        "joystickController", &JoystickController::joystickController)("player", &JoystickController::player)(
        "playerRotateTransform", &JoystickController::playerRotateTransform)(
        "animator", &JoystickController::animator)("initialPosition", &JoystickController::initialPosition)(
        "currentMousePosition", &JoystickController::currentMousePosition)(
        "distanceVector", &JoystickController::distanceVector)("direction", &JoystickController::direction)(
        "controllerDistance", &JoystickController::controllerDistance)(
        "currentSpeed", &JoystickController::currentSpeed)("mouseUp", &JoystickController::mouseUp);
}

void JoystickController::Start() {
    if (joystickArea) {
        area_ = &joystickArea->transform();
        areaImage_ = joystickArea->GetComponent<eng::Image>();
    }
    if (joystickController) {
        knob_ = &joystickController->transform();
        knobImage_ = joystickController->GetComponent<eng::Image>();
    }
    // With maxSpeed 5 this is 0.5; Hold moves the player only above it, which gives the stick a
    // dead zone.
    speedThreshold_ = maxSpeed * 0.1f;
    // The base's width without its own (animated) scale, measured on the screen like the pointer,
    // so the radius holds at any window size.
    if (area_) {
        const eng::Screen& s = app().Service<eng::Screen>();
        float width = eng::UiRectOf(*area_, s.width, s.height).width;
        if (area_->localScale.x > 0) width /= area_->localScale.x;
        // A measured width of 300 at scale 0.75 counts as 400 and gives a radius of 140. The floor
        // of 1 keeps Hold's division by the radius away from zero.
        joystickMaxRadius_ = std::max(1.0f, 0.35f * width);
    }
    initialPosition = BasePosition();
    currentMousePosition = initialPosition;
}

eng::Vec2 JoystickController::BasePosition() {
    return area_ ? ui_place::ScreenPosition(*area_, app()) : eng::Vec2{};
}

eng::Vec2 JoystickController::KnobPosition() {
    return knob_ ? ui_place::ScreenPosition(*knob_, app()) : eng::Vec2{};
}

void JoystickController::SetRunning(bool on) {
    // Only a change reaches the animator, so Hold can call this every frame.
    if (isRunning_ == on) return;
    if (animator) animator->SetBool("isRunning", on);
    isRunning_ = on;
}

void JoystickController::Update() {
    eng::Input* input = app().GetSystem<eng::Input>();
    if (!input) return;
    // Hold dereferences player without a check of its own and relies on this one.
    if (player) {
        controllerDistance = (BasePosition() - currentMousePosition).Length();
        if (input->GetPointerDown()) Press();
        if (input->GetPointer()) Hold(input->pointerPosition());
    }
    // Kept outside the player check, so the pictures still fade and the run animation still ends
    // if the player goes away during a drag.
    if (input->GetPointerUp()) Release();
}

void JoystickController::Press() {
    eng::Tweens& tw = app().tweens;
    if (knob_) ui_place::SetScreenPosition(*knob_, app(), ui_place::ScreenPosition(transform(), app()));
    if (area_) tw.Scale(*area_, 1.0f, easeDuration_).SetEase(eng::Ease::OutElastic).SetLink(*area_);
    if (knob_) tw.Scale(*knob_, 1.0f, easeDuration_ * 1.25f).SetEase(eng::Ease::OutElastic).SetLink(*knob_);
    if (areaImage_) tw.Fade(*areaImage_, 1.0f, easeDuration_);
    if (knobImage_) tw.Fade(*knobImage_, 1.0f, easeDuration_);
    mouseUp = false;
    SetRunning(true);
}

void JoystickController::Hold(eng::Vec2 pointer) {
    currentMousePosition = pointer;
    // The knob is moved to the pointer further down, so KnobPosition still gives its earlier place
    // here.
    if (area_ && knob_ && controllerDistance > joystickMaxRadius_ && !useStatic) {
        // Drag the base toward where the knob was, a fifth of the excess this frame.
        eng::Vec2 from = BasePosition(), to = KnobPosition();
        eng::Vec2 d = to - from;
        // At distance 200 with radius 140 the excess is 60, so the base moves 12 pixels. If the
        // knob is nearer than the step, the base lands on it instead of overshooting.
        float step = (controllerDistance - joystickMaxRadius_) * 0.2f;
        float len = d.Length();
        ui_place::SetScreenPosition(*area_, app(), len <= step || len <= 0 ? to : from + d * (step / len));
    }
    if (knob_) {
        ui_place::SetScreenPosition(*knob_, app(), currentMousePosition);
        // The clamp limits only the picture: distance and direction come from the raw pointer, so
        // the player's speed is unaffected.
        if (useStatic) {
            knob_->localPosition.x = std::clamp(knob_->localPosition.x, -kStaticHalfSide, kStaticHalfSide);
            knob_->localPosition.y = std::clamp(knob_->localPosition.y, -kStaticHalfSide, kStaticHalfSide);
            knob_->localPosition.z = 0;
        }
    }
    distanceVector = currentMousePosition - BasePosition();
    // With radius 140 and maxSpeed 5, a distance of 70 gives 2.5, and anything past the radius
    // stays at 5.
    currentSpeed = std::clamp(controllerDistance / joystickMaxRadius_ * maxSpeed, 0.0f, maxSpeed);
    if (currentSpeed > speedThreshold_) {
        SetRunning(true);
        // Screen y becomes z, which keeps the movement on the horizontal plane.
        direction = {distanceVector.x, 0, distanceVector.y};
        eng::Transform& p = player->transform();
        eng::Vec3 step = direction.Normalized() * currentSpeed * static_cast<float>(app().time.deltaTime);
        p.localPosition += p.localRotation * step;  // along the player's own axes
        // The direction can be zero even above the speed threshold, because the distance is from
        // the earlier pointer position, and a zero vector has no facing. Each call closes a tenth
        // of the remaining turn.
        if (playerRotateTransform && direction.Length() > 0) {
            eng::Transform& r = playerRotateTransform->transform();
            r.SetRotation(eng::Slerp(r.rotation(), eng::Quat::LookRotation(direction), 0.1f));
        }
    } else {
        SetRunning(false);
    }
}

void JoystickController::Release() {
    SetRunning(false);
    eng::Tweens& tw = app().tweens;
    // Back to the rest spot: the same screen offset applied to both pictures' local positions.
    for (eng::Transform* t : {knob_.get(), area_.get()}) {
        if (!t) continue;
        eng::Vec2 now = ui_place::ScreenPosition(*t, app());
        float k = ui_place::ScaleAt(*t, app());
        // Dividing by the picture's scale turns screen pixels into local units: 60 pixels at k = 2
        // is a move of 30. Both pictures head for the base's rest spot, so the knob ends up
        // centred on it.
        eng::Vec3 to =
            t->localPosition + eng::Vec3{(initialPosition.x - now.x) / k, (initialPosition.y - now.y) / k, 0};
        tw.LocalMove(*t, to, 0.25f).SetLink(*t);
    }
    tw.Scale(transform(), 0.75f, easeDuration_).SetEase(eng::Ease::InQuint).SetLink(transform());
    if (knob_) tw.Scale(*knob_, 0.75f, easeDuration_).SetEase(eng::Ease::InQuint).SetLink(*knob_);
    if (areaImage_) tw.Fade(*areaImage_, 0.0f, easeDuration_);
    if (knobImage_) tw.Fade(*knobImage_, 0.0f, easeDuration_);
    mouseUp = true;
}
