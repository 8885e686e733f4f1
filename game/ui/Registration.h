#pragma once
// Registration of the game's panels and buttons (the engine's own widgets register in eng).
namespace eng {
class ComponentRegistry;
}
void RegisterGameUiComponents(eng::ComponentRegistry& registry);
