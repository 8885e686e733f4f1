#pragma once
// Registration of the game's managers (game flow, saved data, menus).
namespace eng {
class ComponentRegistry;
}
void RegisterCoreComponents(eng::ComponentRegistry& registry);
