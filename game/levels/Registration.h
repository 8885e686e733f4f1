#pragma once
// Registration of the level components (levels, belts, buckles, crash detection, drawing aids,
// particles).
namespace eng {
class ComponentRegistry;
}
void RegisterLevelComponents(eng::ComponentRegistry& registry);
