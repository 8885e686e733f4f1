#pragma once
// Registration of the level components (levels, belts, buckles, crash detection, drawing aids).
namespace eng {
class ComponentRegistry;
}
void RegisterLevelComponents(eng::ComponentRegistry& registry);
/// Interim: the game core's own types until the core registers them itself.
void RegisterInterimCoreComponents(eng::ComponentRegistry& registry);
