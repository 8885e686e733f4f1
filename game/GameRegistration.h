#pragma once

namespace eng {
class ComponentRegistry;
}

/// Every component type of the game, folder by folder (core, levels, map, ui).
void RegisterGameComponents(eng::ComponentRegistry& registry);
