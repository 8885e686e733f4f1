#pragma once
// OverworldController: the level map. Built once at launch from `partAmount` copies of the part
// template and the end piece; each opening colours the nodes by progress, puts the vehicle on the
// last completed level, jumps the camera to it, punches the completed node, drives the vehicle on
// to the current level and from then on lets the player drag the camera along the strip.
//
// Progress is the current index c = saved level - 1; node k is level k + 1, node j of part p is
// entry p x n + j and the vehicle's stop at fraction j / n of part p's path. A saved level past
// the end of the strip shows the last node as the current one with the vehicle at the very end.

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Fields.h"
#include "engine/core/SingleInstance.h"
#include "engine/render/MeshRenderer.h"
#include "engine/spline/Spline.h"
#include "game/map/LevelNode.h"
#include "game/map/OverworldPart.h"

class OverworldController : public eng::Component {
public:
    int partAmount = 1;
    eng::Asset<eng::Template> partTemplate;
    eng::Asset<eng::Template> endTemplate;
    eng::Material activeNodeMaterial;
    eng::Material inactiveNodeMaterial;
    eng::Ref<eng::SplinePositioner> vehiclePositioner;
    eng::Ref<eng::SceneObject> vehicleVisuals;
    eng::Ref<eng::SceneObject> levelCompleteFX;
    eng::Ref<eng::Transform> cameraHolder;
    eng::Ref<eng::Transform> cameraDestination;
    eng::Ref<eng::SceneObject> firstLight;
    float moveSensitivity = 0.05f;
    std::vector<eng::Ref<OverworldPart>> overworldParts;
    std::vector<eng::Ref<LevelNode>> levelNodes;
    bool isReady = false;

    static void Describe(eng::Fields<OverworldController>& f);

    /// The live controller (set when the component is created), or nullptr when the scene has none.
    static OverworldController* Instance() { return eng::SingleInstance<OverworldController>::Get(); }
    static OverworldController* instance() { return Instance(); }
    /// Why the level map cannot be shown in the running game (no map panel in the panel manager,
    /// no controller, or a controller whose map was not built); empty when it can.
    static std::string WhyMapCannotOpen();

    void Awake() override { eng::SingleInstance<OverworldController>::Claim(*this); }
    void Update() override;
    /// Only the stretches of the map near the camera stay active, so a long strip costs no more
    /// to draw than the screen shows.
    void LateUpdate() override;
    /// The map's light comes back with the map (it goes off whenever the map is hidden).
    void OnEnable() override;
    void OnDisable() override;

    /// Build the map once (or switch it off with the remote switch); sets isReady.
    void Init();
    /// Whether Init built a map that can be shown (at least one part of at least two nodes).
    bool IsBuilt() const { return built_; }
    /// A new opening: vehicle on the last completed level, nodes coloured, then 0.01 s (real time)
    /// later the camera jump and the completion animation.
    void Open();
    /// Glide the camera to the current level's node (0.75 s), then play the completion animation.
    void MoveCameraToCurrentLevel();

    // The steps of the map's algorithms, public for tests and debugging aids.
    int GetCurrentLevel() const;
    int GetPartNodeCount() const;
    int GetCurrentNodePartIndex() const;
    /// Assigns the vehicle the path of the current part and returns level x's stop fraction.
    double GetSplinePositionByLevel(int x);
    /// The current index lies beyond the last node of the strip.
    bool IsPastEnd() const;
    void PlaceVehicleToCurrentLevel();
    void ShowCompletedLevels();
    void JumpToCurrentLevel();
    void PlayLevelCompleteAnimation();
    void AnimateCompletedLevel(int i);
    void MoveVehicleToNextLevel();
    void UpdateCameraPosition();
    void DragControls();
    void MoveCameraToLevel(int i);
    void HideLevelCompleteFX();
    void ShowVehicle();

    /// This opening's completion animation has run: the camera follows and can be dragged.
    bool HasPlayedAnimations() const { return hasPlayedAnimations; }
    /// The drag range of the camera destination's depth.
    float MinDistance() const { return minDistance; }
    float MaxDistance() const { return maxDistance; }

private:
    /// Switched off (or unbuildable): no light, no map object.
    void SwitchOff();
    /// Part `index` clamped to the built parts; nullptr when there are none.
    OverworldPart* PartAt(int index) const;
    /// Node k, or nullptr when k lies outside the strip.
    LevelNode* NodeAt(int k) const;
    void KillOpeningTweens();
    /// Activate the parts and the end piece within reach of the camera, deactivate the rest.
    void ShowPartsNearCamera();
    eng::Ref<eng::SceneObject> endPiece_;

    float firstMousePosition = 0;
    float currentMousePosition = 0;
    float firstDestinationPosition = 0;
    float minDistance = 0;
    float maxDistance = 0;
    bool hasPlayedAnimations = false;
    bool built_ = false;
    eng::TweenHandle jump_, drive_, move_, punch_, glide_;
};
