#pragma once

namespace eng {
class ComponentRegistry;
}

/// Every component type of the game.
void RegisterGameComponents(eng::ComponentRegistry& registry);
