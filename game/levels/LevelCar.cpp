/*
 * Runs the car level's timeline. The go button starts Go, which counts down and launches dur
 * beside it for the crash. The two meet in the member time: dur sets the end of the crash window,
 * and Update pushes passengers and loose objects until the clock reaches it. Update also fades the
 * camera shake that dur starts, and Go declares the win at its end if the game is not paused.
 */
#include "game/levels/LevelCar.h"

#include "engine/core/App.h"
#include "engine/physics/Physics.h"
#include "engine/render/CameraNoise.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/levels/ParticleManager.h"

void LevelCar::Describe(eng::Fields<LevelCar>& f) {
    Level::Describe(f);
    f("ropesHolder", &LevelCar::ropesHolder)("bucklesHolder", &LevelCar::bucklesHolder)(
        "objectsHolder", &LevelCar::objectsHolder)("objects", &LevelCar::objects)("belts", &LevelCar::belts)(
        "ragdolls", &LevelCar::ragdolls)("anim", &LevelCar::anim)("countDownText", &LevelCar::countDownText)(
        "_virtualCamera", &LevelCar::_virtualCamera);
}

void LevelCar::Start() {
    Level::Start();
    if (GameManager* gm = GameManager::Instance()) {
        if (gm->environements.size() > 1) {
            if (gm->environements[0]) gm->environements[0]->SetActive(false);
            if (gm->environements[1]) gm->environements[1]->SetActive(true);
        }
    }
    // Children are appended, so entries already filled in through the described fields stay in the
    // list.
    if (objectsHolder)
        for (eng::Transform* child : objectsHolder->transform().children())
            objects.emplace_back(&child->object());
    if (ropesHolder)
        for (eng::Transform* child : ropesHolder->transform().children())
            if (Belt* b = child->object().GetComponent<Belt>()) belts.emplace_back(b);
    if (auto* mm = MenuManager::Instance())
        if (auto* panel = mm->GetPanel<InGamePanel>()) countDownText = panel->countDownText;
    if (_virtualCamera) _cameraNoise = _virtualCamera->GetComponent<eng::CameraNoise>();
}

void LevelCar::OnGoButtonPressed() {
    StartRoutine(Go());
}

void LevelCar::LevelFailed() {
    // Go may still be counting when the level fails; its later counts change only the text and do
    // not switch the label back on.
    if (countDownText) countDownText->object().SetActive(false);
}

// The starting values are kept because Update works out the fade from them; a new call replaces a
// shake still in progress.
void LevelCar::ShakeCamera(float intensity, float timer) {
    if (_cameraNoise) _cameraNoise->amplitudeGain = intensity;
    _shakeTimer = timer;
    _shakeTimerTotal = timer;
    _startIntensity = intensity;
}

void LevelCar::SetGravity() {
    eng::Physics::Of(app()).gravity = {0, -9.81f, 0};
}

eng::Routine LevelCar::Go() {
    co_await eng::EndOfFrame();
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::countdown;
    if (anim) {
        eng::Transform& body = anim->transform();
        // The holders go under the car body before the drive restarts, so cargo, ropes and buckles
        // travel with it from the first step.
        for (auto* holder : {objectsHolder.get(), ropesHolder.get(), bucklesHolder.get()})
            if (holder) holder->transform().SetParent(&body, true);
    }
    app().tweens.Restart("goAnimation");
    StartDriveSound();
    // Runs alongside the countdown: its 2.5 s begin here, so the crash comes half a second after
    // the "1" shown at 2 s.
    StartRoutine(dur());
    for (auto& r : ragdolls)
        if (r) r->ActivateRigidbody();
    ShowCount(countDownText.get(), "3");
    GameSounds::Play(sounds::kCountdownBeep);
    if (countDownText) countDownText->object().SetActive(true);
    co_await eng::Seconds(1);
    ShowCount(countDownText.get(), "2");
    GameSounds::Play(sounds::kCountdownBeep);
    co_await eng::Seconds(1);
    SetGravity();
    ShowCount(countDownText.get(), "1");
    // The last count is the "go": higher, and it rings out over the rest of the drive.
    GameSounds::Play(sounds::kCountdownGo);
    co_await eng::Seconds(2);
    if (countDownText) countDownText->object().SetActive(false);
    // Looked up again after the waits, since the manager found at the start may be gone by now.
    GameManager* gm = GameManager::Instance();
    if (gm && gm->gameState != GameState::pause) gm->Win();
}

eng::Routine LevelCar::dur() {
    co_await eng::Seconds(2.5);
    SetGravity();
    // A crash at clock 12.5 keeps the window open until 13.0. Leaving 0 is also what makes
    // CameraRig begin watching the cargo.
    time = app().time.time + 0.5;
    ShakeCamera(10, 1);
    if (anim)
        ParticleManager::Play(ParticleManager::smoke,
                              anim->transform().position() + anim->transform().forward() * 2.6f);
    GameSounds::Play(sounds::kCrash);
    GameSounds::Play(sounds::kWhoosh);
    co_await eng::Seconds(1.5);
    SetGravity();
}

void LevelCar::Update() {
    if (_shakeTimer > 0) {
        _shakeTimer -= app().time.deltaTime;
        // Frame times summed in floats leave a residue of a few millionths at the end; the shake
        // must come to rest exactly, so that residue counts as finished.
        if (_shakeTimer <= _shakeTimerTotal * 1e-4f) _shakeTimer = 0;
        // For a shake of 10 over 1 s, 0.25 s left gives a fraction of 0.75 and a gain of 2.5.
        float fraction = _shakeTimerTotal > 0 ? eng::Clamp01(1 - _shakeTimer / _shakeTimerTotal) : 1;
        float gain = fraction >= 1 ? 0.0f : eng::Lerp(_startIntensity, 0.0f, fraction);
        if (_cameraNoise) _cameraNoise->amplitudeGain = gain;
    }
    // The end time is 0 until the crash, so nothing is pushed before it.
    if (app().time.time < time) {
        for (auto& r : ragdolls)
            if (r) r->GiveCrashForce();
        for (auto& o : objects) {
            if (!o) continue;
            auto* rb = o->GetComponent<eng::Rigidbody>();
            if (!rb) continue;
            rb->isKinematic = false;
            eng::Vec3 v = rb->velocity();
            // Velocity is set anew on every frame of the window, not added to, so the push does
            // not grow with the frame count; sideways motion is kept.
            rb->SetVelocity({v.x, 1, 3});
        }
    }
}
