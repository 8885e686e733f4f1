#include "game/levels/LevelTruck.h"

#include "engine/core/App.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/InGamePanel.h"

void LevelTruck::Describe(eng::Fields<LevelTruck>& f) {
    Level::Describe(f);
    f("truck", &LevelTruck::truck)("ropesHolder", &LevelTruck::ropesHolder)(
        "bucklesHolder", &LevelTruck::bucklesHolder)("objectsHolder", &LevelTruck::objectsHolder)(
        "objects", &LevelTruck::objects)("belts", &LevelTruck::belts)(
        "countDownText", &LevelTruck::countDownText)("kamyonSpeed", &LevelTruck::kamyonSpeed);
}

void LevelTruck::Start() {
    Level::Start();
    ShowScenery(0, 1);
    CollectChildren(objectsHolder.get(), objects);
    CollectBelts(ropesHolder.get(), belts);
    if (auto* mm = MenuManager::Instance())
        if (auto* panel = mm->GetPanel<InGamePanel>()) countDownText = panel->countDownText;
}

void LevelTruck::OnGoButtonPressed() {
    StartRoutine(Go());
}

void LevelTruck::LevelFailed() {
    if (countDownText) countDownText->object().SetActive(false);
    // Cargo has come off the back and hit the road.
    GameSounds::Play(sounds::kCrash);
}

void LevelTruck::OnDestroy() {
    Level::OnDestroy();
    // A level torn down while the truck is still pulling away must not hand its leaning gravity
    // to the next level, whose loose objects would drift before that level sets gravity itself.
    if (leaning_) SetGravity(kNormalGravity);
}

void LevelTruck::SetGravity(eng::Vec3 g) {
    eng::Physics::Of(app()).gravity = g;
    leaning_ = g.z != 0;
}

eng::Routine LevelTruck::Go() {
    co_await eng::EndOfFrame();
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::countdown;
    for (auto& o : objects)
        if (o)
            if (auto* rb = o->GetComponent<eng::Rigidbody>()) rb->isKinematic = false;
    if (truck) {
        eng::Transform& body = truck->transform();
        for (auto* holder : {ropesHolder.get(), bucklesHolder.get()})
            if (holder) holder->transform().SetParent(&body, true);
        truck->isKinematic = false;
    }
    time = app().time.time + 5;
    SetGravity(kLeanGravity);
    StartDriveSound();
    GameSounds::Play(sounds::kWhoosh);  // the pull-away: whatever is loose lurches back
    ShowCount(countDownText.get(), "5");
    GameSounds::Play(sounds::kCountdownBeep);
    if (countDownText) countDownText->object().SetActive(true);
    co_await eng::Seconds(1);
    ShowCount(countDownText.get(), "4");
    GameSounds::Play(sounds::kCountdownBeep);
    SetGravity(kNormalGravity);
    static constexpr const char* kLastThree[] = {"3", "2", "1"};
    for (const char* text : kLastThree) {
        co_await eng::Seconds(1);
        ShowCount(countDownText.get(), text);
        // The last count is the "go" tone, as in the car.
        GameSounds::Play(text == kLastThree[2] ? sounds::kCountdownGo : sounds::kCountdownBeep);
    }
    co_await eng::Seconds(1);
    if (countDownText) countDownText->object().SetActive(false);
    GameManager* gm = GameManager::Instance();
    if (gm && gm->gameState != GameState::pause) gm->Win();
    co_await Brake();
}

eng::Routine LevelTruck::Brake() {
    if (!truck) co_return;
    braking_ = true;
    float v = truck->velocity().z;
    // Written as "not above 0" so a speed that is not a number still ends in a parked truck.
    while (!(v > 0)) {
        co_await eng::Seconds(kBrakeStep);
        if (!truck) co_return;
        eng::Vec3 now = truck->velocity();
        truck->SetVelocity({now.x, now.y, v});
        v += kBrakeRamp;
    }
    truck->isKinematic = true;
    braking_ = false;
}

void LevelTruck::Update() {
    if (truck && app().time.time < time) truck->AddForce(truck->transform().forward() * kamyonSpeed);
}
