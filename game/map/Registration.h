#pragma once
// Registration of the level map.
namespace eng {
class ComponentRegistry;
}
void RegisterMapComponents(eng::ComponentRegistry& registry);
