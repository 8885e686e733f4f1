#pragma once
// Registration of the level components (levels, belts, buckles, crash detection, drawing aids).
namespace eng {
class ComponentRegistry;
}
void RegisterLevelComponents(eng::ComponentRegistry& registry);
