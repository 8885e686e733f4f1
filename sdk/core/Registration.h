#pragma once
// Registers the services layer's component types by name for scenes and templates.

namespace eng {
class ComponentRegistry;
}

void RegisterSdkComponents(eng::ComponentRegistry& registry);
