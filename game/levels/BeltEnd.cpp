/*
 * Runs one belt end's press, drag and release cycle on a shared pair of facts: `connectedBuckle`
 * here and `isFull` on the buckle. A press frees a fastened buckle, `Update` may reserve another
 * while the end is held, and a release reads the reservation to choose between snapping and
 * sliding back. `connectedBuckle` alone therefore means reserved; `isConnected` becomes true only
 * on release. Code that sets or clears one side of the pair must update the other, or a buckle
 * stays taken with no end in it.
 */
#include "game/levels/BeltEnd.h"

#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/core/GameSounds.h"
#include "game/core/MenuManager.h"
#include "game/levels/ParticleManager.h"
#include "game/ui/InGamePanel.h"

bool BeltEnd::InPlay() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->gameState == GameState::play;
}

void BeltEnd::Haptic() {
    GameSounds::Haptic();
}

void BeltEnd::Start() {
    startPosition = transform().position();
    startRotation = transform().rotation();
}

void BeltEnd::OnPointerDown(const eng::PointerEventData&) {
    if (!InPlay()) return;
    BeforePress();
    if (gorunmezCol) gorunmezCol->SetActive(false);
    isHeld = true;
    GameSounds::Play(sounds::kBeltZip);
    if (isConnected) {
        // Pulled out of buckle A, the end has A free again but remembered here, so a ray still
        // hitting A reserves nothing and letting go at once slides the end home.
        oldConnectedBuckle = connectedBuckle;
        if (connectedBuckle) connectedBuckle->isFull = false;
        connectedBuckle = nullptr;
        isConnected = false;
    }
}

void BeltEnd::OnDrag(const eng::PointerEventData& e) {
    if (!InPlay()) return;
    eng::Camera* cam = eng::Camera::main(app());
    if (!cam) return;
    eng::Vec3 screen{e.position.x, e.position.y + kFingerOffset, DragDepth(*cam)};
    transform().SetPosition(cam->ScreenToWorldPoint(screen));
    transform().SetRotation(startRotation);
}

void BeltEnd::Update() {
    if (!InPlay() || !isHeld) return;
    eng::Camera* cam = eng::Camera::main(app());
    auto* input = app().GetSystem<eng::Input>();
    if (!cam || !input) return;
    eng::Vec2 p = input->pointerPosition();
    eng::Ray ray = cam->ScreenPointToRay({p.x, p.y, 0});
    // Comes before the raycast, whose early returns would otherwise stop the turning whenever no
    // buckle is hit.
    TurnWhileHeld();

    auto hit = eng::Physics::Of(app()).Raycast(ray, eng::Physics::kInfinity, app().GetMask({"Buckle"}));
    // A miss keeps the current reservation; leaving the buckle's trigger or reaching another free
    // buckle ends it.
    if (!hit || !hit->object || !hit->object->CompareTag("Buckle")) return;
    Buckle* b = hit->object->GetComponent<Buckle>();
    // The buckle already reserved by this end is full too, so the haptic fires once per
    // reservation, not every frame.
    if (!b || b->isFull || oldConnectedBuckle == b) return;
    Haptic();
    if (connectedBuckle) connectedBuckle->isFull = false;
    connectedBuckle = b;
    b->isFull = true;
}

void BeltEnd::OnTriggerExit(eng::Collider& other) {
    eng::SceneObject& obj = other.object();
    if (!obj.CompareTag(kTriggerTag)) return;
    if (oldConnectedBuckle && &oldConnectedBuckle->object() == &obj) oldConnectedBuckle = nullptr;
    if (connectedBuckle && &connectedBuckle->object() == &obj) {
        connectedBuckle->isFull = false;
        connectedBuckle = nullptr;
    }
}

void BeltEnd::OnPointerUp(const eng::PointerEventData&) {
    if (!InPlay()) return;
    isHeld = false;
    if (connectedBuckle) {
        if (auto* mm = MenuManager::Instance())
            if (auto* panel = mm->GetPanel<InGamePanel>()) panel->ActivateGoButton();
        Haptic();
        GameSounds::Play(sounds::kBuckleClick);
        isConnected = true;
        if (gorunmezCol) gorunmezCol->SetActive(true);
        eng::Transform& b = connectedBuckle->transform();
        ParticleManager::Play(ParticleManager::sparkle, b.position());
        app().tweens.Move(transform(), b.position(), 0.1f).SetLink(transform());
        transform().SetRotation(b.rotation());
        AfterFastened();
    } else {
        isConnected = false;
        GameSounds::Play(sounds::kBuckleWrong);
        app().tweens.Move(transform(), startPosition, 0.2f).SetLink(transform());
        transform().SetRotation(startRotation);
    }
}
