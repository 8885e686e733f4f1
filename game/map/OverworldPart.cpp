/*
 * Spreads a part's level nodes along its path and gives them their level numbers, passing over
 * empty slots.
 */
#include "game/map/OverworldPart.h"

#include <string>

#include "engine/core/SceneObject.h"

void OverworldPart::Awake() {
    if (!placeNodesOnPath || !spline) return;
    const double n = static_cast<double>(levelNodes.size());
    for (size_t j = 0; j < levelNodes.size(); ++j)
        if (levelNodes[j])
            levelNodes[j]->transform().SetPosition(spline->PointAt(static_cast<double>(j) / n));
}

void OverworldPart::AssignLevelText(int partIndex) {
    const int count = static_cast<int>(levelNodes.size());
    for (int i = 0; i < count; ++i) {
        LevelNode* node = levelNodes[static_cast<size_t>(i)].get();
        // Node 3 of part 1, with ten slots per part, shows 3 + 1 * 10 + 1 = 14; an empty slot
        // still uses up its number.
        if (node) node->SetNumberText(std::to_string(i + partIndex * count + 1));
    }
}
