#pragma once
// OverworldPart: one stretch of the level map (the root of the part template): its length along
// the map's depth, the path the vehicle follows across it and its level nodes in path order.

#include <vector>

#include "engine/core/Fields.h"
#include "engine/spline/Spline.h"
#include "game/map/LevelNode.h"

class OverworldPart : public eng::Component {
public:
    float partLength = 0;
    eng::Ref<eng::SplinePath> spline;
    std::vector<eng::Ref<LevelNode>> levelNodes;
    /// Place node j at fraction j / n of `spline` when built, so the nodes always sit where the
    /// vehicle stops (authored parts may place them by hand instead).
    bool placeNodesOnPath = false;

    static void Describe(eng::Fields<OverworldPart>& f) {
        f("partLength", &OverworldPart::partLength)("spline", &OverworldPart::spline)(
            "levelNodes", &OverworldPart::levelNodes)("placeNodesOnPath", &OverworldPart::placeNodesOnPath);
    }

    void Awake() override;
    /// Number the nodes: node i of part `partIndex` shows i + partIndex x (node count) + 1.
    void AssignLevelText(int partIndex);
};
