#pragma once
// Every component type of the game, its sdk and the engine, registered with an App's registry.

namespace eng {
class ComponentRegistry;
}

namespace app {
void RegisterAllComponents(eng::ComponentRegistry& registry);
}
