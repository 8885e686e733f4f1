/*
 * Builds the strip of map parts, then stages each opening and handles the camera afterwards. Init
 * must have built the parts before Open has anything to place: Open sets the vehicle on the last
 * completed level, colours the nodes and schedules the jump, the jump starts the completion
 * animation, and that schedules the drive. The flag hasPlayedAnimations joins the two halves,
 * since Update follows and drags the camera only while it is set. A drag moves cameraDestination,
 * and cameraHolder trails after it.
 */
#include "game/map/OverworldController.h"

#include <algorithm>
#include <string>

#include "engine/input/Input.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/DataManager.h"
#include "game/core/MenuManager.h"
#include "game/map/OverworldPanel.h"
#include "sdk/analytics/RemoteManager.h"

void OverworldController::Describe(eng::Fields<OverworldController>& f) {
    f("partAmount", &OverworldController::partAmount)("partTemplate", &OverworldController::partTemplate)(
        "endTemplate", &OverworldController::endTemplate)("activeNodeMaterial",
                                                          &OverworldController::activeNodeMaterial)(
        "inactiveNodeMaterial", &OverworldController::inactiveNodeMaterial)(
        "vehiclePositioner", &OverworldController::vehiclePositioner)("vehicleVisuals",
                                                                      &OverworldController::vehicleVisuals)(
        "levelCompleteFX", &OverworldController::levelCompleteFX)("cameraHolder",
                                                                  &OverworldController::cameraHolder)(
        "cameraDestination", &OverworldController::cameraDestination)("firstLight",
                                                                      &OverworldController::firstLight)(
        "moveSensitivity", &OverworldController::moveSensitivity)("overworldParts",
                                                                  &OverworldController::overworldParts)(
        "levelNodes", &OverworldController::levelNodes)("isReady", &OverworldController::isReady)(
        "firstMousePosition", &OverworldController::firstMousePosition)(
        "currentMousePosition", &OverworldController::currentMousePosition)(
        "firstDestinationPosition", &OverworldController::firstDestinationPosition)(
        "minDistance", &OverworldController::minDistance)("maxDistance", &OverworldController::maxDistance)(
        "hasPlayedAnimations", &OverworldController::hasPlayedAnimations);
}

// Checks in order and returns the first reason that applies. The last one stands for any state
// with built_ false: Init not yet run, the map switched off remotely, or parts with fewer than two
// nodes.
std::string OverworldController::WhyMapCannotOpen() {
    MenuManager* menu = MenuManager::Instance();
    if (!menu || !menu->GetPanel<OverworldPanel>()) return "the panel manager has no map panel";
    OverworldController* map = Instance();
    if (!map) return "the scene has no map controller";
    if (!map->IsBuilt()) return "the map has no parts";
    return {};
}

// ---------------------------------------------------------------- building

void OverworldController::SwitchOff() {
    if (firstLight) firstLight->SetActive(false);
    object().SetActive(false);
}

// Sets isReady on every way out, even when no map could be built, so a caller that waits for
// isReady must still ask IsBuilt. A repeated call after a successful build changes nothing else.
void OverworldController::Init() {
    TavoSdk::RemoteManager* remote = TavoSdk::RemoteManager::Instance();
    if (built_ || !remote || !remote->remote_overworld_on_off) {
        if (!built_) SwitchOff();
        isReady = true;
        return;
    }
    moveSensitivity = remote->remote_overworld_sensivity;
    overworldParts.clear();
    levelNodes.clear();
    maxDistance = 0;
    const eng::Template* tmpl = partTemplate.get();
    // A strip longer than any player reaches only costs memory and start-up time.
    constexpr int kMostParts = 500;
    if (partAmount > kMostParts)
        app().log.Warning("OverworldController: partAmount " + std::to_string(partAmount) + " is more than " +
                          std::to_string(kMostParts) + "; building " + std::to_string(kMostParts));
    const int parts = std::min(partAmount, kMostParts);
    for (int p = 0; tmpl && p < parts; ++p) {
        eng::SceneObject* obj = app().Instantiate(*tmpl, &transform());
        OverworldPart* part = obj ? obj->GetComponentInChildren<OverworldPart>(true) : nullptr;
        if (!part) {
            app().log.Error("OverworldController: part template \"" + partTemplate.path() +
                            "\" builds no OverworldPart");
            if (obj) app().Destroy(obj);
            break;
        }
        part->AssignLevelText(p);
        overworldParts.emplace_back(part);
        // Parts lie end to end because they come from one template and share its partLength: with
        // length 20 they start at 0, 20 and 40, and maxDistance grows to 60, where the end piece
        // goes.
        part->transform().localPosition = {0, 0, part->partLength * static_cast<float>(p)};
        maxDistance += part->partLength;
        for (auto& node : part->levelNodes) levelNodes.push_back(node);
    }
    if (const eng::Template* end = endTemplate.get())
        if (eng::SceneObject* obj = app().Instantiate(*end, &transform())) {
            obj->transform().localPosition = {0, 0, maxDistance};
            endPiece_ = eng::Ref<eng::SceneObject>(obj);
        }
    minDistance = 0;
    if (!overworldParts.empty()) maxDistance += 0.1f * overworldParts.back()->partLength;
    // The node arithmetic needs one part of two nodes or more; without it there is no map to show.
    built_ = !overworldParts.empty() && GetPartNodeCount() >= 2;
    if (!built_) SwitchOff();
    isReady = true;
}

// ---------------------------------------------------------------- progress arithmetic

int OverworldController::GetCurrentLevel() const {
    DataManager* data = DataManager::Instance();
    return (data ? data->GetLevel() : 1) - 1;
}

int OverworldController::GetPartNodeCount() const {
    OverworldPart* first = PartAt(0);
    return first ? static_cast<int>(first->levelNodes.size()) : 0;
}

// Gives the part of the last completed level, node c - 1, rather than of node c. With n = 10, c =
// 10 gives part 0 and c = 11 gives part 1, so a vehicle that has just finished a part is still on
// that part's path. For c = 0, -1 / 10 truncates to 0.
int OverworldController::GetCurrentNodePartIndex() const {
    const int c = GetCurrentLevel(), n = GetPartNodeCount();
    if (n <= 0) return 0;
    return c % n == 0 ? (c - 1) / n : c / n;
}

double OverworldController::GetSplinePositionByLevel(int x) {
    const int n = GetPartNodeCount();
    if (n <= 0) return 0;
    OverworldPart* part = PartAt(GetCurrentNodePartIndex());
    if (vehiclePositioner && part) vehiclePositioner->SetPath(part->spline.get());
    int a = x % n;
    if (a == 0) a = n;
    return static_cast<double>(static_cast<float>(a - 1) / static_cast<float>(n));
}

bool OverworldController::IsPastEnd() const {
    return GetCurrentLevel() >= static_cast<int>(levelNodes.size());
}

OverworldPart* OverworldController::PartAt(int index) const {
    if (overworldParts.empty()) return nullptr;
    index = std::clamp(index, 0, static_cast<int>(overworldParts.size()) - 1);
    return overworldParts[static_cast<size_t>(index)].get();
}

LevelNode* OverworldController::NodeAt(int k) const {
    if (k < 0 || k >= static_cast<int>(levelNodes.size())) return nullptr;
    return levelNodes[static_cast<size_t>(k)].get();
}

// ---------------------------------------------------------------- opening

void OverworldController::KillOpeningTweens() {
    // A second opening starts afresh: nothing of the first one may move the vehicle or camera.
    jump_.Kill();
    drive_.Kill();
    move_.Kill();
    glide_.Kill();
    punch_.Kill(true);  // completed: the node is back at its own scale
}

// The order matters: old tweens end first, and the flag is cleared so that Update leaves the
// camera alone until the new jump has run. The vehicle is placed before the jump is scheduled
// because the jump reads its depth.
void OverworldController::Open() {
    KillOpeningTweens();
    hasPlayedAnimations = false;
    HideLevelCompleteFX();
    ShowVehicle();
    PlaceVehicleToCurrentLevel();
    ShowCompletedLevels();
}

void OverworldController::HideLevelCompleteFX() {
    if (levelCompleteFX) levelCompleteFX->SetActive(false);
}

void OverworldController::ShowVehicle() {
    if (vehicleVisuals) vehicleVisuals->SetActive(true);
}

void OverworldController::PlaceVehicleToCurrentLevel() {
    if (!vehiclePositioner) return;
    if (IsPastEnd()) {
        if (OverworldPart* last = PartAt(static_cast<int>(overworldParts.size()) - 1))
            vehiclePositioner->SetPath(last->spline.get());
        vehiclePositioner->SetPosition(1.0);
        return;
    }
    const int c = GetCurrentLevel();
    double at = GetSplinePositionByLevel(c);
    // At c = 0 nothing is completed yet, and level 0 would be treated as level n, giving 0.9 with
    // ten nodes, so the vehicle is put at the start instead.
    vehiclePositioner->SetPosition(c == 0 ? 0.0 : at);
}

void OverworldController::ShowCompletedLevels() {
    jump_ = app()
                .tweens
                .DelayedCall(
                    0.01f, [this] { JumpToCurrentLevel(); }, true)
                .SetLink(*this);
    const int total = static_cast<int>(levelNodes.size());
    const int c = std::min(GetCurrentLevel(), total - 1);  // past the end: the last node is current
    if (c <= 0) return;
    // Stops at c - 2 because AnimateCompletedLevel colours node c - 1 as part of the celebration.
    // With c = 12, nodes 0 to 10 change here and node 11 follows after the jump.
    for (int k = 0; k <= c - 2; ++k)
        if (LevelNode* node = NodeAt(k)) node->SetSurface(activeNodeMaterial);
    for (int k = c + 1; k < total; ++k)
        if (LevelNode* node = NodeAt(k)) node->SetSurface(inactiveNodeMaterial);
    // Node c may have been shown as ahead at an earlier opening: it is the level to play now.
    if (LevelNode* node = NodeAt(c)) node->ShowTemplateLook();
    // PlayLevelCompleteAnimation returns early past the end, so node c - 1 gets its material here:
    // with 30 nodes c is 29 and that is node 28.
    if (IsPastEnd())
        if (LevelNode* node = NodeAt(c - 1)) node->SetSurface(activeNodeMaterial);
}

void OverworldController::JumpToCurrentLevel() {
    if (!cameraHolder || !cameraDestination || !vehiclePositioner) return;
    eng::Vec3 local = cameraHolder->localPosition;
    // Takes only the depth from the vehicle; the rig keeps its own x and y. Holder and destination
    // get the same local position, so under a common parent the camera does not go on gliding
    // after the jump.
    local.z = vehiclePositioner->transform().localPosition.z;
    cameraHolder->localPosition = local;
    cameraDestination->localPosition = local;
    PlayLevelCompleteAnimation();
}

void OverworldController::PlayLevelCompleteAnimation() {
    const int c = GetCurrentLevel();
    // With c = 0 there is no completed node to celebrate, and the flag stays false, so Update
    // leaves the camera where the jump put it. The flag also keeps a second jump or glide in the
    // same opening from replaying the animation.
    if (hasPlayedAnimations || c == 0) return;
    if (IsPastEnd()) {
        // Nothing new to celebrate at the end of the strip; the player may still look around.
        hasPlayedAnimations = true;
        return;
    }
    AnimateCompletedLevel(c - 1);
    drive_ = app()
                 .tweens
                 .DelayedCall(
                     0.25f,
                     [this] {
                         PlaceVehicleToCurrentLevel();
                         MoveVehicleToNextLevel();
                     },
                     true)
                 .SetLink(*this);
    hasPlayedAnimations = true;
}

void OverworldController::AnimateCompletedLevel(int i) {
    LevelNode* node = NodeAt(i);
    if (!node) return;
    // Completing the earlier punch restores its node's scale; otherwise a new punch on the same
    // node could start from a half-stretched one.
    punch_.Kill(true);
    punch_ = app().tweens.PunchScale(node->transform(), {0.3f, 0, 0.3f}, 1, 5, 0.5f);
    node->SetSurface(activeNodeMaterial);
    if (!levelCompleteFX) return;
    levelCompleteFX->SetActive(false);
    levelCompleteFX->transform().SetPosition(node->transform().position());
    levelCompleteFX->SetActive(true);
    // A particle system plays on creation only: start every one of the effect again here.
    std::vector<eng::ParticleSystem*> systems;
    levelCompleteFX->GetComponentsInChildren(systems);
    for (eng::ParticleSystem* ps : systems) {
        ps->Stop(true);
        ps->Play();
    }
}

void OverworldController::MoveVehicleToNextLevel() {
    if (!vehiclePositioner) return;
    const int c = GetCurrentLevel(), n = GetPartNodeCount();
    double target = GetSplinePositionByLevel(c + 1);
    // When c is a multiple of n, the next stop is the first node of the following part, which
    // level c + 1 would return as 0 on the old path. Driving to 1.0 takes the vehicle from 0.9,
    // with ten nodes, to the old path's end instead. c = 0 would match as well, but
    // PlayLevelCompleteAnimation returns before that.
    if (n > 0 && c % n == 0) target = 1.0;
    eng::Ref<eng::SplinePositioner> positioner = vehiclePositioner;
    move_ = app()
                .tweens
                .Double(positioner->GetPosition(), target, 1.5f,
                        [positioner](double v) {
                            if (positioner) positioner->SetPosition(v);
                        })
                .SetEase(eng::Ease::InOutQuad)
                .SetDelay(1)
                .SetLink(*this);
}

// ---------------------------------------------------------------- per frame

void OverworldController::Update() {
    if (hasPlayedAnimations) {
        UpdateCameraPosition();
        DragControls();
    }
    eng::Input* input = app().GetSystem<eng::Input>();
    if (input && input->GetKeyDown("P")) JumpToCurrentLevel();
}

void OverworldController::LateUpdate() {
    ShowPartsNearCamera();
}

void OverworldController::ShowPartsNearCamera() {
    if (!cameraHolder) return;
    // The map camera sees the ground from about 8 units behind its rig to about 17 ahead; the
    // margins keep tall scenery at the screen's edges.
    const float z = cameraHolder->localPosition.z, from = z - 14, to = z + 26;
    auto show = [&](eng::SceneObject& obj, float start, float length) {
        // With z = 20 the window is 6 to 46: a part from 0 to 20 overlaps it and stays active, one
        // starting at 60 does not. SetActive is then called only when the state changes.
        bool near = start < to && start + length > from;
        if (obj.activeSelf() != near) obj.SetActive(near);
    };
    for (auto& part : overworldParts)
        if (part) show(part->object(), part->transform().localPosition.z, part->partLength);
    if (endPiece_) show(*endPiece_, endPiece_->transform().localPosition.z, 30);
}

void OverworldController::OnEnable() {
    if (built_ && firstLight) firstLight->SetActive(true);
}

void OverworldController::OnDisable() {
    if (firstLight) firstLight->SetActive(false);
}

void OverworldController::UpdateCameraPosition() {
    if (!cameraHolder || !cameraDestination) return;
    eng::Vec3 from = cameraHolder->position(), to = cameraDestination->position();
    // Covers a fifth of the remaining way per call, 10 then 8 then 6.4, and rests once within 0.1
    // of the destination.
    if (eng::Distance(from, to) > 0.1f) cameraHolder->SetPosition(eng::Lerp(from, to, 0.2f));
}

void OverworldController::DragControls() {
    eng::Input* input = app().GetSystem<eng::Input>();
    if (!input || !cameraDestination) return;
    if (input->GetPointerDown()) {
        firstMousePosition = input->pointerPosition().y;
        firstDestinationPosition = cameraDestination->localPosition.z;
    }
    if (input->GetPointer()) {
        currentMousePosition = input->pointerPosition().y;
        // The offset is measured from the press, not from the last frame: from depth 20 with
        // sensitivity 0.05, a pointer going from 600 to 400 gives 20 + 200 x 0.05 = 30. std::max
        // keeps the upper bound from falling below the lower, which std::clamp requires.
        float z = std::clamp(
            firstDestinationPosition + (firstMousePosition - currentMousePosition) * moveSensitivity,
            minDistance, std::max(minDistance, maxDistance));
        cameraDestination->localPosition = {0, 0, z};
    }
}

void OverworldController::MoveCameraToCurrentLevel() {
    // Past the end the last node is used; an empty strip gives -1, for which NodeAt returns
    // nullptr and nothing moves.
    MoveCameraToLevel(std::min(GetCurrentLevel(), static_cast<int>(levelNodes.size()) - 1));
}

void OverworldController::MoveCameraToLevel(int i) {
    LevelNode* node = NodeAt(i);
    if (!node || !cameraDestination) return;
    glide_ = app()
                 .tweens.MoveZ(*cameraDestination, node->transform().position().z, 0.75f)
                 .SetEase(eng::Ease::OutCubic)
                 .OnComplete([this] { PlayLevelCompleteAnimation(); })
                 .SetLink(*this);
}
